// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/Unit1.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTimer>
#include <QtEndian>
#include <algorithm>

#include "controls/CaptionRoom.h"
#include "controls/DesktopFont.h"
#include "controls/ScreenReader.h"
#include "controls/UnselectedOnFocus.h"
#include "controls/WindowFace.h"
#include "platform/Application.h"
#include "platform/Strings.h"
#include "resources/VersionInfo.h"
#include "ui_Unit1.h"
#include "window/FileFailures.h"
#include "window/FileHashJob.h"
#include "window/PressGuard.h"
#include "window/TextDigest.h"
#include "window/WaitForFile.h"

namespace {

// The layout's font: Tahoma, 11 pixels high.
constexpr int kFontPixels = 11;
constexpr int kEdit1RightMargin = 54;
// Pixels left between CAPS and the window's edge.
constexpr int kCaptionSpare = 2;

QString ProductName() {
    return QString::fromUtf8(VersionInfo::ProductName);
}

// Rich text that shows `text` exactly as it is, for places that take markup (tooltips).
QString PlainTextAsHtml(const QString& text) {
    // "pre" keeps runs of blanks and line breaks, which are part of a file name.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

// A file's name as Label1 shows it: the last part of its path.
QString ShownFileName(const QByteArray& path) {
    return QFileInfo(QFile::decodeName(path)).fileName();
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
    ReportAsWindow(*this);
    QFont layoutFont(QStringLiteral("Tahoma"));
    layoutFont.setStyleHint(QFont::SansSerif);
    // A desktop font larger than the usual enlarges the window's as much, and the layout grows
    // with the font's text height; at the usual sizes the layout file's numbers hold as they are.
    const QFont font =
        EnlargedFont(layoutFont, kFontPixels, DesktopFontEnlargement(QApplication::font()));
    const double growth = LayoutGrowth(font, kFontPixels);
    setFont(font);
    Ui::TOstrelveritab controls;
    controls.setupUi(this);
    GrowLayout(*this, growth);
    edit1RightMargin_ = Grown(kEdit1RightMargin, growth);
    Memo1 = controls.Memo1;
    Button1 = controls.Button1;
    Edit1 = controls.Edit1;
    Button2 = controls.Button2;
    Button3 = controls.Button3;
    Label1 = controls.Label1;
    Button4 = controls.Button4;
    Label2 = controls.Label2;
    Memo2 = controls.Memo2;
    Button5 = controls.Button5;
    CheckBox1 = controls.CheckBox1;
    setWindowTitle(ProductName());

    // The frame cannot be dragged to another size: the layout file's size is the only one,
    // unless the font in Tahoma's place would cut CAPS at the right edge. The window then
    // widens by what it lacks, and no control moves.
    setFixedSize(std::max(width(), WidthShowingCaption(*CheckBox1, Grown(kCaptionSpare, growth))),
                 height());

    // The digest boxes have the window's colour, like the window face behind them.
    PaintInWindowFace(Memo1);
    PaintInWindowFace(Edit1);
    // Tab onto the digest shows it and reads it once, with nothing selected.
    LeaveUnselectedOnFocus(Edit1);
    QFont linkFont = font;
    linkFont.setUnderline(true);
    Label2->setFont(linkFont);
    Label2->setText(QString::fromUtf8(VersionInfo::WebAddress));
    Label2->adjustSize();
    Label1->setText(QStringLiteral("    "));  // the layout file cannot hold a text of spaces only
    Label1->adjustSize();

    ConnectHandler(Button5, &QPushButton::clicked, &TOstrelveritab::Button5Click);
    ConnectHandler(Button1, &QPushButton::clicked, &TOstrelveritab::Button1Click);
    ConnectHandler(Button4, &QPushButton::clicked, &TOstrelveritab::Button4Click);
    ConnectHandler(Button2, &QPushButton::clicked, &TOstrelveritab::Button2Click);
    ConnectHandler(Button3, &QPushButton::clicked, &TOstrelveritab::Button3Click);
    ConnectHandler(Label2, &TLinkLabel::clicked, &TOstrelveritab::Label2Click);
    // A refused toggle of CAPS is undone, so that the box always says which case Edit1 shows.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool checked) {
        if (RunHandler([this] { CheckBox1Click(); })) return;
        const QSignalBlocker quiet(CheckBox1);
        CheckBox1->setChecked(!checked);
    });
    // Enter presses the focused button, as Space does.
    for (QPushButton* button : {Button1, Button2, Button3, Button4, Button5})
        button->installEventFilter(this);
    new PressGuard(this);  // the window owns it

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    Button1->setFocus();
    FormCreate();
}

TOstrelveritab::~TOstrelveritab() = default;

