#include "Unit1.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <cerrno>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

#include "Strings.h"
#include "VersionInfo.h"

namespace {

constexpr int kEdit1RightMargin = 54;
constexpr int kProgressDelayMs = 500;
constexpr int kProgressUpdateMs = 100;

QString Caption() {
    return QStringLiteral("Veritab");
}

QString MiB(double bytes) {
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1);
}

}  // namespace

QByteArray TextForDigest(const QPlainTextEdit& box) {
    // The raw text keeps every character (plain text would turn no-break spaces into spaces);
    // paragraphs are separated by U+2029, lines broken with Shift+Enter by U+2028.
    QString text = box.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text.toUtf8();
}

QStringList DigestDecimalLines(const MD5Digest& digest) {
    QStringList lines;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t word =
            std::uint32_t{digest[4 * i]} | std::uint32_t{digest[4 * i + 1]} << 8 |
            std::uint32_t{digest[4 * i + 2]} << 16 | std::uint32_t{digest[4 * i + 3]} << 24;
        lines << QString::number(static_cast<std::int32_t>(word));
    }
    return lines;
}

QString FileNamePart(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

TOstrelveritab::TOstrelveritab(Dialogs& dialogs, FileHashService hashService, QWidget* parent)
    : QWidget(parent),
      OpenDialog1(this, dialogs),
      dialogs_(dialogs),
      hashService_(std::move(hashService)) {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    setupUi(this);

    // The frame cannot be dragged to another size.
    setFixedSize(303, 224);

    // The digest boxes have the window's colour, like the window face behind them.
    for (QWidget* box : {static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Edit1)}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        box->setPalette(palette);
    }
    QFont linkFont = font;
    linkFont.setUnderline(true);
    Label2->setFont(linkFont);
    QPalette linkPalette = Label2->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    Label2->setPalette(linkPalette);
    Label2->setText(QString::fromUtf8(VersionInfo::WebAddress));
    Label2->adjustSize();
    Label1->setText(QStringLiteral("    "));  // the layout file cannot hold a text of spaces only
    Label1->adjustSize();

    connect(Label2, &TLinkLabel::clicked, this, &TOstrelveritab::Label2Click);
    connect(Button4, &QPushButton::clicked, this, &TOstrelveritab::Button4Click);
    connect(Button3, &QPushButton::clicked, this, &TOstrelveritab::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &TOstrelveritab::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TOstrelveritab::Button1Click);
    connect(Button5, &QPushButton::clicked, this, &TOstrelveritab::Button5Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &TOstrelveritab::CheckBox1Click);

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    Button1->setFocus();
    FormCreate();
}

void TOstrelveritab::FormCreate() {
    Memo2->setPlainText(QStringLiteral("Insert Text here .."));
    DragAcceptFiles(this, true);
}

void TOstrelveritab::ShowDigest(const MD5Digest& digest) {
    Memo1->setPlainText(DigestDecimalLines(digest).join(QLatin1Char('\n')));
    QString hex = QString::fromLatin1(MD5DigestToHex(digest));
    if (!CheckBox1->isChecked()) hex = AsciiLower(hex);
    Edit1->setText(hex);
    Edit1->setCursorPosition(0);
    Button4->setEnabled(true);
}

// Compare is enabled exactly when a digest is shown.
void TOstrelveritab::ClearDigest() {
    Memo1->clear();
    Edit1->clear();
    Button4->setEnabled(false);
}

void TOstrelveritab::Button5Click() {
    Label1->setText(QString());
    Label1->adjustSize();
    setToolTip(QString());
    ClearDigest();

    const QByteArray text = TextForDigest(*Memo2);
    if (static_cast<quint64>(text.size()) > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("The text is too long to digest");
    MD5Digest digest;
    MD5OfBuffer(text.constData(), static_cast<std::uint32_t>(text.size()), digest);
    ShowDigest(digest);
}

void TOstrelveritab::CheckBox1Click() {
    Edit1->setText(CheckBox1->isChecked() ? AsciiUpper(Edit1->text()) : AsciiLower(Edit1->text()));
    Edit1->setCursorPosition(0);
}

void TOstrelveritab::Button1Click() {
    if (!OpenDialog1.Execute()) return;
    Label1->setText(FileNamePart(OpenDialog1.FileName));
    Label1->adjustSize();
    HashFile(QFile::encodeName(OpenDialog1.FileName));
}

void TOstrelveritab::WMDropFiles(HDROP drop) {
    // Released however the loop ends, an exception included.
    const std::unique_ptr<DropHandle, void (*)(HDROP)> release(drop, DragFinish);
    const unsigned count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned length = DragQueryFile(drop, i, nullptr, 0);
        QByteArray path(static_cast<qsizetype>(length) + 1, '\0');
        DragQueryFile(drop, i, path.data(), length + 1);
        path.truncate(length);
        if (!HashFile(path)) break;  // cancelled: the rest of the drop is skipped
    }
}

