// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window natively on Wayland, under a headless sway (tests/wayland/run_in_sway.sh), with
// Qt's own dialogs. Clicks and drags come from a virtual pointer of the compositor, keys from
// wtype, drops from a second program on Wayland: every input goes through the compositor, as a
// person's does.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>

#include "Desktop.h"
#include "ReferenceMD5.h"
#include "TestHelpers.h"
#include "window/ProgressDialog.h"
#include "window/Unit1.h"

namespace {

QString UpperHex(const QByteArray& bytes) {
    return QString::fromStdString(
               ReferenceMD5Hex(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        .toUpper();
}

// The modal dialog that has the keyboard, if any.
QWidget* ActiveModal() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->isActiveWindow() ? modal : nullptr;
}

// Runs `action` once, from the event loop, as soon as `find` finds a widget. While a box is up
// or a file is digested the window runs a loop of its own, and the tests act from inside it,
// as a person does. A dialog still up five seconds later is rejected, so that a test whose
// input went astray fails (`rescued`) instead of waiting for good.
class WhenShown : public When {
  public:
    WhenShown(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& action)
        : When([find] { return find() != nullptr; },
               [this, find, action] {
                   QWidget* widget = find();
                   action(widget);
                   QTimer::singleShot(5000, widget, [this, widget] {
                       auto* dialog = qobject_cast<QDialog*>(widget);
                       if (dialog == nullptr || !dialog->isVisible()) return;
                       rescued = true;
                       dialog->reject();
                   });
               }) {}
    bool rescued = false;
};

}  // namespace

class WaylandTest : public QObject {
    Q_OBJECT

    QtDialogs dialogs;
    std::unique_ptr<TOstrelveritab> window;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<Pointer> pointer;
    std::vector<QByteArray> servicePaths;  // the paths the file-hash service was asked for
    std::unique_ptr<HeldFile> slowFiles;   // holds each file named slow.iso until let go

    // A corner of the window that no dialog of the compositor's placing covers.
    QPoint WindowCorner() const { return OnScreen(window.get()).bottomLeft() + QPoint(4, -4); }

    void ExpectDigestOf(const QByteArray& bytes) {
        QCOMPARE(window->Edit1->text(), UpperHex(bytes));
        QCOMPARE(window->Memo1->toPlainText().split(QLatin1Char('\n')).size(), 4);
    }

  private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        keyboard = std::make_unique<Keyboard>();
        pointer = std::make_unique<Pointer>();
        QVERIFY2(pointer->Ready(), "the compositor gave no virtual pointer");
    }
    void cleanupTestCase() {
        pointer.reset();
        keyboard.reset();
    }

    void init() {
        servicePaths.clear();
        slowFiles = std::make_unique<HeldFile>(HeldFile::Options{.total = std::uint64_t{1} << 30});
        window = std::make_unique<TOstrelveritab>(
            dialogs, [this, service = slowFiles->Service("slow.iso")](
                         const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                         const FileHashProgress* progress) {
                servicePaths.emplace_back(path);
                return service(path, options, record, progress);
            });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY2(Focus(window.get()), "the compositor did not give the window the keyboard");
    }
    void cleanup() {
        slowFiles->LetGo();
        window.reset();
    }

    // The compositor shows the window at its fixed size, with the pixels that it painted.
    void theWindowShowsAsItPaintsItself() {
        const QRect shown = OnScreen(window.get());
        QCOMPARE(shown.size(), window->size());
        QCOMPARE(shown.height(), 224);
        const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(Screenshot(shown).size(), painted.size());
        // The compositor shows the window's last frame a moment after the window painted it.
        QTRY_VERIFY(Screenshot(shown) == painted);
    }

    // Text typed through the compositor, with a line break and letters beyond ASCII: the
    // digest is of its UTF-8 with CR LF line ends.
    void calculateDigestsTheTextTypedIntoTheBox() {
        QVERIFY(pointer->Click(window->Memo2));
        QVERIFY(Type({QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("a"),
                      QStringLiteral("-m"), QStringLiteral("ctrl")}));
        QVERIFY(Type({QStringLiteral("Grüße"), QStringLiteral("-k"), QStringLiteral("Return"),
                      QStringLiteral("zwei")}));
        QTRY_COMPARE(window->Memo2->toPlainText(), QStringLiteral("Grüße\nzwei"));
        // A moment after the box has gone, the window takes presses again.
        QTRY_VERIFY((pointer->Click(window->Button5), !window->Edit1->text().isEmpty()));
        ExpectDigestOf(QStringLiteral("Grüße\r\nzwei").toUtf8());
    }

