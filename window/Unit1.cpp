// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTimer>
#include <QtEndian>

#include "Application.h"
#include "FileHashJob.h"
#include "InputBlock.h"
#include "ProgressDialog.h"
#include "Strings.h"
#include "TextDigest.h"
#include "VersionInfo.h"

namespace {

constexpr int kEdit1RightMargin = 54;
constexpr int kProgressDelayMs = 500;
constexpr int kProgressUpdateMs = 100;

QString ProductName() {
    return QString::fromUtf8(VersionInfo::ProductName);
}

// The part of a path after its last "/".
QString FileNamePart(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Rich text that shows `text` exactly as it is, for places that take markup (tooltips).
QString PlainTextAsHtml(const QString& text) {
    // "pre" keeps runs of blanks and line breaks, which are part of a file name.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

}  // namespace

QStringList DigestDecimalLines(const MD5Digest& digest) {
    QStringList lines;
    for (int i = 0; i < 4; ++i)
        lines << QString::number(qFromLittleEndian<std::int32_t>(digest.data() + 4 * i));
    return lines;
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
    setWindowTitle(ProductName());

    // The frame cannot be dragged to another size: the layout file's size is the only one.
    setFixedSize(size());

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

    ConnectHandler(Label2, &TLinkLabel::clicked, &TOstrelveritab::Label2Click);
    ConnectHandler(Button4, &QPushButton::clicked, &TOstrelveritab::Button4Click);
    ConnectHandler(Button3, &QPushButton::clicked, &TOstrelveritab::Button3Click);
    ConnectHandler(Button2, &QPushButton::clicked, &TOstrelveritab::Button2Click);
    ConnectHandler(Button1, &QPushButton::clicked, &TOstrelveritab::Button1Click);
    ConnectHandler(Button5, &QPushButton::clicked, &TOstrelveritab::Button5Click);
    // A refused toggle of CAPS is undone, so that the box always says which case Edit1 shows.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool checked) {
        if (RunHandler([this] { CheckBox1Click(); })) return;
        const QSignalBlocker quiet(CheckBox1);
        CheckBox1->setChecked(!checked);
    });
    // Enter presses the focused button, as Space does.
    for (QPushButton* button : {Button1, Button2, Button3, Button4, Button5})
        button->installEventFilter(this);

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    Button1->setFocus();
    FormCreate();
}

TOstrelveritab::~TOstrelveritab() = default;

template <typename Handler>
bool TOstrelveritab::RunHandler(Handler handler) {
    // One handler at a time. While a handler runs (a box is up, a file is digested) input
    // cannot reach the window, but a button can still be pressed past it by a screen reader's
    // press action: that press is refused.
    if (Busy()) return false;
    handlerRunning_ = true;
    try {
        handler();
    } catch (const std::exception& error) {
        ShowExceptionBox(dialogs_, this, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowExceptionBox(dialogs_, this, QStringLiteral("Unknown error"));
    }
    handlerRunning_ = false;
    ScheduleWaitingWork();
    return true;
}

// A close or a drop that came while the window was busy is taken up from the event loop,
// never from inside the handler that made it wait.
void TOstrelveritab::ScheduleWaitingWork() {
    if (closeRequested_) {
        QTimer::singleShot(0, this, &QWidget::close);
    } else if (!waitingDrops_.empty()) {
        QTimer::singleShot(0, this, &TOstrelveritab::TakeWaitingDrop);
    }
}

template <typename Sender, typename Signal>
void TOstrelveritab::ConnectHandler(Sender* sender, Signal signal,
                                    void (TOstrelveritab::*handler)()) {
    connect(sender, signal, this, [this, handler] { RunHandler([&] { (this->*handler)(); }); });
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

void TOstrelveritab::SetHint(const QString& path) {
    hint_ = path;
    setToolTip(path.isEmpty() ? QString() : PlainTextAsHtml(path));
    // A screen reader would otherwise read the tooltip's markup aloud.
    setAccessibleDescription(path);
}

void TOstrelveritab::Button5Click() {
    Label1->setText(QString());
    Label1->adjustSize();
    SetHint(QString());
    ClearDigest();

    // The raw text keeps every character as typed: plain text would turn no-break spaces into
    // spaces.
    ShowDigest(DigestOfText(Memo2->document()->toRawText()));
}

void TOstrelveritab::CheckBox1Click() {
    Edit1->setText(CheckBox1->isChecked() ? AsciiUpper(Edit1->text()) : AsciiLower(Edit1->text()));
    Edit1->setCursorPosition(0);
}

void TOstrelveritab::Button1Click() {
    if (!OpenDialog1.Execute()) return;
    Label1->setText(FileNamePart(QFile::decodeName(OpenDialog1.FileName)));
    Label1->adjustSize();
    HashFile(OpenDialog1.FileName);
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
    if (closeRequested_) return false;  // asked while an error box was up: no more files
    FileHashJob job(hashService_, path);
    job_ = &job;
    const unsigned result = WaitForJob(job);
    job_ = nullptr;

    if (result == 0) {
        SetHint(QFile::decodeName(path));
        ShowDigest(job.Digest());
        return true;
    }
    ClearDigest();
    SetHint(QString());
    if (result == FILEHASH_CANCELLED || closeRequested_) return false;
    dialogs_.MessageBox(
        this,
        QStringLiteral("Cannot digest the file \"%1\": %2.")
            .arg(QFile::decodeName(path), QString::fromLocal8Bit(FileHashErrorText(result))),
        ProductName(), MB_ICONERROR);
    return true;
}

unsigned TOstrelveritab::WaitForJob(FileHashJob& job) {
    QEventLoop loop;
    connect(&job, &FileHashJob::finished, &loop, &QEventLoop::quit);
    if (job.Finished()) return job.Result();
    const InputBlock block(this);

    // A short file finishes before the progress dialog would show.
    std::unique_ptr<TProgressDialog> dialog;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        if (!dialog) {
            dialog = std::make_unique<TProgressDialog>(this,
                                                       FileNamePart(QFile::decodeName(job.Path())));
            connect(dialog.get(), &TProgressDialog::cancelRequested, this, [&] { job.Cancel(); });
            ForwardFileDrops(dialog.get(), this);  // it covers much of the window
            dialog->show();
            ticker.setInterval(kProgressUpdateMs);
        }
        if (job.Cancelled()) dialog->reject();  // says that it is cancelling
        dialog->Update(job.ProgressSnapshot());
    });
    ticker.start(kProgressDelayMs);
    while (!job.Finished()) loop.exec();
    job.Wait();
    ticker.stop();
    if (dialog) dialog->WaitForLastFrame();
    return job.Result();
}

