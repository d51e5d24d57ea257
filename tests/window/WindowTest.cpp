// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window through its controls, with scripted dialogs and a scripted browser.
#include <xcb/xcb.h>

#include <QAccessible>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <atomic>
#include <memory>
#include <thread>

#include "AppIcon.h"
#include "Application.h"
#include "ProgressDialog.h"
#include "ReferenceMD5.h"
#include "ScriptedBrowser.h"
#include "ScriptedDialogs.h"
#include "Unit1.h"

namespace {

// Drives the whole main window through its own controls, with scripted dialogs and a scripted
// browser, and checks what the boxes show after text, files, drops, keys and Compare. Each test
// gets a fresh window from init(); one that needs another file-hash service assigns `service` and
// calls MakeWindow() again. Drop() and a click on Select File return only when the digest is over,
// so whatever must happen in its midst is queued beforehand, as a timer or a WhenProgressShows.
// The slow services run until they are cancelled, so their tests must arrange the cancel or the
// close themselves.
QStringList ExpectedLines(const std::array<std::uint8_t, 16>& d) {
    QStringList lines;
    for (int i = 0; i < 4; ++i) {
        std::int32_t word;
        std::memcpy(&word, d.data() + 4 * i, 4);
        lines << QString::number(word);
    }
    return lines;
}

QString ExpectedHex(const QByteArray& bytes) {
    return QString::fromLatin1(
        ReferenceMD5Hex(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// A file-hash service that takes as long as it is let: it reports progress until cancelled.
unsigned SlowService(const char*, std::uint32_t, MSIFILEHASHINFO*,
                     const FileHashProgress* progress) {
    // The loop has no end of its own. At 1 MiB per pass and 5 ms of sleep, the reported total of
    // 2^40 bytes would take 1048576 passes, well over an hour.
    for (std::uint64_t done = 0;; done += 1 << 20) {
        // Looked at before each report, so a cancel is noticed within about one sleep.
        if (progress->cancel->load()) return FILEHASH_CANCELLED;
        progress->report(done, std::uint64_t{1} << 40);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Like the slow service, but once cancelled it goes on for `stubbornMs` and then reports a
// digest, as a read blocked on slow storage returns late.
FileHashService StubbornService(int stubbornMs, std::atomic<bool>* returned) {
    // The delay and the pointer are copied into the service; the flag itself belongs to the test
    // and must outlive the digest.
    return [=](const char*, std::uint32_t, MSIFILEHASHINFO* record,
               const FileHashProgress* progress) -> unsigned {
        for (std::uint64_t done = 0; !progress->cancel->load(); done += 1 << 20) {
            progress->report(done, std::uint64_t{1} << 40);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // From here on the cancel has no effect: the time between Cancel and the end of the read
        // is what these tests examine.
        std::this_thread::sleep_for(std::chrono::milliseconds(stubbornMs));
        // One word of a digest, returned with a success code although the work was cancelled. The
        // window has to drop it by itself.
        record->dwData[0] = 0x12345678;
        // Stored after the record and just before returning, so true means that the read is over.
        returned->store(true);
        return 0;
    };
}

// What a text shows on screen, whether it is plain or rich text.
QString ShownText(const QString& text) {
    // Plain text is returned untouched, since reading it as HTML would fold runs of blanks and
    // swallow anything that looks like a tag.
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Asks the window to close the way the window manager does: on X11 the WM_DELETE_WINDOW
// message; elsewhere the close event that the platform sends to the window.
void RequestClose(QWidget* widget) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        // The queue owns the posted event. The widget must have a native window by now, as its
        // handle is the receiver.
        QCoreApplication::postEvent(widget->windowHandle(), new QCloseEvent);
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    // Asks the X server for the number behind a name, creating it if need be (the 0). Without a
    // reply the result is XCB_ATOM_NONE; the reply is malloc'ed memory, and free() accepts null.
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    };
    // Zeroed first, so the data words that are not set below go out as 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // The data is read as 32-bit words: the first names the protocol, the second is the time.
    message.format = 32;
    message.window = static_cast<xcb_window_t>(widget->winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the X server hands the message to the client that created the
    // window, here this same process.
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    // XCB only buffers requests; without the flush the message might stay in this process while
    // the test waits for its effect.
    xcb_flush(connection);
}

// Records when a window hides: whether the service had returned by then.
class HideWatcher : public QObject {
  public:
    HideWatcher(QWidget* window, const std::atomic<bool>* returned) : returned_(returned) {
        // Filters see the event before the window does, so the flag is read before the window
        // reacts to being hidden.
        window->installEventFilter(this);
    }
    int count = 0;
    bool beforeTheReadStopped = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            ++count;
            // Once true it stays true, so a later, proper Hide cannot cover up an early one.
            beforeTheReadStopped = beforeTheReadStopped || !returned_->load();
        }
        // False lets the event travel on to the window; true would swallow it.
        return false;
    }

  private:
    const std::atomic<bool>* returned_;
};

TProgressDialog* ShownProgress(QWidget* window) {
    auto* dialog = window->findChild<TProgressDialog*>(QStringLiteral("HashProgress"));
    // The dialog may exist without being shown, so visibility is checked as well: callers want
    // null unless a user could see it.
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

// Runs `action` once, as soon as the progress dialog shows.
class WhenProgressShows : public QObject {
  public:
    WhenProgressShows(QWidget* window, std::function<void(TProgressDialog*)> action) {
        // Polled every 20 ms from the event loop. The digest has to keep that loop turning, or the
        // dialog is never noticed and `shown` stays false.
        connect(&timer_, &QTimer::timeout, this, [this, window, action] {
            TProgressDialog* dialog = ShownProgress(window);
            if (dialog == nullptr || shown) return;
            // Set before the action, which may run events itself; the next tick then finds it set
            // and does not act twice.
            shown = true;
            // Taken at first sight of the dialog, as Cancel may replace the text.
            label = dialog->LabelText();
            action(dialog);
        });
        timer_.start(20);
    }
    bool shown = false;
    QString label;

  private:
    QTimer timer_;
};

void ClickCancel(TProgressDialog* dialog) {
    // No name is given, so the first push button under the dialog gets the click.
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    // A fatal message aborts the run: without its file a test would only fail later and less
    // clearly.
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the test file");
    file.write(content);
    return file.fileName();
}

// The same at a path of bytes: a name that is not UTF-8 cannot go through QFile.
void WriteFileAtBytes(const QByteArray& path, const QByteArray& content) {
    FILE* out = std::fopen(path.constData(), "wb");
    if (out == nullptr) qFatal("cannot write the test file");
    // The length is passed separately, so zero bytes in the content are written too.
    std::fwrite(content.constData(), 1, static_cast<size_t>(content.size()), out);
    std::fclose(out);
}

}  // namespace

// Holds the state that one test shares with its window: the dialogs it answers with, the window,
// the paths asked for and the service. The lambda given to the window points back to this object,
// so these members must stay in place while a window lives.
class WindowTest : public QObject {
    Q_OBJECT

    ScriptedDialogs* dialogs = nullptr;
    TOstrelveritab* window = nullptr;
    std::vector<QByteArray> servicePaths;  // the paths the file-hash service was asked for
    FileHashService service;               // what the next window's service does

    void MakeWindow() {
        // The window is deleted before the dialogs it refers to. On the first call both pointers
        // are null, and deleting null does nothing.
        delete window;
        delete dialogs;
        dialogs = new ScriptedDialogs;
        // The record starts empty with each window, so a test that makes a second one counts only
        // that one's paths.
        servicePaths.clear();
        window = new TOstrelveritab(
            *dialogs, [this](const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                             const FileHashProgress* progress) {
                // Recorded before the service runs, so a path counts as asked for even if its
                // digest fails or is cancelled.
                servicePaths.emplace_back(path);
                return service(path, options, record, progress);
            });
        window->show();
        // Waits until the window is on screen. A failed check here is recorded and leaves this
        // helper, not the test that called it.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void Drop(const std::vector<QByteArray>& paths) {
        QCoreApplication::sendEvent(window,
                                    std::make_unique<DropFilesEvent>(MakeDropHandle(paths)).get());
    }

    // An empty box still yields one empty line, so a count of four means that a digest is shown.
    QStringList Memo1Lines() const { return window->Memo1->toPlainText().split(QLatin1Char('\n')); }

    void ExpectDigestOf(const QByteArray& bytes) {
        const auto digest = ReferenceMD5(bytes.constData(), static_cast<size_t>(bytes.size()));
        QCOMPARE(Memo1Lines(), ExpectedLines(digest));
        // The reference is in upper case and is lowered when CAPS is off, so the same helper
        // serves both settings.
        QCOMPARE(window->Edit1->text(), window->CheckBox1->isChecked()
                                            ? ExpectedHex(bytes)
                                            : ExpectedHex(bytes).toLower());
        QVERIFY(window->Button4->isEnabled());
    }

    // Looks at all the places a digest leaves its mark: both boxes, the path behind the tooltip
    // and the Compare button.
    void ExpectNoDigest() {
        QCOMPARE(window->Memo1->toPlainText(), QString());
        QCOMPARE(window->Edit1->text(), QString());
        QCOMPARE(window->Hint(), QString());
        QVERIFY(!window->Button4->isEnabled());
    }

  private slots:
    void init() {
        // Put back before every test, as the one before may have left its own lambda here, with
        // references to variables that are gone.
        service = MsiGetFileHash;
        MakeWindow();
    }
    void cleanup() {
        delete window;
        // Cleared so that the next MakeWindow() does not delete the same window again.
        window = nullptr;
        delete dialogs;
        dialogs = nullptr;
    }

    // --- start-up and layout ---

    void startsInItsInitialState() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Veritab"));
        QCOMPARE(window->size(), QSize(303, 224));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->Memo2->toPlainText(), QStringLiteral("Insert Text here .."));
        QCOMPARE(window->Memo1->toPlainText(), QString());
        QCOMPARE(window->Edit1->text(), QString());
        QCOMPARE(window->Label1->text(), QStringLiteral("    "));
        QCOMPARE(window->Hint(), QString());
        QVERIFY(!window->Button4->isEnabled());
        QVERIFY(window->CheckBox1->isChecked());
        QVERIFY(window->Memo1->isReadOnly() && window->Edit1->isReadOnly());
        // Not a tab stop, yet a click gives it the focus, so its numbers can be copied.
        QCOMPARE(window->Memo1->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(window->Memo2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window->Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(window->Label2->font().underline());
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(window->Label2->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(window->Label2->text().startsWith(QStringLiteral("https://")));
        QVERIFY(window->acceptDrops());
        QCOMPARE(window->font().pixelSize(), 11);
    }

    void controlsSitWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Memo1") << QStringLiteral("Memo1") << QRect(8, 88, 113, 73)
                               << QStringLiteral("");
        QTest::newRow("Select File")
            << QStringLiteral("Button1") << QRect(136, 88, 75, 25) << QStringLiteral("Select File");
        QTest::newRow("Edit1") << QStringLiteral("Edit1") << QRect(0, 176, 249, 21)
                               << QStringLiteral("");
        QTest::newRow("About") << QStringLiteral("Button2") << QRect(136, 136, 75, 25)
                               << QStringLiteral("About");
        QTest::newRow("Exit") << QStringLiteral("Button3") << QRect(216, 136, 75, 25)
                              << QStringLiteral("Exit");
        QTest::newRow("Compare") << QStringLiteral("Button4") << QRect(216, 88, 75, 25)
                                 << QStringLiteral("Compare");
        QTest::newRow("Memo2") << QStringLiteral("Memo2") << QRect(8, 0, 193, 81)
                               << QStringLiteral("");
        QTest::newRow("Calculate")
            << QStringLiteral("Button5") << QRect(216, 40, 75, 25) << QStringLiteral("Calculate");
        QTest::newRow("CAPS") << QStringLiteral("CheckBox1") << QRect(256, 176, 97, 17)
                              << QStringLiteral("CAPS");
    }
    void controlsSitWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto* control = window->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), geometry);
        // Push buttons and the check box pass the cast and have their caption compared; for the
        // text boxes it gives null and only the place is checked.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QCOMPARE(button->text(), caption);
    }

    void labelsSitBeneathTheTextBox() {
        QCOMPARE(window->Label1->pos(), QPoint(128, 8));
        QCOMPARE(window->Label2->pos(), QPoint(8, 200));
        // Created earlier, so the text box paints over the file-name label.
        const QObjectList& children = window->children();
        // Children are kept in the order of creation, which is also the order of painting, so the
        // smaller index lies beneath.
        QVERIFY(children.indexOf(window->Label1) < children.indexOf(window->Memo2));
    }

    void onlyEdit1FollowsTheWindowsWidth() {
        // Both bounds must give way first; with the fixed size in force resize() would change
        // nothing.
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(603, 424);
        // 54 pixels stay free to the right of the box: 603 - 54 = 549, and at the usual width 303
        // - 54 = 249.
        QTRY_COMPARE(window->Edit1->geometry(), QRect(0, 176, 603 - 54, 21));
        QCOMPARE(window->Button3->geometry(), QRect(216, 136, 75, 25));
        window->resize(303, 224);
        QTRY_COMPARE(window->Edit1->geometry(), QRect(0, 176, 249, 21));
    }

    void tabVisitsTheControlsInLayoutOrder_data() {
        QTest::addColumn<bool>("compareEnabled");
        QTest::addColumn<QStringList>("order");
        // Begins where `head` ends and finishes on Button1 again, so the wrap-around is part of
        // the expected order.
        const QStringList tail = {QStringLiteral("Memo2"), QStringLiteral("Button5"),
                                  QStringLiteral("CheckBox1"), QStringLiteral("Button1")};
        const QStringList head = {QStringLiteral("Button1"), QStringLiteral("Edit1"),
                                  QStringLiteral("Button2"), QStringLiteral("Button3")};
        QTest::newRow("Compare disabled is passed over") << false << head + tail;
        QTest::newRow("Compare enabled is visited")
            << true << head + QStringList{QStringLiteral("Button4")} + tail;
    }
    void tabVisitsTheControlsInLayoutOrder() {
        QFETCH(bool, compareEnabled);
        QFETCH(QStringList, order);
        // Calculate puts up a digest, and with it Compare becomes a stop of its own.
        if (compareEnabled) window->Button5Click();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->Button1->setFocus();
        QStringList visited;
        for (int i = 0; i < order.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            // The name is noted first and Tab pressed after, so the starting control is the first
            // entry.
            visited << focus->objectName();
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(visited, order);
    }

    void screenReadersNameWhatEachBoxHolds_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("the text box")
            << QStringLiteral("Memo2") << QStringLiteral("Text to digest");
        QTest::newRow("the decimal words")
            << QStringLiteral("Memo1") << QStringLiteral("Digest as four signed decimal words");
        QTest::newRow("the hexadecimal digest")
            << QStringLiteral("Edit1") << QStringLiteral("Digest in hexadecimal");
        QTest::newRow("a button says its caption")
            << QStringLiteral("Button5") << QStringLiteral("Calculate");
    }
    void screenReadersNameWhatEachBoxHolds() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(window->findChild<QWidget*>(control));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    void theIconIs32By32In16Colours() {
        const QImage icon = AppIcon().toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        // Each distinct pixel value, alpha included, is kept once; the size of the set is the
        // number of colours used.
        QSet<QRgb> colours;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) colours.insert(icon.pixel(x, y));
        QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
    }

    void focusStartsOnSelectFile() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::focusWidget(), window->Button1);
    }

    // --- the text digest ---

    void calculateDigestsTheTextAsTyped_data() {
        QTest::addColumn<QString>("typed");  // "\n" stands for Enter, "\v" for Shift+Enter
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("the start-up text") << QString() << QByteArray("Insert Text here ..");
        QTest::newRow("an empty box") << QStringLiteral("") << QByteArray();
        // A line end in the box counts as CR LF in the digest: "a", Enter, "b" makes four bytes,
        // 61 0D 0A 62.
        QTest::newRow("a, Enter, b") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
        QTest::newRow("Shift+Enter also ends a line")
            << QStringLiteral("a\vb") << QByteArray("a\r\nb");
        QTest::newRow("Enter at the end") << QStringLiteral("x\n") << QByteArray("x\r\n");
        QTest::newRow("non-ASCII text in UTF-8")
            << QStringLiteral("Grüße, ĳ ✓\u00a0€") << QStringLiteral("Grüße, ĳ ✓\u00a0€").toUtf8();
        QTest::newRow("a character beyond the BMP takes four bytes")
            << QStringLiteral("x\U0001F600y") << QByteArray("x\xF0\x9F\x98\x80y");
        // Half of a surrogate pair has no UTF-8 form of its own, so the three bytes EF BF BD take
        // its place.
        QTest::newRow("a lone surrogate becomes U+FFFD")
            << QString(QChar(0xD800)) + QStringLiteral("z") << QByteArray("\xEF\xBF\xBDz");
        // The pattern takes 2 + 3 + 4 = 9 bytes, 180000 in all. Nine does not divide any power of
        // two, so characters come to lie across the ends of buffers of such sizes.
        QTest::newRow("multi-byte characters across many buffers")
            << QStringLiteral("é✓\U0001F600").repeated(20000)
            << QStringLiteral("é✓\U0001F600").repeated(20000).toUtf8();
        // 300 characters with one blank at index 7. The box wraps them on screen, and those breaks
        // must add nothing to the bytes.
        QTest::newRow("a long line that word wrap breaks on screen")
            << QString(300, QLatin1Char('w')).replace(7, 1, QLatin1Char(' '))
            << QString(300, QLatin1Char('w')).replace(7, 1, QLatin1Char(' ')).toUtf8();
    }
    void calculateDigestsTheTextAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        // A null string, as in the first row, leaves the start-up text alone; any other value is
        // typed into a cleared box.
        if (!typed.isNull()) {
            window->Memo2->clear();
            qsizetype start = 0;
            // Runs one step past the end so that the last piece is inserted too. For "a\nb", i = 1
            // inserts "a" and presses Return, then i = 3 inserts "b" and presses nothing.
            for (qsizetype i = 0; i <= typed.size(); ++i) {
                if (i < typed.size() && typed[i] != QLatin1Char('\n') &&
                    typed[i] != QLatin1Char('\v'))
                    continue;
                // Only the line ends are real key presses; the text between them is inserted in
                // one go, which keeps the 60000-character row quick.
                window->Memo2->insertPlainText(typed.mid(start, i - start));
                if (i < typed.size())
                    QTest::keyClick(
                        window->Memo2, Qt::Key_Return,
                        typed[i] == QLatin1Char('\v') ? Qt::ShiftModifier : Qt::NoModifier);
                start = i + 1;
            }
        }
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        ExpectDigestOf(bytes);
    }

    void decimalLinesAreSignedWords() {
        // Each group of four is a word with its lowest byte first: 01 02 03 04 is 0x04030201 =
        // 67305985, 00 00 00 80 is the smallest signed value and FF FF FF 7F the largest.
        const MD5Digest digest{0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF,
                               0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F};
        QCOMPARE(DigestDecimalLines(digest),
                 (QStringList{QStringLiteral("67305985"), QStringLiteral("-1"),
                              QStringLiteral("-2147483648"), QStringLiteral("2147483647")}));
    }

    void capsSwitchesTheCaseWithoutRecomputing() {
        window->CheckBox1->setChecked(false);  // with nothing shown, nothing changes
        QCOMPARE(window->Edit1->text(), QString());
        window->Button5Click();
        const QString lower = ExpectedHex("Insert Text here ..").toLower();
        QCOMPARE(window->Edit1->text(), lower);
        const QString decimal = window->Memo1->toPlainText();

        window->Memo2->setPlainText(QStringLiteral("something else"));  // not digested
        // If CAPS computed the digest again it would now be that of "something else"; getting the
        // old one in the other case shows that only the letters changed.
        QTest::mouseClick(window->CheckBox1, Qt::LeftButton);
        QCOMPARE(window->Edit1->text(), lower.toUpper());
        QTest::mouseClick(window->CheckBox1, Qt::LeftButton);
        QCOMPARE(window->Edit1->text(), lower);
        QCOMPARE(window->Memo1->toPlainText(), decimal);
    }

    void repeatedPressesKeepFourLines() {
        for (int i = 0; i < 3; ++i) window->Button5->click();
        // Three presses that added lines instead of replacing them would leave twelve.
        QCOMPARE(Memo1Lines().size(), 4);
    }

    void calculateClearsTheFileNameAndTheTooltip() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("picked.bin"), "content");
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        window->Button1Click();
        QCOMPARE(window->Label1->text(), QStringLiteral("picked.bin"));
        QCOMPARE(window->Hint(), path);

        window->Button5Click();
        // Emptied altogether, not set back to the four blanks of the start.
        QCOMPARE(window->Label1->text(), QString());
        QCOMPARE(window->Hint(), QString());
        ExpectDigestOf("Insert Text here ..");
    }

    // A screen reader reads the digest and the chosen file's name, not only what the boxes are.
    void screenReadersReadTheDigestAndTheFileName() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("report.pdf"), "pdf");
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        window->Button1Click();
        auto accessible = [this](QWidget* control) {
            return QAccessible::queryAccessibleInterface(control);
        };
        QCOMPARE(accessible(window->Label1)->text(QAccessible::Name), QStringLiteral("report.pdf"));
        // Name and description are separate: the name is the file's, the description says what the
        // label is for.
        QCOMPARE(accessible(window->Label1)->text(QAccessible::Description),
                 QStringLiteral("Name of the chosen file"));
        QCOMPARE(accessible(window->Edit1)->text(QAccessible::Value), ExpectedHex("pdf"));
        // The value holds the four decimal lines joined by line feeds, as the box has them.
        QCOMPARE(accessible(window->Memo1)->text(QAccessible::Value),
                 ExpectedLines(ReferenceMD5("pdf", 3)).join(QLatin1Char('\n')));
    }

    // The window describes itself by the path as plain text; its tooltip shows the same path
    // through markup that a screen reader would otherwise read aloud.
    void screenReadersHearThePathAsPlainText() {
        QTemporaryDir dir;
        // A legal file name that is full of markup; it holds no slash, which would make it a path
        // into another folder.
        const QString path = WriteFile(dir, QStringLiteral("<b>a & b<br>.txt"), "tags");
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        window->Button1Click();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
        QCOMPARE(accessible->text(QAccessible::Description), path);
        // The tooltip may be rich text, so it is compared by what it shows rather than by its
        // source.
        QCOMPARE(ShownText(window->toolTip()), path);
        window->Button5Click();
        QCOMPARE(accessible->text(QAccessible::Description), QString());
    }

    // A screen reader sees the web address as a link it can press, like a click.
    void theLinkIsALinkThatAScreenReaderCanPress() {
        ScriptedBrowser browser;
        // Sends https addresses to the `open` slot of the scripted browser instead of starting a
        // real one.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(window->Label2);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), window->Label2->text());
        // Checked on its own, as the lines below call through this pointer.
        QVERIFY(link->actionInterface());
        QVERIFY(link->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The handler is global to the program, so it has to go while the browser object still
        // exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Exactly one address: a press that also counted as a mouse click would show up as two.
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(window->Label2->text())});
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0x88, 0x00, 0x88));
        QCOMPARE(window->Label2->focusPolicy(), Qt::NoFocus);  // Tab passes it by
    }

    void theLastFilesPathShowsAsTooltipOverEveryControl() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("tip.txt"), "tip");
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        window->Button1Click();
        window->Button4->setEnabled(false);  // a disabled control passes the request on too
        // Memo2 is asked through its viewport, the child widget that receives the mouse events of
        // a scrolling text box.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window, window->Memo1, window->Memo2->viewport(), window->Edit1, window->Button4,
                 window->Button5, window->CheckBox1, window->Label2}) {
            // The request is made by hand, with the point both in the control and on the screen,
            // so the test need not hover and wait.
            QHelpEvent request(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(control, &request);
            QTRY_VERIFY2(QToolTip::isVisible(), qPrintable(control->objectName()));
            QCOMPARE(ShownText(QToolTip::text()), path);
            // Hidden and waited for between controls, or the tooltip left by one would pass for
            // that of the next.
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
        }
        window->Button5Click();  // clears the path: no tooltip any more
        QHelpEvent request(QEvent::ToolTip, QPoint(2, 2), window->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(window->Memo1, &request);
        // That nothing appears can only be checked by giving it some time first; 50 ms is that
        // time.
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
    }

    void anExceptionInAHandlerReachesTheErrorBox() {
        // Compare is enabled only with a digest on display, so one is made first.
        window->Button5Click();
        // Makes the scripted input dialog throw, so the failure starts inside the click handler of
        // Compare.
        dialogs->inputThrows = QStringLiteral("Handler failed");
        QTest::mouseClick(window->Button4, Qt::LeftButton);  // the input dialog fails
        dialogs->inputThrows.clear();
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        // The box adds the full stop: the message thrown has none.
        QCOMPARE(boxes[0].text, QStringLiteral("Handler failed."));
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        // Not "Veritab", the caption of the window's own boxes: this one belongs to the
        // application's error handling.
        QCOMPARE(boxes[0].caption, QStringLiteral("window_tests"));
        // The window still works.
        window->Button5Click();
        ExpectDigestOf("Insert Text here ..");
    }

    // --- the file digest ---

    void selectFileDigestsThePickedFile() {
        QTemporaryDir dir;
        const QByteArray content(100000, 'z');
        const QString path = WriteFile(dir, QStringLiteral("chosen file.txt"), content);
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        // With CAPS off, ExpectDigestOf() compares lower-case digits, so the file path through the
        // window is tested in that case too.
        window->CheckBox1->setChecked(false);
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(window->Label1->text(), QStringLiteral("chosen file.txt"));
        QCOMPARE(window->Hint(), path);
        ExpectDigestOf(content);

        // The dialog comes back with the last path; Cancel then changes nothing.
        dialogs->openAnswers = {std::nullopt};
        window->Button1Click();
        // What was recorded for the latest dialog is the path it was opened with.
        QCOMPARE(dialogs->asked.back().text, path);
        QCOMPARE(window->Label1->text(), QStringLiteral("chosen file.txt"));
        QCOMPARE(window->Hint(), path);
        ExpectDigestOf(content);
    }

    void aFileThatCannotBeDigestedShowsAnErrorAndNoDigest_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a name typed for a missing file")
            << QStringLiteral("missing.txt") << QStringLiteral("No such file or directory");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("Is a directory");
    }
    void aFileThatCannotBeDigestedShowsAnErrorAndNoDigest() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Made for both rows, though only the second one picks it.
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        window->Button5Click();  // a digest on display beforehand
        dialogs->openAnswers = {QUrl::fromLocalFile(dir.filePath(name))};
        window->Button1Click();
        // The name appears even though the digest failed, so the label alone does not mean
        // success.
        QCOMPARE(window->Label1->text(), name);
        ExpectNoDigest();
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].caption, QStringLiteral("Veritab"));
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        // The whole path must be in the message, not just the name that the label shows.
        QVERIFY2(boxes[0].text.contains(dir.filePath(name)), qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(reason), qPrintable(boxes[0].text));
    }

    void aDropOfThreeFilesDigestsEachInOrderAndShowsTheLast() {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        // FF and FE occur in no valid UTF-8 text, so this name survives only if the path travels
        // as bytes the whole way.
        const std::vector<QByteArray> paths = {base + "/one", base + "/two\xff\xfe",
                                               base + "/three"};
        // Each file holds its own path, so all digests differ and the one shown tells which file
        // it came from.
        for (const QByteArray& path : paths) WriteFileAtBytes(path, path);
        Drop(paths);
        // Compared as bytes and in order: a path converted to text and back, or a changed order,
        // would fail here.
        QCOMPARE(servicePaths, paths);
        ExpectDigestOf(paths.back());
        QCOMPARE(window->Hint(), QFile::decodeName(paths.back()));
        QCOMPARE(window->Label1->text(), QStringLiteral("    "));  // a drop leaves it alone
        QCOMPARE(Memo1Lines().size(), 4);
        QVERIFY(dialogs->MessageBoxes().empty());
        std::remove(paths[1].constData());  // QTemporaryDir cannot remove a name that is not UTF-8
    }

    void pickAThenDropBKeepsAsNameWithBsDigest() {
        QTemporaryDir dir;
        const QString a = WriteFile(dir, QStringLiteral("a.txt"), "AAA");
        const QString b = WriteFile(dir, QStringLiteral("b.txt"), "BBB");
        dialogs->openAnswers = {QUrl::fromLocalFile(a)};
        window->Button1Click();
        // The drop moves the path and the digest on to b.txt while the label keeps the name that
        // was picked.
        Drop({QFile::encodeName(b)});
        QCOMPARE(window->Label1->text(), QStringLiteral("a.txt"));
        QCOMPARE(window->Hint(), b);
        ExpectDigestOf("BBB");
    }

    void aFailingFileInADropDoesNotStopTheRest() {
        QTemporaryDir dir;
        const QString good = WriteFile(dir, QStringLiteral("good"), "fine");
        // The missing file comes first, so the good one is reached only if the drop goes on after
        // the error.
        Drop({QFile::encodeName(dir.filePath(QStringLiteral("gone"))), QFile::encodeName(good)});
        QCOMPARE(dialogs->MessageBoxes().size(), size_t{1});
        ExpectDigestOf("fine");
    }

    void aSlowFileShowsProgressAndCancelStopsTheDrop() {
        service = SlowService;
        MakeWindow();
        // Puts a digest on display, so that ExpectNoDigest() below shows that the cancelled file
        // cleared it.
        window->Button5Click();
        bool painted = false;
        // Queued before the drop starts; it gets its turn only if the event loop runs during the
        // digest.
        QTimer::singleShot(0, window, [&] {
            // While the file is digested the window still paints.
            window->repaint();
            painted = true;
        });
        WhenProgressShows progress(window, ClickCancel);
        Drop({QByteArray("/nowhere/slow.iso"), QByteArray("/nowhere/next.iso")});
        QVERIFY(progress.shown);
        // The total of 2^40 bytes is 1048576 MiB, and the name is the last part of the path in
        // quotes.
        QVERIFY2(progress.label.contains(QStringLiteral("\"slow.iso\"")) &&
                     progress.label.contains(QStringLiteral("of 1048576.0 MiB")),
                 qPrintable(progress.label));
        QVERIFY(painted);
        // The second file was not even asked for: Cancel ends the whole drop, not just the current
        // file.
        QCOMPARE(servicePaths, std::vector<QByteArray>{QByteArray("/nowhere/slow.iso")});
        QVERIFY(dialogs->MessageBoxes().empty());
        ExpectNoDigest();
        QVERIFY(!ShownProgress(window));
        QVERIFY(window->acceptDrops());
    }

    // On slow storage the first block may take long: the size shows from the start.
    void theProgressShowsTheSizeBeforeTheFirstBlockArrives() {
        service = [](const char*, std::uint32_t, MSIFILEHASHINFO*,
                     const FileHashProgress* progress) {
            // A single report with nothing done: 3 << 20 bytes is the 3.0 MiB expected in the
            // label.
            progress->report(0, std::uint64_t{3} << 20);
            while (!progress->cancel->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return FILEHASH_CANCELLED;
        };
        MakeWindow();
        WhenProgressShows progress(window, ClickCancel);
        Drop({QByteArray("/nowhere/slow.iso")});
        // The label was taken when the dialog was first seen, so both numbers had to be there from
        // the start.
        QVERIFY2(progress.label.contains(QStringLiteral("0.0 MiB of 3.0 MiB")),
                 qPrintable(progress.label));
    }

    // The dialog shows half a second after the digest began: the speed counts the bytes done
    // in that time too, so it is never more than the bytes over half a second.
    void theProgressSpeedCountsFromTheStartOfTheDigest() {
        // 64 MiB, reported done at once. A speed measured only from the moment the dialog shows
        // would come out far too high.
        constexpr std::uint64_t kDone = std::uint64_t{64} << 20;
        service = [](const char*, std::uint32_t, MSIFILEHASHINFO*,
                     const FileHashProgress* progress) {
            progress->report(kDone, 2 * kDone);
            while (!progress->cancel->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return FILEHASH_CANCELLED;
        };
        MakeWindow();
        QString label;
        WhenProgressShows progress(window, [&](TProgressDialog* dialog) {
            // A few updates later, then Cancel.
            QTimer::singleShot(350, dialog, [&label, dialog] {
                label = dialog->LabelText();
                ClickCancel(dialog);
            });
        });
        Drop({QByteArray("/nowhere/slow.iso")});
        const QRegularExpressionMatch speed =
            QRegularExpression(QStringLiteral("([0-9.]+) MiB/s")).match(label);
        QVERIFY2(speed.hasMatch(), qPrintable(label));
        QVERIFY2(speed.captured(1).toDouble() > 0, qPrintable(label));
        // 64 MiB over at least half a second gives at most 128 MiB/s.
        QVERIFY2(speed.captured(1).toDouble() <= 2.0 * (kDone >> 20), qPrintable(label));
    }

    // A read blocked on slow storage returns long after Cancel. Until it has, the dialog says
    // that it is cancelling and the window takes no input; then nothing of the file shows.
    void cancelKeepsTheWindowClosedToInputUntilTheReadHasStopped_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the Cancel button") << QStringLiteral("button");
        QTest::newRow("Esc") << QStringLiteral("escape");
        QTest::newRow("closing the progress dialog") << QStringLiteral("close");
    }
    void cancelKeepsTheWindowClosedToInputUntilTheReadHasStopped() {
        QFETCH(QString, how);
        std::atomic<bool> returned{false};
        // The read goes on for a full second after the cancel, so the look taken 300 ms after it
        // falls well inside that time.
        service = StubbornService(1000, &returned);
        MakeWindow();
        QString labelWhileCancelling;
        bool stillUp = false;
        bool clicksReachedTheWindow = false;
        WhenProgressShows progress(window, [&](TProgressDialog* dialog) {
            if (how == QStringLiteral("button")) ClickCancel(dialog);
            if (how == QStringLiteral("escape")) QTest::keyClick(dialog, Qt::Key_Escape);
            if (how == QStringLiteral("close")) RequestClose(dialog);
            QTimer::singleShot(300, window, [&, dialog] {
                // Both halves matter: the same dialog is still up, and the read has not come back
                // yet.
                stillUp = ShownProgress(window) == dialog && !returned;
                labelWhileCancelling = dialog->LabelText();
                // Calculate, CAPS and Exit by mouse, and Enter on a focused button: none runs.
                QTest::mouseClick(window->Button5, Qt::LeftButton);
                QTest::mouseClick(window->CheckBox1, Qt::LeftButton);
                QTest::mouseClick(window->Button3, Qt::LeftButton);
                QTest::keyClick(window->Button5, Qt::Key_Return);
                // A digest would betray Calculate or Enter, a cleared box CAPS. Exit would show in
                // the window's visibility, checked further down.
                clicksReachedTheWindow =
                    !window->Edit1->text().isEmpty() || !window->CheckBox1->isChecked();
            });
        });
        Drop({QByteArray("/nowhere/slow.iso"), QByteArray("/nowhere/next.iso")});
        QVERIFY(progress.shown);
        // Drop() came back only after the service had: the window did not leave the read running
        // behind it.
        QVERIFY(returned);
        QVERIFY(stillUp);
        QVERIFY2(labelWhileCancelling.startsWith(QStringLiteral("Cancelling")),
                 qPrintable(labelWhileCancelling));
        QVERIFY(!clicksReachedTheWindow);
        QVERIFY(window->isVisible());
        // Cancelled: no digest, though the service came back with one; the drop stopped.
        ExpectNoDigest();
        QVERIFY(window->CheckBox1->isChecked());
        // Cancel ended the drop, so the second path was not asked for.
        QCOMPARE(servicePaths, std::vector<QByteArray>{QByteArray("/nowhere/slow.iso")});
        QVERIFY(dialogs->MessageBoxes().empty());
        QVERIFY(!ShownProgress(window));
        // And the window works again.
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        ExpectDigestOf("Insert Text here ..");
    }

    // A close request from the window manager, at any moment of a digest, cancels it and
    // ends the program once the reading has stopped; the rest of the drop is skipped.
    void aCloseRequestDuringADigestEndsTheProgram_data() {
        QTest::addColumn<int>("cancelAtMs");  // -1: never
        QTest::addColumn<int>("closeAtMs");
        // The times count from just before the drop. The dialog takes about half a second to show,
        // so 100 ms falls before it and 800 ms after it.
        QTest::newRow("before the progress dialog shows") << -1 << 100;
        QTest::newRow("with the progress dialog up") << -1 << 800;
        // Cancel at 700 ms leaves the read going until about 1200 ms, and the close at 900 ms
        // arrives in between.
        QTest::newRow("after Cancel, while the read goes on") << 700 << 900;
    }
    void aCloseRequestDuringADigestEndsTheProgram() {
        QFETCH(int, cancelAtMs);
        QFETCH(int, closeAtMs);
        std::atomic<bool> returned{false};
        service = StubbornService(500, &returned);
        MakeWindow();
        // Made after MakeWindow(), since it has to watch the window that is closed and not the one
        // from init().
        HideWatcher hidden(window, &returned);
        if (cancelAtMs >= 0)
            QTimer::singleShot(cancelAtMs, window, [this] {
                // Asked for when the timer fires; if no dialog is up there is nothing to cancel
                // and the close alone ends the digest.
                if (TProgressDialog* dialog = ShownProgress(window)) ClickCancel(dialog);
            });
        QTimer::singleShot(closeAtMs, window, [this] { RequestClose(window); });
        Drop({QByteArray("/nowhere/slow.iso"), QByteArray("/nowhere/next.iso")});
        QVERIFY(returned);
        // Closed, which ends the program as the last window, and only after the read stopped.
        QTRY_VERIFY(!window->isVisible());
        // Hidden once: a window that went away, came back and went away again would count two.
        QCOMPARE(hidden.count, 1);
        // The watcher compared each Hide with the service's flag, so this fails if the window
        // closed while the read was still running.
        QVERIFY(!hidden.beforeTheReadStopped);
        QCOMPARE(servicePaths, std::vector<QByteArray>{QByteArray("/nowhere/slow.iso")});
        QVERIFY(dialogs->MessageBoxes().empty());
    }

    // A screen reader can press a button past the input block; while a file is digested the
    // press is dropped rather than run inside the digest.
    void aButtonPressedByAScreenReaderDuringADigestDoesNothing() {
        service = SlowService;
        MakeWindow();
        // The path need not exist, because the slow service does not open it.
        dialogs->openAnswers = {QUrl::fromLocalFile(QStringLiteral("/nowhere/picked.iso"))};
        WhenProgressShows progress(window, [this](TProgressDialog* dialog) {
            QAccessibleInterface* calculate =
                QAccessible::queryAccessibleInterface(window->Button5);
            // The press lands a moment later, as the button shows itself pressed.
            calculate->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            // Cancel waits 300 ms, so that the pressed button's click falls inside the digest.
            QTimer::singleShot(300, dialog, [dialog] { ClickCancel(dialog); });
        });
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QVERIFY(progress.shown);
        QCOMPARE(window->Label1->text(), QStringLiteral("picked.iso"));  // Calculate clears it
        ExpectNoDigest();
    }

    // A close that comes while an error box is up ends the drop there.
    void aCloseWhileAnErrorShowsSkipsTheRestOfTheDrop() {
        QTemporaryDir dir;
        const QByteArray good = QFile::encodeName(WriteFile(dir, QStringLiteral("good"), "good"));
        const QByteArray gone = QFile::encodeName(dir.filePath(QStringLiteral("gone")));
        // The scripted box calls this while it is up, so the close reaches the window in the
        // middle of the drop's error.
        dialogs->whileBoxShows = [this] { window->close(); };
        Drop({gone, good, good});
        // The two good files would digest without trouble, so their absence shows that the close
        // stopped the drop.
        QCOMPARE(servicePaths, std::vector<QByteArray>{gone});
        QTRY_VERIFY(!window->isVisible());
    }

    void aDropWhileAFileIsDigestedWaitsItsTurn() {
        QTemporaryDir dir;
        const QByteArray later =
            QFile::encodeName(WriteFile(dir, QStringLiteral("later"), "later"));
        service = [](const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                     const FileHashProgress* progress) {
            // Chosen by the end of the path: slow for the first drop, real for the one that comes
            // in between.
            return QByteArray(path).endsWith("slow.iso")
                       ? SlowService(path, options, record, progress)
                       : MsiGetFileHash(path, options, record, progress);
        };
        MakeWindow();
        QTimer::singleShot(100, window, [&] {
            // Posted, not sent, as a drop from outside arrives through the event loop; the queue
            // then owns the event.
            QCoreApplication::postEvent(window, new DropFilesEvent(MakeDropHandle({later})));
        });
        WhenProgressShows progress(window, ClickCancel);
        Drop({QByteArray("/nowhere/slow.iso")});
        QVERIFY(progress.shown);
        // Retried, since the waiting drop may be handled only after the first Drop() has returned.
        QTRY_COMPARE(servicePaths.size(), size_t{2});
        QCOMPARE(servicePaths[1], later);
        // Cancelling the first drop does not take the waiting one with it.
        ExpectDigestOf("later");
    }

    // A file dragged from another program onto the window while a drop is digested is taken
    // (the drag source is told so) and digested after the current file and the rest of its drop.
    void aFileDraggedInDuringADigestWaitsItsTurn_data() {
        QTest::addColumn<bool>("ontoTheProgress");
        QTest::newRow("onto a corner of the window") << false;
        QTest::newRow("onto the progress dialog over it") << true;
    }
    void aFileDraggedInDuringADigestWaitsItsTurn() {
        QFETCH(bool, ontoTheProgress);
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("a real drag needs a real X server");
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty()) QSKIP("xdotool moves the pointer and is not installed");
        QTemporaryDir dir;
        const QByteArray second = QFile::encodeName(WriteFile(dir, QStringLiteral("second"), "2"));
        const QString later = WriteFile(dir, QStringLiteral("later"), "later");
        // Here the test ends the slow file, not Cancel, so that the rest of its drop and the
        // dragged file still get their turn.
        std::atomic<bool> release{false};
        service = [&release](const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                             const FileHashProgress* progress) -> unsigned {
            if (!QByteArray(path).endsWith("slow.iso"))
                return MsiGetFileHash(path, options, record, progress);
            while (!release.load()) {
                progress->report(0, std::uint64_t{1} << 30);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            record->dwData[0] = 1;
            return 0;
        };
        MakeWindow();

        QProcess source, pointer;
        // -1 means that the drag source has not ended, which the check for 0 below tells apart
        // from an accepted drop.
        int sourceCode = -1;
        connect(&source, &QProcess::readyReadStandardOutput, this, [&] {
            // Output without this word is read and ignored; the pointer starts only when the
            // source says it can be grabbed.
            if (!source.readAllStandardOutput().contains("ready")) return;
            // The middle of the progress dialog, or a corner of the window that it leaves free.
            const QWidget* progress = ShownProgress(window);
            // The corner lies 4 pixels in from the left and the bottom: at (4, 220) in a window
            // 224 high. It also serves if the dialog is not up.
            const QPoint target = ontoTheProgress && progress != nullptr
                                      ? progress->mapToGlobal(progress->rect().center())
                                      : window->mapToGlobal(QPoint(4, window->height() - 4));
            const auto x = QString::number(target.x()), y = QString::number(target.y());
            // One xdotool run does the whole drag: press at (50, 50), move to the target twice,
            // release. The three pauses of 0.3 s give both programs time to answer each step.
            pointer.start(
                xdotool,
                {QStringLiteral("mousemove"), QStringLiteral("50"), QStringLiteral("50"),
                 QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                 QStringLiteral("0.3"), QStringLiteral("mousemove"), x, y, QStringLiteral("sleep"),
                 QStringLiteral("0.3"), QStringLiteral("mousemove"), x, y, QStringLiteral("sleep"),
                 QStringLiteral("0.3"), QStringLiteral("mouseup"), QStringLiteral("1")});
        });
        connect(&source, &QProcess::finished, this, [&](int code) {
            sourceCode = code;
            release = true;  // the first file ends once the drag is over
        });
        WhenProgressShows progress(
            window, [&](TProgressDialog*) { source.start(QStringLiteral(DRAG_SOURCE), {later}); });
        QTimer::singleShot(20000, window, [&] { release = true; });  // never hang
        Drop({QByteArray("/nowhere/slow.iso"), second});
        QVERIFY(progress.shown);
        QCOMPARE(sourceCode, 0);  // the window took the drop
        // The dragged file may be taken up only after Drop() has returned, so its path is waited
        // for.
        QTRY_COMPARE(servicePaths.size(), size_t{3});
        // The order is the point: the dropped pair is finished before the file dragged in during
        // it.
        QCOMPARE(servicePaths,
                 (std::vector<QByteArray>{"/nowhere/slow.iso", second, QFile::encodeName(later)}));
        ExpectDigestOf("later");
        QCOMPARE(window->Hint(), later);
        // Both processes are local variables, and destroying a QProcess that still runs would kill
        // it.
        pointer.waitForFinished();
    }

    // While a box is up no other handler runs, not even one that a screen reader presses past
    // the box: one box, no digest made behind it, and CAPS as it was.
    void aScreenReaderPressWhileABoxIsUpIsRefused_data() {
        QTest::addColumn<QString>("boxFrom");
        QTest::newRow("the About box") << QStringLiteral("About");
        QTest::newRow("an error box of a drop") << QStringLiteral("drop");
    }
    void aScreenReaderPressWhileABoxIsUpIsRefused() {
        QFETCH(QString, boxFrom);
        // Real message boxes, as the scripted ones do not put up a modal dialog to press past. A
        // separate window uses them, next to the one from init().
        QtDialogs realDialogs;
        TOstrelveritab boxed(realDialogs);
        boxed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxed));
        auto press = [](QWidget* control, const QString& action) {
            // Goes straight to the control's accessible action, without the mouse and key events
            // that a modal box blocks.
            QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(action);
        };
        // Remembers the boxes already dealt with, as the timer fires every 20 ms while the same
        // box is up.
        QSet<QWidget*> boxes;
        QString digestBehindTheBox;
        QTimer watch;
        connect(&watch, &QTimer::timeout, &boxed, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Nothing to do between boxes, or on later ticks with a known one.
            if (box == nullptr || boxes.contains(box)) return;
            boxes.insert(box);
            if (boxes.size() > 1) {  // a box that should not be: answered at once
                QTimer::singleShot(0, box, &QDialog::accept);
                return;
            }
            press(boxed.Button5, QAccessibleActionInterface::pressAction());
            press(boxed.Button2, QAccessibleActionInterface::pressAction());
            press(boxed.CheckBox1, QAccessibleActionInterface::toggleAction());
            // A pressed button clicks a moment later; then the box is answered.
            QTimer::singleShot(400, box, [&, box] {
                // Read before the box is answered, so a digest made behind it is seen even if
                // something clears it afterwards.
                digestBehindTheBox = boxed.Edit1->text();
                box->accept();
            });
        });
        // Started before the box is opened, since the call that opens it returns only when the box
        // has been answered.
        watch.start(20);
        if (boxFrom == QStringLiteral("About")) {
            QTest::mouseClick(boxed.Button2, Qt::LeftButton);
        } else {
            // A path that does not exist makes the drop raise its error box.
            QCoreApplication::sendEvent(
                &boxed,
                std::make_unique<DropFilesEvent>(MakeDropHandle({QByteArray("/nowhere/missing")}))
                    .get());
        }
        QTest::qWait(300);  // room for a refused press to come through after all
        // A second box would mean that About ran behind the first.
        QCOMPARE(boxes.size(), qsizetype{1});
        QCOMPARE(digestBehindTheBox, QString());
        QCOMPARE(boxed.Edit1->text(), QString());
        QVERIFY(boxed.CheckBox1->isChecked());
        // The window takes presses again.
        press(boxed.Button5, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!boxed.Edit1->text().isEmpty());
    }

    void selectFileRefusesAPlaceOnAnotherMachineWithAnError() {
        window->Button5Click();
        // An address with no local path, so the window has nothing to hand to the file-hash
        // service.
        dialogs->openAnswers = {QUrl(QStringLiteral("sftp://server/home/u/a.iso"))};
        window->Button1Click();
        QVERIFY(servicePaths.empty());
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("sftp://server/home/u/a.iso")),
                 qPrintable(boxes[0].text));
        ExpectDigestOf("Insert Text here ..");  // what was shown stays
    }

    void selectFileFindsANameThatIsNotUtf8() {
        QTemporaryDir dir;
        // E9 followed by a blank, and FF, are not valid UTF-8; as text this name could not be
        // written down without loss.
        const QByteArray path = QFile::encodeName(dir.path()) + "/caf\xe9 \xff.bin";
        WriteFileAtBytes(path, "latin-1");
        // What the desktop's file dialog hands back: a URL with the path's raw bytes.
        dialogs->openAnswers = {
            QUrl::fromEncoded("file://" + QFile::encodeName(dir.path()) + "/caf%E9%20%FF.bin")};
        window->Button1Click();
        // Removed before the checks, as a failed one leaves the test at once and would keep the
        // file on disk.
        std::remove(path.constData());
        QCOMPARE(servicePaths, std::vector<QByteArray>{path});
        QVERIFY(dialogs->MessageBoxes().empty());
        ExpectDigestOf("latin-1");
    }

    // GTK's chooser hands back U+FFFD for the bytes of a name that are not UTF-8; no file has
    // that name, and the box says why and what to do instead. A name that really holds U+FFFD
    // is digested like any other.
    void selectFileExplainsANameTheDialogCouldNotPassOn_data() {
        QTest::addColumn<bool>("realName");
        QTest::newRow("a name the dialog changed") << false;
        QTest::newRow("a name that holds U+FFFD") << true;
    }
    void selectFileExplainsANameTheDialogCouldNotPassOn() {
        QFETCH(bool, realName);
        QTemporaryDir dir;
        const QByteArray onDisk = QFile::encodeName(dir.path()) + "/caf\xff.bin";
        WriteFileAtBytes(onDisk, "latin-1");
        // Runs however the test ends, on the early return and on a failed check as well.
        const auto removeOnDisk = qScopeGuard([&] { std::remove(onDisk.constData()); });
        // The name as the dialog returns it: the single byte FF has become the character U+FFFD,
        // which is another name on disk.
        const QString handedBack = dir.filePath(QStringLiteral("caf\uFFFD.bin"));
        if (realName) WriteFile(dir, QStringLiteral("caf\uFFFD.bin"), "replacement");
        window->Button5Click();
        dialogs->openAnswers = {QUrl::fromLocalFile(handedBack)};
        window->Button1Click();
        if (realName) {
            // On disk U+FFFD is the three bytes EF BF BD, so the real name has to reach the
            // service in UTF-8.
            QCOMPARE(servicePaths, std::vector<QByteArray>{handedBack.toUtf8()});
            ExpectDigestOf("replacement");
            return;
        }
        // The lookup stops before the service: without a file of that name there is nothing to
        // digest.
        QVERIFY(servicePaths.empty());
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        QVERIFY2(boxes[0].text.contains(handedBack) &&
                     boxes[0].text.contains(QStringLiteral("Drop the file onto the window")),
                 qPrintable(boxes[0].text));
        QCOMPARE(window->Label1->text(), QString());  // as Calculate left it
        ExpectDigestOf("Insert Text here ..");
    }

    // A file cut short while it is read gets no digest: the error box names it and says why.
    void aFileTruncatedWhileItIsReadShowsAnError() {
        QTemporaryDir dir;
        const QString path =
            WriteFile(dir, QStringLiteral("growing.log"), QByteArray(8 << 20, 'x'));
        bool truncated = false;
        service = [&](const char* file, std::uint32_t options, MSIFILEHASHINFO* record,
                      const FileHashProgress* progress) {
            // A copy with its own report function. It shares the original's cancel flag, and each
            // report is passed on, so the window sees an ordinary digest.
            FileHashProgress cutter = *progress;
            cutter.report = [&](std::uint64_t done, std::uint64_t total) {
                // Cuts the file to 1000 bytes at the first report that counts any bytes, and once
                // only. The flag becomes true only if the cut worked, which the test checks before
                // anything else.
                if (done > 0 && !truncated) truncated = ::truncate(file, 1000) == 0;
                progress->report(done, total);
            };
            return MsiGetFileHash(file, options, record, &cutter);
        };
        MakeWindow();
        window->Button5Click();
        Drop({QFile::encodeName(path)});
        QVERIFY(truncated);
        ExpectNoDigest();
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        QVERIFY2(boxes[0].text.contains(path) &&
                     boxes[0].text.contains(QStringLiteral("changed while it was being read")),
                 qPrintable(boxes[0].text));
    }

    // A file name is text: markup in it is shown as it stands, never interpreted.
    void fileNamesShowAsPlainText_data() {
        QTest::addColumn<QString>("name");
        // The names hold no slash, so each stays a single file in the temporary folder.
        QTest::newRow("bold tags") << QStringLiteral("<b>report<b>.txt");
        QTest::newRow("an ampersand and an entity") << QStringLiteral("a & b &amp; c.txt");
        QTest::newRow("an image tag") << QStringLiteral("<img src=\"x.png\">.txt");
        QTest::newRow("a link") << QStringLiteral("<a href=\"x.html\">click");
        // HTML would show the two blanks as one, so this row catches markup that escapes only the
        // special characters.
        QTest::newRow("blanks in a row") << QStringLiteral("two  blanks.txt");
    }
    void fileNamesShowAsPlainText() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, name, "markup");
        // Slow enough for the progress dialog to show, then the real service.
        service = [](const char* file, std::uint32_t options, MSIFILEHASHINFO* record,
                     const FileHashProgress* progress) {
            // Longer than the half second before the dialog shows, or the label would stay
            // unchecked.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            return MsiGetFileHash(file, options, record, progress);
        };
        MakeWindow();
        // Starts as another value than the one expected, so the check fails if the dialog is never
        // seen.
        Qt::TextFormat progressFormat = Qt::AutoText;
        WhenProgressShows progress(window, [&](TProgressDialog* dialog) {
            progressFormat =
                dialog->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->textFormat();
        });
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        window->Button1Click();
        ExpectDigestOf("markup");

        QCOMPARE(window->Label1->text(), name);
        QCOMPARE(window->Label1->textFormat(), Qt::PlainText);
        QCOMPARE(ShownText(window->toolTip()), path);
        QVERIFY(progress.shown);
        // The quotes are part of what is looked for, so a shortened or escaped name would not
        // match.
        QVERIFY2(progress.label.contains(QLatin1Char('"') + name + QLatin1Char('"')),
                 qPrintable(progress.label));
        QCOMPARE(progressFormat, Qt::PlainText);
    }

    // --- the keyboard ---

    void enterPressesTheFocusedButton() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->Button5->setFocus();
        QTest::keyClick(window->Button5, Qt::Key_Return);
        ExpectDigestOf("Insert Text here ..");
        // Cancels the question, so no verdict follows and the list of dialogs has one entry.
        dialogs->inputAnswers = {std::nullopt};
        window->Button4->setFocus();
        // The number pad's Enter has a key code of its own, and a button has to answer to both.
        QTest::keyClick(window->Button4, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(dialogs->asked.size(), size_t{1});
        QCOMPARE(dialogs->asked[0].kind, QStringLiteral("InputQuery"));
    }

    void enterInTheTextBoxEndsALineAndPressesNoButton() {
        window->Memo2->setFocus();
        // At the end of the text, so the new line is appended and the expected text is easy to
        // state.
        window->Memo2->moveCursor(QTextCursor::End);
        QTest::keyClick(window->Memo2, Qt::Key_Return);
        QCOMPARE(window->Memo2->toPlainText(), QStringLiteral("Insert Text here ..\n"));
        QCOMPARE(window->Edit1->text(), QString());
        QVERIFY(dialogs->asked.empty());
    }

    void aClickGivesTheDecimalBoxTheFocusSoItsNumbersCanBeCopied() {
        window->Button5Click();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::mouseClick(window->Memo1->viewport(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), window->Memo1);
        QTest::keyClick(window->Memo1, Qt::Key_A, Qt::ControlModifier);
        // A selection holds U+2029 where the text has a line feed. The sizes agree although the
        // characters differ.
        QCOMPARE(window->Memo1->textCursor().selectedText().size(),
                 window->Memo1->toPlainText().size());
    }

    // --- Compare ---

    void compareReportsTheVerdict_data() {
        QTest::addColumn<bool>("caps");
        QTest::addColumn<QString>("reference");  // "{}" is replaced by the shown digest
        QTest::addColumn<QString>("verdict");
        const QString matches = QStringLiteral("The file hash matches.");
        const QString differs = QStringLiteral("The file hash differs.");
        QTest::newRow("same text, CAPS on") << true << QStringLiteral("{}") << matches;
        QTest::newRow("lower-case reference, CAPS on")
            << true << QStringLiteral("{lower}") << matches;
        QTest::newRow("upper-case reference, CAPS off")
            << false << QStringLiteral("{upper}") << matches;
        // A hash copied from a web page or a checksum list often brings these along.
        QTest::newRow("a leading space") << true << QStringLiteral(" {}") << matches;
        QTest::newRow("a trailing space") << true << QStringLiteral("{} ") << matches;
        QTest::newRow("a trailing line break") << true << QStringLiteral("{}\n") << matches;
        QTest::newRow("a leading line break") << true << QStringLiteral("\n{}") << matches;
        QTest::newRow("CR LF after it") << true << QStringLiteral("{}\r\n") << matches;
        QTest::newRow("tabs and blanks around it") << true << QStringLiteral("\t {} \t") << matches;
        // The 32 digits are cut into 16 and 16 with a blank between them: only blanks at the ends
        // are forgiven.
        QTest::newRow("a blank inside differs") << true << QStringLiteral("{0} {1}") << differs;
        QTest::newRow("an empty reference differs") << true << QStringLiteral("") << differs;
        QTest::newRow("another digest differs")
            << true << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E") << differs;
    }
    void compareReportsTheVerdict() {
        QFETCH(bool, caps);
        QFETCH(QString, reference);
        QFETCH(QString, verdict);
        window->CheckBox1->setChecked(caps);
        window->Button5Click();
        const QString shown = window->Edit1->text();
        // The digest put in consists of hexadecimal digits without braces, so no later replacement
        // can touch an earlier one.
        reference.replace(QStringLiteral("{0}"), shown.left(16))
            .replace(QStringLiteral("{1}"), shown.mid(16))
            .replace(QStringLiteral("{lower}"), shown.toLower())
            .replace(QStringLiteral("{upper}"), shown.toUpper())
            .replace(QStringLiteral("{}"), shown);
        dialogs->inputAnswers = {reference};
        QTest::mouseClick(window->Button4, Qt::LeftButton);

        // First the question, then the verdict; the two entries below rely on this order.
        QCOMPARE(dialogs->asked.size(), size_t{2});
        const Asked& input = dialogs->asked[0];
        QCOMPARE(input.kind, QStringLiteral("InputQuery"));
        QCOMPARE(input.caption, QStringLiteral("Veritab"));
        QCOMPARE(input.text, QStringLiteral("Please paste the reference file hash."));
        // The digest on display must not be offered as the reference, or it would match itself.
        QCOMPARE(input.initialValue, QString());
        const Asked& box = dialogs->asked[1];
        QCOMPARE(box.text, verdict);
        QCOMPARE(box.caption, QStringLiteral("Veritab"));
        QCOMPARE(box.icon, MB_ICONINFORMATION);
        // Comparing leaves the box as it was, also where the two texts differ in case.
        QCOMPARE(window->Edit1->text(), shown);
    }

    void compareCancelledShowsNothingAndAsksWithAnEmptyBoxEachTime() {
        window->Button5Click();
        dialogs->inputAnswers = {std::nullopt, std::nullopt};
        // Called twice, as only the second question could show an answer left over from the first.
        window->Button4Click();
        window->Button4Click();
        QCOMPARE(dialogs->asked.size(), size_t{2});
        QCOMPARE(dialogs->asked[1].initialValue, QString());
        QVERIFY(dialogs->MessageBoxes().empty());
    }

    // A failed file shows no digest of zeros, so Compare is off and nothing can "match" it.
    void compareIsOffAfterAFailedFile() {
        window->Button5Click();
        dialogs->openAnswers = {QUrl::fromLocalFile(QStringLiteral("/nonexistent/file"))};
        window->Button1Click();
        QCOMPARE(window->Edit1->text(), QString());
        // The answer that would match a digest of zeros, ready in case Compare asks for one after
        // all.
        dialogs->inputAnswers = {QString(32, QLatin1Char('0'))};
        QTest::mouseClick(window->Button4, Qt::LeftButton);
        QCOMPARE(dialogs->asked.size(), size_t{2});  // the open dialog and the error box only
    }

    // --- About, Exit, the link ---

    void aboutShowsTheCopyrightOnTwoLines() {
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].caption, QStringLiteral("Veritab"));
        QCOMPARE(boxes[0].icon, MB_ICONINFORMATION);
        // The separator is LF followed by CR, in that order; splitting at CR LF would leave one
        // piece.
        const QStringList lines = boxes[0].text.split(QStringLiteral("\n\r"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].contains(QStringLiteral("(C) 2026")));
        QVERIFY(!lines[1].isEmpty());
    }

    void exitEndsTheLoopWithCodeZero() {
        // Queued, as the loop has to be running before Exit can end it; the click then comes from
        // within exec().
        QTimer::singleShot(0, window,
                           [this] { QTest::mouseClick(window->Button3, Qt::LeftButton); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void theLinkOpensTheAddressOncePerClickAndTurnsPurple() {
        ScriptedBrowser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        // Taken before the clicks, so the address opened is compared with the text the user saw.
        const QUrl address(window->Label2->text());
        QTest::mouseClick(window->Label2, Qt::LeftButton);
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0x88, 0x00, 0x88));
        QTest::mouseClick(window->Label2, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Two clicks, two entries: a visited link still opens, and a click opens it only once.
        QCOMPARE(browser.opened, (QList<QUrl>{address, address}));
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0x88, 0x00, 0x88));
        QVERIFY(window->Label2->font().underline());
    }
};

// The application object has to exist before any widget does. It is the program's own class, which
// lets the test of a throwing handler find its error box. qExec() returns the number of failed
// tests, so the exit code is 0 only when all of them pass.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowTest.moc"
