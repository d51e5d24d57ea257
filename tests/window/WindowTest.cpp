// The main window through its controls, with scripted dialogs and a scripted browser.
#include <QAccessible>
#include <QDesktopServices>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <atomic>
#include <memory>
#include <thread>

#include "AppIcon.h"
#include "Application.h"
#include "ReferenceMD5.h"
#include "ScriptedBrowser.h"
#include "ScriptedDialogs.h"
#include "Unit1.h"

namespace {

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
    for (std::uint64_t done = 0;; done += 1 << 20) {
        if (progress->cancel->load()) return FILEHASH_CANCELLED;
        progress->report(done, std::uint64_t{1} << 40);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Clicks Cancel on the progress dialog as soon as it shows.
class ProgressCanceller : public QObject {
  public:
    explicit ProgressCanceller(QWidget* window) {
        connect(&timer_, &QTimer::timeout, this, [this, window] {
            auto* progress = window->findChild<QProgressDialog*>(QStringLiteral("HashProgress"));
            if (progress && progress->isVisible() && !shown) {
                shown = progress;
                label = progress->labelText();
                modal = progress->windowModality() != Qt::NonModal;
                progress->findChild<QPushButton*>()->click();
            }
        });
        timer_.start(50);
    }
    QProgressDialog* shown = nullptr;
    QString label;
    bool modal = false;

  private:
    QTimer timer_;
};

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the test file");
    file.write(content);
    return file.fileName();
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

    ScriptedDialogs* dialogs = nullptr;
    TOstrelveritab* window = nullptr;
    std::vector<QByteArray> servicePaths;  // the paths the file-hash service was asked for
    FileHashService service;               // what the next window's service does

    void MakeWindow() {
        delete window;
        delete dialogs;
        dialogs = new ScriptedDialogs;
        servicePaths.clear();
        window = new TOstrelveritab(
            *dialogs, [this](const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                             const FileHashProgress* progress) {
                servicePaths.emplace_back(path);
                return service(path, options, record, progress);
            });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void Drop(const std::vector<QByteArray>& paths) {
        QCoreApplication::sendEvent(window,
                                    std::make_unique<DropFilesEvent>(MakeDropHandle(paths)).get());
    }

    QStringList Memo1Lines() const { return window->Memo1->toPlainText().split(QLatin1Char('\n')); }

    void ExpectDigestOf(const QByteArray& bytes) {
        const auto digest = ReferenceMD5(bytes.constData(), static_cast<size_t>(bytes.size()));
        QCOMPARE(Memo1Lines(), ExpectedLines(digest));
        QCOMPARE(window->Edit1->text(), window->CheckBox1->isChecked()
                                            ? ExpectedHex(bytes)
                                            : ExpectedHex(bytes).toLower());
        QVERIFY(window->Button4->isEnabled());
    }

    void ExpectNoDigest() {
        QCOMPARE(window->Memo1->toPlainText(), QString());
        QCOMPARE(window->Edit1->text(), QString());
        QCOMPARE(window->toolTip(), QString());
        QVERIFY(!window->Button4->isEnabled());
    }

  private slots:
    void init() {
        service = MsiGetFileHash;
        MakeWindow();
    }
    void cleanup() {
        delete window;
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
        QCOMPARE(window->toolTip(), QString());
        QVERIFY(!window->Button4->isEnabled());
        QVERIFY(window->CheckBox1->isChecked());
        QVERIFY(window->Memo1->isReadOnly() && window->Edit1->isReadOnly());
        QCOMPARE(window->Memo1->focusPolicy(), Qt::NoFocus);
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
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QCOMPARE(button->text(), caption);
    }

    void labelsSitBeneathTheTextBox() {
        QCOMPARE(window->Label1->pos(), QPoint(128, 8));
        QCOMPARE(window->Label2->pos(), QPoint(8, 200));
        // Created earlier, so the text box paints over the file-name label.
        const QObjectList& children = window->children();
        QVERIFY(children.indexOf(window->Label1) < children.indexOf(window->Memo2));
    }

    void onlyEdit1FollowsTheWindowsWidth() {
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(603, 424);
        QTRY_COMPARE(window->Edit1->geometry(), QRect(0, 176, 603 - 54, 21));
        QCOMPARE(window->Button3->geometry(), QRect(216, 136, 75, 25));
        window->resize(303, 224);
        QTRY_COMPARE(window->Edit1->geometry(), QRect(0, 176, 249, 21));
    }

    void tabVisitsTheControlsInLayoutOrder_data() {
        QTest::addColumn<bool>("compareEnabled");
        QTest::addColumn<QStringList>("order");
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
        if (compareEnabled) window->Button5Click();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->Button1->setFocus();
        QStringList visited;
        for (int i = 0; i < order.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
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
        QTest::newRow("the file name")
            << QStringLiteral("Label1") << QStringLiteral("Name of the chosen file");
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
        QTest::newRow("a, Enter, b") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
        QTest::newRow("Shift+Enter also ends a line")
            << QStringLiteral("a\vb") << QByteArray("a\r\nb");
        QTest::newRow("Enter at the end") << QStringLiteral("x\n") << QByteArray("x\r\n");
        QTest::newRow("non-ASCII text in UTF-8")
            << QStringLiteral("Grüße, ĳ ✓\u00a0€") << QStringLiteral("Grüße, ĳ ✓\u00a0€").toUtf8();
        QTest::newRow("a long line that word wrap breaks on screen")
            << QString(300, QLatin1Char('w')).replace(7, 1, QLatin1Char(' '))
            << QString(300, QLatin1Char('w')).replace(7, 1, QLatin1Char(' ')).toUtf8();
    }
    void calculateDigestsTheTextAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        if (!typed.isNull()) {
            window->Memo2->clear();
            for (QChar c : typed) {
                if (c == QLatin1Char('\n'))
                    QTest::keyClick(window->Memo2, Qt::Key_Return);
                else if (c == QLatin1Char('\v'))
                    QTest::keyClick(window->Memo2, Qt::Key_Return, Qt::ShiftModifier);
                else
                    window->Memo2->insertPlainText(QString(c));
            }
        }
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        ExpectDigestOf(bytes);
    }

    void decimalLinesAreSignedWords() {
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
        QTest::mouseClick(window->CheckBox1, Qt::LeftButton);
        QCOMPARE(window->Edit1->text(), lower.toUpper());
        QTest::mouseClick(window->CheckBox1, Qt::LeftButton);
        QCOMPARE(window->Edit1->text(), lower);
        QCOMPARE(window->Memo1->toPlainText(), decimal);
    }

    void repeatedPressesKeepFourLines() {
        for (int i = 0; i < 3; ++i) window->Button5->click();
        QCOMPARE(Memo1Lines().size(), 4);
    }

    void calculateClearsTheFileNameAndTheTooltip() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("picked.bin"), "content");
        dialogs->openAnswers = {path};
        window->Button1Click();
        QCOMPARE(window->Label1->text(), QStringLiteral("picked.bin"));
        QCOMPARE(window->toolTip(), path);

        window->Button5Click();
        QCOMPARE(window->Label1->text(), QString());
        QCOMPARE(window->toolTip(), QString());
        ExpectDigestOf("Insert Text here ..");
    }