template <typename Handler>
bool TOstrelveritab::RunHandler(Handler handler) {
    if (!turns_.Begin()) return false;
    try {
        handler();
    } catch (const std::exception& error) {
        ShowExceptionBox(dialogs_, this, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowExceptionBox(dialogs_, this, QStringLiteral("Unknown error"));
    }
    // What waited for the handler is taken up from the event loop, not from inside it.
    switch (turns_.End()) {
        case HandlerTurns::Next::Close:
            QTimer::singleShot(0, this, &QWidget::close);
            break;
        case HandlerTurns::Next::TakeWaitingDrop:
            QTimer::singleShot(0, this, &TOstrelveritab::TakeWaitingDrop);
            break;
        case HandlerTurns::Next::Nothing:
            break;
    }
    return true;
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

void TOstrelveritab::ShowDigest(const MD5Digest& digest, const QString& what) {
    Memo1->setPlainText(DigestDecimalLines(digest).join(QLatin1Char('\n')));
    QString hex = QString::fromLatin1(MD5DigestToHex(digest));
    if (!CheckBox1->isChecked()) hex = AsciiLower(hex);
    Edit1->setText(hex);
    Edit1->setCursorPosition(0);
    Button4->setEnabled(true);
    // The digest shows where the focus is not: a screen reader says it all the same, and what
    // it is of, since a drop of several files brings several digests in a row.
    AnnouncePolitely(this, QStringLiteral("MD5 digest of %1: %2").arg(what, hex));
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

    ShowDigest(DigestOfDocument(*Memo2->document()), QStringLiteral("the text"));
}

void TOstrelveritab::Button1Click() {
    if (!OpenDialog1.Execute()) return;
    Label1->setText(ShownFileName(OpenDialog1.FileName));
    Label1->adjustSize();
    const std::error_code result = HashFile(OpenDialog1.FileName);
    if (result && result != FileHashError::Cancelled) {
        FileFailures failure;
        failure.Add(OpenDialog1.FileName, result);
        ReportFailures(failure, 1);
    }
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

void TOstrelveritab::CheckBox1Click() {
    Edit1->setText(CheckBox1->isChecked() ? AsciiUpper(Edit1->text()) : AsciiLower(Edit1->text()));
    Edit1->setCursorPosition(0);
}

void TOstrelveritab::Label2Click() {
    const QString address = Label2->text();
    // Visited only once a browser has the address; a press that opens nothing says so. The
    // desktop's opener answers after the press, from the event loop.
    const bool asked = ShellExecute(this, "OPEN", address, [this, address](bool taken) {
        if (taken)
            Label2->SetVisited(true);
        else
            TellAddressNotOpened(address);
    });
    if (!asked)
        dialogs_.MessageBox(this, AddressNotOpenedText(address), ProductName(), MB_ICONERROR);
}

QString TOstrelveritab::AddressNotOpenedText(const QString& address) {
    return QStringLiteral("The web address \"%1\" could not be opened: no web browser took it.")
        .arg(address);
}

void TOstrelveritab::TellAddressNotOpened(const QString& address) {
    if (turns_.state() == HandlerTurns::State::Closed) return;
    // In a turn of its own, once no other handler runs (a digest begun meanwhile, say).
    const bool told = RunHandler([this, address] {
        dialogs_.MessageBox(this, AddressNotOpenedText(address), ProductName(), MB_ICONERROR);
    });
    if (!told)
        QTimer::singleShot(kRetryTellMs, this, [this, address] { TellAddressNotOpened(address); });
}

bool TOstrelveritab::event(QEvent* event) {
    if (event->type() != DropFilesEvent::EventType()) return QWidget::event(event);
    turns_.Queue(static_cast<DropFilesEvent*>(event)->TakeFiles());
    TakeWaitingDrop();  // at once, unless a handler runs or drops came before this one
    return true;
}

void TOstrelveritab::TakeWaitingDrop() {
    if (std::optional<DroppedFiles> files = turns_.TakeWaitingDrop())
        RunHandler([&] { WMDropFiles(*files); });
}

void TOstrelveritab::WMDropFiles(const DroppedFiles& files) {
    FileFailures failures;
    for (const QByteArray& path : files.paths) {
        const std::error_code result = HashFile(path);
        if (result == FileHashError::Cancelled) break;  // the rest of the drop is skipped
        if (result) failures.Add(path, result);
    }
    for (const QByteArray& entry : files.unusable) failures.AddUnusable(entry);
    ReportFailures(failures, std::ssize(files.paths) + std::ssize(files.unusable));
}

std::error_code TOstrelveritab::HashFile(QByteArray path) {
    if (!turns_.StartFile()) return FileHashError::Cancelled;  // the window closes
    job_ = std::make_unique<FileHashJob>(hashService_, path);
    const std::error_code result = WaitForFile(*this, *job_);
    const std::unique_ptr<FileHashJob> ended = std::move(job_);
    turns_.FileEnded();
    if (result) {
        ClearDigest();
        SetHint(QString());
        return result;
    }
    SetHint(QFile::decodeName(path));
    ShowDigest(ended->Digest(), ShownFileName(path));
    return {};
}

void TOstrelveritab::ReportFailures(const FileFailures& failures, qsizetype files) {
    if (failures.empty() || !turns_.MayReport()) return;
    dialogs_.MessageBox(this, failures.Text(files), ProductName(), MB_ICONERROR,
                        failures.Details());
}

void TOstrelveritab::closeEvent(QCloseEvent* event) {
    switch (turns_.RequestClose()) {
        case HandlerTurns::CloseStep::CloseNow:
            QWidget::closeEvent(event);
            return;
        case HandlerTurns::CloseStep::CancelTheFile:
            if (job_) {
                job_->Cancel();
                QTimer::singleShot(HandlerTurns::kAbandonAfterMs, job_.get(),
                                   &FileHashJob::Abandon);
            }
            break;
        case HandlerTurns::CloseStep::WaitForTheHandler:
            break;
    }
    event->ignore();
}

void TOstrelveritab::resizeEvent(QResizeEvent* event) {
    // Only Edit1 follows the window's width, keeping its right margin.
    Edit1->setGeometry(Edit1->x(), Edit1->y(), width() - edit1RightMargin_ - Edit1->x(),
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