    // Enter on the focused Select File opens Qt's dialog as a window of its own; the path is
    // typed into it and Enter takes it.
    void theOpenDialogTakesAPathTypedByKeys() {
        QTemporaryDir dir;
        const QString file = WriteFile(dir, QStringLiteral("picked file.txt"), "picked");
        QVERIFY(window->Button1->hasFocus());
        bool shownByTheCompositor = false;
        WhenShown answer(ActiveModal, [&](QWidget* dialog) {
            shownByTheCompositor = !OnScreen(dialog).isEmpty();
            Type({file, QStringLiteral("-k"), QStringLiteral("Return")});
        });
        QVERIFY(Type({QStringLiteral("-k"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(answer.done && !QApplication::activeModalWidget(), 10000);
        QVERIFY(!answer.rescued);
        QVERIFY(shownByTheCompositor);
        QTRY_COMPARE(window->Label1->text(), QStringLiteral("picked file.txt"));
        ExpectDigestOf("picked");
        QCOMPARE(window->Hint(), file);
    }

    // About by a click; Enter answers the box, and the window takes input again.
    void aboutShowsTheCopyrightUntilEnterAnswersIt() {
        QString text;
        bool shownByTheCompositor = false;
        WhenShown answer(ActiveModal, [&](QWidget* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) text = box->text();
            shownByTheCompositor = !OnScreen(dialog).isEmpty();
            Type({QStringLiteral("-k"), QStringLiteral("Return")});
        });
        QVERIFY(pointer->Click(window->Button2));
        QTRY_VERIFY_WITH_TIMEOUT(answer.done && !QApplication::activeModalWidget(), 10000);
        QVERIFY(!answer.rescued);
        QVERIFY(shownByTheCompositor);
        QVERIFY2(text.startsWith(QStringLiteral("Veritab, copyright (C) ")) &&
                     text.count(QLatin1Char('\n')) == 1,
                 qPrintable(text));
        // A moment after the box has gone, the window takes presses again.
        QTRY_VERIFY((pointer->Click(window->Button5), !window->Edit1->text().isEmpty()));
    }

    // Three files dragged from another program on Wayland: the source is told the drop was
    // taken, and each file is digested in the order dragged.
    void aDropFromAnotherProgramDigestsEachFileInOrder() {
        QTemporaryDir dir;
        const QStringList files = {WriteFile(dir, QStringLiteral("first"), "1"),
                                   WriteFile(dir, QStringLiteral("second"), "2"),
                                   WriteFile(dir, QStringLiteral("third"), "3")};
        DragSource source(files);
        const QPoint grip = source.Grip();
        QVERIFY2(!grip.isNull(), "the drag source did not show");
        QVERIFY(pointer->Drag(source, WindowCorner()));
        QCOMPARE(source.ExitCode(), 0);
        QTRY_COMPARE(servicePaths.size(), std::size_t{3});
        for (int i = 0; i < 3; ++i) QCOMPARE(servicePaths[i], QFile::encodeName(files[i]));
        QTRY_COMPARE(window->Hint(), files[2]);
        ExpectDigestOf("3");
    }

    // The progress dialog of a long digest stops it by each way a person has: a click on
    // Cancel, Esc, and the close of the compositor's frame. The rest of the drop is skipped.
    void theProgressDialogCancels_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a click on Cancel") << QStringLiteral("click");
        QTest::newRow("Esc") << QStringLiteral("escape");
        QTest::newRow("the compositor closing it") << QStringLiteral("close");
    }
    void theProgressDialogCancels() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString slow = WriteFile(dir, QStringLiteral("slow.iso"), "");
        DragSource source({slow, WriteFile(dir, QStringLiteral("next"), "next")});
        const QPoint grip = source.Grip();
        QVERIFY(!grip.isNull());
        bool shownByTheCompositor = false, cancelled = false;
        WhenShown progress([this] { return ShownProgress(window.get()); },
                           [&](QWidget* dialog) {
                               shownByTheCompositor = !OnScreen(dialog).isEmpty();
                               if (how == QStringLiteral("click"))
                                   cancelled = pointer->Click(dialog->findChild<QPushButton*>());
                               if (how == QStringLiteral("escape"))
                                   cancelled = Focus(dialog) && Type({QStringLiteral("-k"),
                                                                      QStringLiteral("Escape")});
                               if (how == QStringLiteral("close")) cancelled = Close(dialog);
                           });
        QVERIFY(pointer->Drag(source, WindowCorner()));
        QTRY_VERIFY_WITH_TIMEOUT(progress.done && !window->Busy(), 10000);
        QVERIFY(!progress.rescued);
        QVERIFY(shownByTheCompositor);
        QVERIFY(cancelled);
        QCOMPARE(source.ExitCode(), 0);
        QVERIFY(!ShownProgress(window.get()));
        QCOMPARE(servicePaths, std::vector<QByteArray>{QFile::encodeName(slow)});
        QCOMPARE(window->Edit1->text(), QString());
        QVERIFY(window->isVisible());
    }

    // A file dragged onto the progress dialog, wherever the compositor placed it, is taken
    // and digested once the current drop is done.
    void aFileDraggedOntoTheProgressDialogWaitsItsTurn() {
        QTemporaryDir dir;
        const QString slow = WriteFile(dir, QStringLiteral("slow.iso"), "");
        const QString second = WriteFile(dir, QStringLiteral("second"), "2");
        const QString later = WriteFile(dir, QStringLiteral("later"), "later");
        DragSource first({slow, second});
        const QPoint grip = first.Grip();
        QVERIFY(!grip.isNull());
        int laterCode = -1;
        WhenShown progress([this] { return ShownProgress(window.get()); },
                           [&](QWidget* dialog) {
                               const QRect shown = OnScreen(dialog);
                               DragSource source({later});
                               const QPoint laterGrip = source.Grip();
                               if (!shown.isEmpty() && !laterGrip.isNull() &&
                                   pointer->Drag(source, shown.center()))
                                   laterCode = source.ExitCode();
                               slowFiles->LetGo();  // the slow file ends once the drag is over
                           });
        QVERIFY(pointer->Drag(first, WindowCorner()));
        QTRY_COMPARE_WITH_TIMEOUT(servicePaths.size(), std::size_t{3}, 15000);
        QCOMPARE(first.ExitCode(), 0);
        QCOMPARE(laterCode, 0);  // the window took the drop
        QCOMPARE(servicePaths,
                 (std::vector<QByteArray>{QFile::encodeName(slow), QFile::encodeName(second),
                                          QFile::encodeName(later)}));
        QTRY_COMPARE(window->Hint(), later);
        ExpectDigestOf("later");
    }

    // The program itself, started as a user starts it: Qt picks Wayland by itself in a
    // Wayland session (there is no X server here), and Exit ends it with code 0.
    void theProgramRunsNativelyAndExitEndsIt() {
        const QSize size = window->size();  // 303 by 224, wider where CAPS needs room
        const QRect ours = OnScreen(window.get());
        window.reset();  // the program's window would show right over it
        QTRY_VERIFY(!ShowsAWindow(ours));
        QProcess program;
        QProcessEnvironment environment = HelperEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(Helper(QStringLiteral("veritab")), {});
        QVERIFY(program.waitForStarted());
        const QRect shown = OnScreen(program.processId(), QStringLiteral("Veritab"));
        QCOMPARE(shown.size(), size);
        QVERIFY(Focus(program.processId(), QStringLiteral("Veritab")));  // as a new window has
        QTRY_VERIFY(ShowsAWindow(shown));  // a hand reaches for it once it sees it
        QVERIFY(pointer->Click(shown.topLeft() + QPoint(253, 148)));  // Exit
        QTRY_VERIFY(OnScreen(program.processId(), QStringLiteral("Veritab"), QSize(), 0).isEmpty());
        // Its window gone, the program must end too (Qt 6.4's Wayland plugin could hang there).
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 10000);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_MAIN(WaylandTest)
#include "WaylandTest.moc"