    void theLastFilesPathShowsAsTooltipOverEveryControl() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("tip.txt"), "tip");
        dialogs->openAnswers = {path};
        window->Button1Click();
        window->Button4->setEnabled(false);  // a disabled control passes the request on too
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window, window->Memo1, window->Memo2->viewport(), window->Edit1, window->Button4,
                 window->Button5, window->CheckBox1, window->Label2}) {
            QHelpEvent request(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(control, &request);
            QTRY_VERIFY2(QToolTip::isVisible(), qPrintable(control->objectName()));
            QCOMPARE(QToolTip::text(), path);
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
        }
        window->Button5Click();  // clears the path: no tooltip any more
        QHelpEvent request(QEvent::ToolTip, QPoint(2, 2), window->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(window->Memo1, &request);
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
    }

    void anExceptionInAHandlerReachesTheErrorBox() {
        auto* application = static_cast<TApplication*>(QCoreApplication::instance());
        application->SetDialogs(dialogs);
        QObject::connect(window->Button2, &QPushButton::clicked, window,
                         [] { throw std::runtime_error("Handler failed"); });
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        application->SetDialogs(nullptr);
        const auto boxes = dialogs->MessageBoxes();
        QVERIFY(!boxes.empty());
        QCOMPARE(boxes.back().text, QStringLiteral("Handler failed."));
        QCOMPARE(boxes.back().flags, MB_ICONERROR);
        // The window still works.
        window->Button5Click();
        ExpectDigestOf("Insert Text here ..");
    }

    // --- the file digest ---

    void selectFileDigestsThePickedFile() {
        QTemporaryDir dir;
        const QByteArray content(100000, 'z');
        const QString path = WriteFile(dir, QStringLiteral("chosen file.txt"), content);
        dialogs->openAnswers = {path};
        window->CheckBox1->setChecked(false);
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(window->Label1->text(), QStringLiteral("chosen file.txt"));
        QCOMPARE(window->toolTip(), path);
        ExpectDigestOf(content);

        // The dialog comes back with the last path; Cancel then changes nothing.
        dialogs->openAnswers = {std::nullopt};
        window->Button1Click();
        QCOMPARE(dialogs->asked.back().text, path);
        QCOMPARE(window->Label1->text(), QStringLiteral("chosen file.txt"));
        QCOMPARE(window->toolTip(), path);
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
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        window->Button5Click();  // a digest on display beforehand
        dialogs->openAnswers = {dir.filePath(name)};
        window->Button1Click();
        QCOMPARE(window->Label1->text(), name);
        ExpectNoDigest();
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].caption, QStringLiteral("Veritab"));
        QCOMPARE(boxes[0].flags, MB_ICONERROR);
        QVERIFY2(boxes[0].text.contains(dir.filePath(name)), qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(reason), qPrintable(boxes[0].text));
    }

    void aDropOfThreeFilesDigestsEachInOrderAndShowsTheLast() {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        const std::vector<QByteArray> paths = {base + "/one", base + "/two\xff\xfe",
                                               base + "/three"};
        for (const QByteArray& path : paths) {
            // A name that is not UTF-8 cannot go through QFile, so write it with the C library.
            FILE* out = std::fopen(path.constData(), "wb");
            QVERIFY(out);
            std::fputs(path.constData(), out);
            std::fclose(out);
        }
        Drop(paths);
        QCOMPARE(servicePaths, paths);
        ExpectDigestOf(paths.back());
        QCOMPARE(window->toolTip(), QFile::decodeName(paths.back()));
        QCOMPARE(window->Label1->text(), QStringLiteral("    "));  // a drop leaves it alone
        QCOMPARE(Memo1Lines().size(), 4);
        QVERIFY(dialogs->MessageBoxes().empty());
        std::remove(paths[1].constData());  // QTemporaryDir cannot remove a name that is not UTF-8
    }

    void pickAThenDropBKeepsAsNameWithBsDigest() {
        QTemporaryDir dir;
        const QString a = WriteFile(dir, QStringLiteral("a.txt"), "AAA");
        const QString b = WriteFile(dir, QStringLiteral("b.txt"), "BBB");
        dialogs->openAnswers = {a};
        window->Button1Click();
        Drop({QFile::encodeName(b)});
        QCOMPARE(window->Label1->text(), QStringLiteral("a.txt"));
        QCOMPARE(window->toolTip(), b);
        ExpectDigestOf("BBB");
    }

    void aFailingFileInADropDoesNotStopTheRest() {
        QTemporaryDir dir;
        const QString good = WriteFile(dir, QStringLiteral("good"), "fine");
        Drop({QFile::encodeName(dir.filePath(QStringLiteral("gone"))), QFile::encodeName(good)});
        QCOMPARE(dialogs->MessageBoxes().size(), size_t{1});
        ExpectDigestOf("fine");
    }

    void aSlowFileShowsProgressAndCancelStopsTheDrop() {
        service = SlowService;
        MakeWindow();
        window->Button5Click();
        bool painted = false;
        QTimer::singleShot(0, window, [&] {
            // While the file is digested the window still paints.
            window->repaint();
            painted = true;
        });
        ProgressCanceller canceller(window);
        Drop({QByteArray("/nowhere/slow.iso"), QByteArray("/nowhere/next.iso")});
        QVERIFY(canceller.shown);
        QVERIFY(canceller.modal);
        QVERIFY2(canceller.label.contains(QStringLiteral("slow.iso")), qPrintable(canceller.label));
        QVERIFY(painted);
        QCOMPARE(servicePaths, std::vector<QByteArray>{QByteArray("/nowhere/slow.iso")});
        QVERIFY(dialogs->MessageBoxes().empty());
        ExpectNoDigest();
        QVERIFY(window->acceptDrops());
    }

    void closingWhileAFileIsDigestedCancelsItThenCloses() {
        service = SlowService;
        MakeWindow();
        QTimer::singleShot(100, window, [this] { window->close(); });
        Drop({QByteArray("/nowhere/slow.iso")});
        QVERIFY(!window->findChild<QProgressDialog*>());
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(dialogs->MessageBoxes().empty());
    }

    void aDropWhileAFileIsDigestedWaitsItsTurn() {
        QTemporaryDir dir;
        const QByteArray later =
            QFile::encodeName(WriteFile(dir, QStringLiteral("later"), "later"));
        service = [](const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                     const FileHashProgress* progress) {
            return QByteArray(path).endsWith("slow.iso")
                       ? SlowService(path, options, record, progress)
                       : MsiGetFileHash(path, options, record, progress);
        };
        MakeWindow();
        QTimer::singleShot(100, window, [&] {
            QCoreApplication::postEvent(window, new DropFilesEvent(MakeDropHandle({later})));
        });
        ProgressCanceller canceller(window);
        Drop({QByteArray("/nowhere/slow.iso")});
        QVERIFY(canceller.shown);
        QTRY_COMPARE(servicePaths.size(), size_t{2});
        QCOMPARE(servicePaths[1], later);
        ExpectDigestOf("later");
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
        QTest::newRow("a leading space differs") << true << QStringLiteral(" {}") << differs;
        QTest::newRow("a trailing space differs") << true << QStringLiteral("{} ") << differs;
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
        reference.replace(QStringLiteral("{lower}"), shown.toLower())
            .replace(QStringLiteral("{upper}"), shown.toUpper())
            .replace(QStringLiteral("{}"), shown);
        dialogs->inputAnswers = {reference};
        QTest::mouseClick(window->Button4, Qt::LeftButton);

        QCOMPARE(dialogs->asked.size(), size_t{2});
        const Asked& input = dialogs->asked[0];
        QCOMPARE(input.kind, QStringLiteral("InputQuery"));
        QCOMPARE(input.caption, QStringLiteral("Veritab"));
        QCOMPARE(input.text, QStringLiteral("Please paste the reference file hash."));
        QCOMPARE(input.initialValue, QString());
        const Asked& box = dialogs->asked[1];
        QCOMPARE(box.text, verdict);
        QCOMPARE(box.caption, QStringLiteral("Veritab"));
        QCOMPARE(box.flags, MB_ICONINFORMATION);
        QCOMPARE(window->Edit1->text(), shown);
    }

    void compareCancelledShowsNothingAndAsksWithAnEmptyBoxEachTime() {
        window->Button5Click();
        dialogs->inputAnswers = {std::nullopt, std::nullopt};
        window->Button4Click();
        window->Button4Click();
        QCOMPARE(dialogs->asked.size(), size_t{2});
        QCOMPARE(dialogs->asked[1].initialValue, QString());
        QVERIFY(dialogs->MessageBoxes().empty());
    }

    void thirtyTwoZerosCannotMatchAfterAFailedFile() {
        dialogs->openAnswers = {QStringLiteral("/nonexistent/file")};
        window->Button1Click();
        QVERIFY(!window->Button4->isEnabled());
        QCOMPARE(window->Edit1->text(), QString());
    }

    // --- About, Exit, the link ---

    void aboutShowsTheCopyrightOnTwoLines() {
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].caption, QStringLiteral("Veritab"));
        QCOMPARE(boxes[0].flags, MB_ICONINFORMATION);
        const QStringList lines = boxes[0].text.split(QStringLiteral("\n\r"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].contains(QStringLiteral("(C) 2026")));
        QVERIFY(!lines[1].isEmpty());
    }

    void exitEndsTheLoopWithCodeZero() {
        QTimer::singleShot(0, window,
                           [this] { QTest::mouseClick(window->Button3, Qt::LeftButton); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void theLinkOpensTheAddressOncePerClickAndTurnsPurple() {
        ScriptedBrowser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        const QUrl address(window->Label2->text());
        QTest::mouseClick(window->Label2, Qt::LeftButton);
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0x88, 0x00, 0x88));
        QTest::mouseClick(window->Label2, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(browser.opened, (QList<QUrl>{address, address}));
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0x88, 0x00, 0x88));
        QVERIFY(window->Label2->font().underline());
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowTest.moc"