bool TOstrelveritab::HashFile(QByteArray path) {
    MSIFILEHASHINFO record{sizeof(MSIFILEHASHINFO), {0, 0, 0, 0}};
    const unsigned result = RunFileHash(path, record);
    if (result != 0) {
        ClearDigest();
        setToolTip(QString());
        if (result == FILEHASH_CANCELLED) return false;
        dialogs_.MessageBox(
            this,
            QStringLiteral("Cannot digest the file \"%1\": %2.")
                .arg(QFile::decodeName(path), QString::fromLocal8Bit(FileHashErrorText(result))),
            Caption(), MB_ICONERROR);
        return true;
    }
    setToolTip(QFile::decodeName(path));
    MD5Digest digest;
    std::memcpy(digest.data(), record.dwData, digest.size());
    ShowDigest(digest);
    return true;
}

unsigned TOstrelveritab::RunFileHash(const QByteArray& path, MSIFILEHASHINFO& record) {
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    unsigned result = 0;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();

    FileHashProgress progress;
    progress.cancel = &cancel;
    progress.report = [&](std::uint64_t bytesDone, std::uint64_t bytesTotal) {
        done.store(bytesDone, std::memory_order_relaxed);
        total.store(bytesTotal, std::memory_order_relaxed);
    };
    std::thread worker([&] {
        try {
            result = hashService_(path.constData(), 0, &record, &progress);
        } catch (const std::bad_alloc&) {
            result = ENOMEM;
        } catch (...) {
            result = EIO;
        }
        finished.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    // No new drop and no input while this file is digested, so handlers run one at a time.
    hashCancel_ = &cancel;
    DragAcceptFiles(this, false);

    // A short file finishes without any dialog; input meanwhile waits until it is done.
    QTimer::singleShot(kProgressDelayMs, &loop, &QEventLoop::quit);
    if (!finished.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!finished.load() && !cancel.load()) {
        QProgressDialog dialog(this);
        dialog.setObjectName(QStringLiteral("HashProgress"));
        dialog.setWindowTitle(Caption());
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setMinimumDuration(0);
        dialog.setRange(0, 1000);
        const QString name = FileNamePart(QFile::decodeName(path));
        auto update = [&] {
            if (cancel.load()) return;  // keeps the dialog saying that it is cancelling
            const double bytesDone = static_cast<double>(done.load(std::memory_order_relaxed));
            const double bytesTotal = static_cast<double>(total.load(std::memory_order_relaxed));
            const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
            dialog.setLabelText(
                QStringLiteral("Digesting \"%1\"\n%2 MiB of %3 MiB, %4 MiB/s")
                    .arg(name, MiB(bytesDone), MiB(bytesTotal), MiB(bytesDone / seconds)));
            if (bytesTotal > 0) dialog.setValue(static_cast<int>(1000.0 * bytesDone / bytesTotal));
        };
        update();
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, &dialog, update);
        ticker.start(kProgressUpdateMs);
        connect(&dialog, &QProgressDialog::canceled, &loop, [&] {
            cancel.store(true);
            dialog.setLabelText(QStringLiteral("Cancelling…"));
        });
        dialog.show();
        while (!finished.load()) loop.exec();
    }
    worker.join();

    hashCancel_ = nullptr;
    DragAcceptFiles(this, true);
    if (closeRequested_) QTimer::singleShot(0, this, &QWidget::close);
    return result;
}

void TOstrelveritab::Button4Click() {
    QString reference;
    if (!dialogs_.InputQuery(this, Caption(),
                             QStringLiteral("Please paste the reference file hash."), reference))
        return;
    const bool matches = AsciiUpper(reference) == AsciiUpper(Edit1->text());
    const QString verdict = matches ? QStringLiteral("matches.") : QStringLiteral("differs.");
    dialogs_.MessageBox(this, QStringLiteral("The file hash ") + verdict, Caption(),
                        MB_ICONINFORMATION);
}

void TOstrelveritab::Button2Click() {
    const QString notice = QStringLiteral("Veritab, copyright (C) %1")
                               .arg(QString::fromUtf8(VersionInfo::CopyrightYears)) +
                           QStringLiteral("\n\r") + QString::fromUtf8(VersionInfo::CompanyName);
    dialogs_.MessageBox(this, notice, Caption(), MB_ICONINFORMATION);
}

void TOstrelveritab::Button3Click() {
    QCoreApplication::quit();
}

void TOstrelveritab::Label2Click() {
    ShellExecute(this, "OPEN", Label2->text(), nullptr, nullptr, SW_SHOW);
    QPalette visited = Label2->palette();
    visited.setColor(QPalette::WindowText, QColor(0x88, 0x00, 0x88));
    Label2->setPalette(visited);
}

bool TOstrelveritab::event(QEvent* event) {
    if (event->type() == DropFilesEvent::EventType()) {
        HDROP drop = static_cast<DropFilesEvent*>(event)->TakeHandle();
        if (hashCancel_ != nullptr) {
            // A drop that arrived while a file is being digested waits its turn.
            QTimer::singleShot(200, this, [this, drop] {
                QCoreApplication::postEvent(this, new DropFilesEvent(drop));
            });
        } else {
            WMDropFiles(drop);
        }
        return true;
    }
    if (event->type() == QEvent::Close && hashCancel_ != nullptr) {
        hashCancel_->store(true);
        closeRequested_ = true;
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::Resize) {
        // Only Edit1 follows the window's width, keeping its right margin.
        Edit1->setGeometry(Edit1->x(), Edit1->y(), width() - kEdit1RightMargin - Edit1->x(),
                           Edit1->height());
    }
    return QWidget::event(event);
}