void TOstrelveritab::Button4Click() {
    QString reference;
    if (!dialogs_.InputQuery(this, ProductName(),
                             QStringLiteral("Please paste the reference file hash."), reference))
        return;
    // A hash copied from a web page or a checksum list often brings blanks or a line break
    // around it; inside it every character counts.
    const QString trimmed = reference.trimmed();
    const bool matches = AsciiUpper(trimmed) == AsciiUpper(Edit1->text());
    const QString verdict = matches ? QStringLiteral("matches.") : QStringLiteral("differs.");
    dialogs_.MessageBox(this, QStringLiteral("The file hash ") + verdict, ProductName(),
                        MB_ICONINFORMATION);
}

void TOstrelveritab::Button2Click() {
    const QString notice = QStringLiteral("%1, copyright (C) %2")
                               .arg(ProductName(), QString::fromUtf8(VersionInfo::CopyrightYears)) +
                           QStringLiteral("\n\r") + QString::fromUtf8(VersionInfo::CompanyName);
    dialogs_.MessageBox(this, notice, ProductName(), MB_ICONINFORMATION);
}

void TOstrelveritab::Button3Click() {
    QCoreApplication::quit();
}

void TOstrelveritab::Label2Click() {
    ShellExecute(this, "OPEN", Label2->text());
    QPalette visited = Label2->palette();
    visited.setColor(QPalette::WindowText, QColor(0x88, 0x00, 0x88));
    Label2->setPalette(visited);
}

void TOstrelveritab::TakeWaitingDrop() {
    if (Busy() || waitingDrops_.empty()) return;
    HDROP drop = waitingDrops_.front().release();
    waitingDrops_.pop_front();
    RunHandler([&] { WMDropFiles(drop); });
}

bool TOstrelveritab::event(QEvent* event) {
    if (event->type() != DropFilesEvent::EventType()) return QWidget::event(event);
    HDROP drop = static_cast<DropFilesEvent*>(event)->TakeHandle();
    if (closeRequested_) {
        DragFinish(drop);
    } else if (Busy() || !waitingDrops_.empty()) {
        // One handler at a time: this drop waits until the current one and those before it
        // are done.
        waitingDrops_.emplace_back(drop, DragFinish);
        if (!Busy()) ScheduleWaitingWork();
    } else {
        RunHandler([&] { WMDropFiles(drop); });
    }
    return true;
}

void TOstrelveritab::closeEvent(QCloseEvent* event) {
    if (!Busy()) {
        QWidget::closeEvent(event);
        return;
    }
    // Closing while a handler runs: the file being digested is cancelled, and the window
    // closes once the handler has ended.
    closeRequested_ = true;
    waitingDrops_.clear();
    if (job_ != nullptr) job_->Cancel();
    event->ignore();
}

void TOstrelveritab::resizeEvent(QResizeEvent* event) {
    // Only Edit1 follows the window's width, keeping its right margin.
    Edit1->setGeometry(Edit1->x(), Edit1->y(), width() - kEdit1RightMargin - Edit1->x(),
                       Edit1->height());
    QWidget::resizeEvent(event);
}

bool TOstrelveritab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button != nullptr && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (button->isEnabled()) button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
