// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// File digests through the window: Select File and drops, errors, the progress dialog and
// Cancel, closing during a digest, drops that wait their turn, and real drags from another
// program.
#include <unistd.h>

#include <QAccessible>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "Application.h"
#include "Dialogs.h"
#include "FuseMount.h"
#include "ProgressDialog.h"
#include "WindowFixture.h"

class WindowFileTest : public WindowFixture {
    Q_OBJECT
  private slots:
    void selectFileDigestsThePickedFile() {
        QTemporaryDir dir;
        const QByteArray content(100000, 'z');
        const QString path = WriteFile(dir, QStringLiteral("chosen file.txt"), content);
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        window->CheckBox1->setChecked(false);
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(window->Label1->text(), QStringLiteral("chosen file.txt"));
        QCOMPARE(window->Hint(), path);
        ExpectDigestOf(content);

        // The dialog comes back with the last path; Cancel then changes nothing.
        dialogs->openAnswers = {std::nullopt};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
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
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        QTest::mouseClick(window->Button5, Qt::LeftButton);  // a digest on display beforehand
        dialogs->openAnswers = {QUrl::fromLocalFile(dir.filePath(name))};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(window->Label1->text(), name);
        ExpectNoDigest();
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].caption, QStringLiteral("Veritab"));
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        QVERIFY2(boxes[0].text.contains(dir.filePath(name)), qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(reason), qPrintable(boxes[0].text));
    }

    void aDropOfThreeFilesDigestsEachInOrderAndShowsTheLast() {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        const std::vector<QByteArray> paths = {base + "/one", base + "/two\xff\xfe",
                                               base + "/three"};
        for (const QByteArray& path : paths) WriteFileAtBytes(path, path);
        Drop(paths);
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
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        Drop({QFile::encodeName(b)});
        QCOMPARE(window->Label1->text(), QStringLiteral("a.txt"));
        QCOMPARE(window->Hint(), b);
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
        service = HeldFile().Service();
        MakeWindow();
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        bool painted = false;
        QTimer::singleShot(0, window, [&] {
            // While the file is digested the window still paints.
            window->repaint();
            painted = true;
        });
        WhenProgressShows progress(window, ClickCancel);
        Drop({QByteArray("/nowhere/slow.iso"), QByteArray("/nowhere/next.iso")});
        QVERIFY(progress.shown());
        QVERIFY2(progress.label.contains(QStringLiteral("\"slow.iso\"")) &&
                     progress.label.contains(QStringLiteral("of 1048576.0 MiB")),
                 qPrintable(progress.label));
        QVERIFY(painted);
        QCOMPARE(servicePaths, std::vector<QByteArray>{QByteArray("/nowhere/slow.iso")});
        QVERIFY(dialogs->MessageBoxes().empty());
        ExpectNoDigest();
        QVERIFY(!ShownProgress(window));
        QVERIFY(window->acceptDrops());
    }

    // On slow storage the first block may take long: the size shows from the start.
    void theProgressShowsTheSizeBeforeTheFirstBlockArrives() {
        service = HeldFile(HeldFile::Options{.total = std::uint64_t{3} << 20}).Service();
        MakeWindow();
        WhenProgressShows progress(window, ClickCancel);
        Drop({QByteArray("/nowhere/slow.iso")});
        QVERIFY2(progress.label.contains(QStringLiteral("0.0 MiB of 3.0 MiB")),
                 qPrintable(progress.label));
    }

    // The dialog shows half a second after the digest began: the speed counts the bytes done
    // in that time too, so it is never more than the bytes over half a second.
    void theProgressSpeedCountsFromTheStartOfTheDigest() {
        constexpr std::uint64_t kDone = std::uint64_t{64} << 20;
        service = HeldFile(HeldFile::Options{.total = 2 * kDone, .done = kDone}).Service();
        MakeWindow();
        QString label;
        std::unique_ptr<When> updated;
        QStringList seen;
        WhenProgressShows progress(window, [&](TProgressDialog* dialog) {
            // Two updates after the dialog showed, then Cancel.
            seen << dialog->LabelText();
            updated = std::make_unique<When>(
                [&seen, dialog] {
                    if (dialog->LabelText() != seen.back()) seen << dialog->LabelText();
                    return seen.size() > 2;
                },
                [&label, dialog] {
                    label = dialog->LabelText();
                    ClickCancel(dialog);
                });
        });
        Drop({QByteArray("/nowhere/slow.iso")});
        const QRegularExpressionMatch speed =
            QRegularExpression(QStringLiteral("([0-9.]+) MiB/s")).match(label);
        QVERIFY2(speed.hasMatch(), qPrintable(label));
        QVERIFY2(speed.captured(1).toDouble() > 0, qPrintable(label));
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
        const HeldFile held(HeldFile::Options{.stubborn = true});
        service = held.Service();
        MakeWindow();
        QString labelWhileCancelling;
        bool stillUp = false;
        bool clicksReachedTheWindow = false;
        std::unique_ptr<When> cancelling;
        WhenProgressShows progress(window, [&](TProgressDialog* dialog) {
            if (how == QStringLiteral("button")) ClickCancel(dialog);
            if (how == QStringLiteral("escape")) QTest::keyClick(dialog, Qt::Key_Escape);
            if (how == QStringLiteral("close")) RequestClose(dialog);
            const auto saysCancelling = [dialog] {
                return dialog->LabelText().startsWith(QStringLiteral("Cancelling"));
            };
            cancelling = std::make_unique<When>(saysCancelling, [&, dialog] {
                stillUp = ShownProgress(window) == dialog && !held.Returned();
                labelWhileCancelling = dialog->LabelText();
                // Calculate, CAPS and Exit by mouse, and Enter on a focused button: none runs.
                QTest::mouseClick(window->Button5, Qt::LeftButton);
                QTest::mouseClick(window->CheckBox1, Qt::LeftButton);
                QTest::mouseClick(window->Button3, Qt::LeftButton);
                QTest::keyClick(window->Button5, Qt::Key_Return);
                clicksReachedTheWindow =
                    !window->Edit1->text().isEmpty() || !window->CheckBox1->isChecked();
                held.LetGo();  // the read returns, late
            });
        });
        Drop({QByteArray("/nowhere/slow.iso"), QByteArray("/nowhere/next.iso")});
        QVERIFY(progress.shown());
        QVERIFY(held.Returned());
        QVERIFY(stillUp);
        QVERIFY2(labelWhileCancelling.startsWith(QStringLiteral("Cancelling")),
                 qPrintable(labelWhileCancelling));
        QVERIFY(!clicksReachedTheWindow);
        QVERIFY(window->isVisible());
        // Cancelled: no digest, though the service came back with one; the drop stopped.
        ExpectNoDigest();
        QVERIFY(window->CheckBox1->isChecked());
        QCOMPARE(servicePaths, std::vector<QByteArray>{QByteArray("/nowhere/slow.iso")});
        QVERIFY(dialogs->MessageBoxes().empty());
        QVERIFY(!ShownProgress(window));
        // And the window works again, once the moment after the dialog has passed.
        QTRY_VERIFY(
            (QTest::mouseClick(window->Button5, Qt::LeftButton), !window->Edit1->text().isEmpty()));
        ExpectDigestOf("Insert Text here ..");
    }

    // A desktop may let the user minimise the progress dialog (GNOME's Wayland draws the
    // button whatever the dialog asks). The window then looks ready yet takes nothing: a press
    // on it or its activation brings the dialog back, and Esc on it cancels the digest.
    void aMinimisedProgressDialogComesBack_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a press on the window") << QStringLiteral("press");
        QTest::newRow("the window activated") << QStringLiteral("activate");
    }
    void aMinimisedProgressDialogComesBack() {
        QFETCH(QString, how);
        service = HeldFile().Service();
        MakeWindow();
        bool cameBack = false;
        QString labelAfterEsc;
        std::unique_ptr<When> back;
        WhenProgressShows progress(window, [&](TProgressDialog* dialog) {
            dialog->showMinimized();
            QVERIFY(dialog->isMinimized());
            if (how == QStringLiteral("press")) {
                QTest::mouseClick(window->Button5, Qt::LeftButton);
            } else {
                window->activateWindow();
            }
            back = std::make_unique<When>([dialog] { return !dialog->isMinimized(); },
                                          [&, dialog] {
                                              cameBack = dialog->isVisible();
                                              QTest::keyClick(window->Button5, Qt::Key_Escape);
                                              labelAfterEsc = dialog->LabelText();
                                          });
        });
        QTimer::singleShot(20000, window, [this] {  // never hang
            if (TProgressDialog* dialog = ShownProgress(window)) ClickCancel(dialog);
        });
        Drop({QByteArray("/nowhere/slow.iso")});
        QVERIFY(progress.shown());
        QVERIFY(cameBack);
        QVERIFY2(labelAfterEsc.startsWith(QStringLiteral("Cancelling")), qPrintable(labelAfterEsc));
        ExpectNoDigest();  // the press reached no control
    }

    // A desktop that centres the progress dialog over the window (KDE's, GNOME's) puts its Cancel
    // on Exit. A click meant for Cancel that comes just as the digest ends, the dialog gone,
    // must not reach Exit: the program stays, with the digest.
    void aLateClickOnCancelsPlaceDoesNotReachTheControlBeneath() {
        const HeldFile held;
        service = held.Service();
        MakeWindow();
        QSignalSpy exits(window->Button3, &QPushButton::clicked);
        const QPoint exitAt = window->Button3->mapToGlobal(window->Button3->rect().center());
        TProgressDialog* shown = nullptr;
        WhenProgressShows progress(window, [&](TProgressDialog* dialog) {
            shown = dialog;
            const auto* cancel = dialog->findChild<QPushButton*>();
            dialog->move(dialog->pos() + exitAt - cancel->mapToGlobal(cancel->rect().center()));
            held.LetGo();
        });
        // The press, as soon as the dialog has gone: through the X server where there is one.
        PressWatcher pressesOnExit(window->Button3);
        When late([&] { return shown != nullptr && ShownProgress(window) == nullptr; },
                  [&] {
                      if (RealDrag::Unavailable().isEmpty())
                          QProcess::execute(
                              QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(exitAt.x()),
                               QString::number(exitAt.y()), QStringLiteral("click"),
                               QStringLiteral("1")});
                      else
                          QTest::mouseClick(window->Button3, Qt::LeftButton);
                  });
        Drop({QByteArray("/nowhere/large.iso")});
        QVERIFY(progress.shown());
        QTRY_VERIFY(pressesOnExit.count > 0);
        QCOMPARE(exits.count(), 0);
        QVERIFY(window->isVisible());
        QCOMPARE(window->Edit1->text().left(8), QStringLiteral("78563412"));  // the held digest
        // A moment later Exit takes presses again.
        QTRY_VERIFY((QTest::mouseClick(window->Button3, Qt::LeftButton), exits.count() > 0));
    }

    // A close request from the window manager, at any moment of a digest, cancels it and
    // ends the program once the reading has stopped; the rest of the drop is skipped.
    void aCloseRequestDuringADigestEndsTheProgram_data() {
        QTest::addColumn<QString>("moment");
        QTest::newRow("before the progress dialog shows") << QStringLiteral("before");
        QTest::newRow("with the progress dialog up") << QStringLiteral("progress");
        QTest::newRow("after Cancel, while the read goes on") << QStringLiteral("cancelled");
    }
    void aCloseRequestDuringADigestEndsTheProgram() {
        QFETCH(QString, moment);
        const HeldFile held(HeldFile::Options{.stubborn = true});
        service = held.Service();
        MakeWindow();
        HideWatcher hidden(window, [&held] { return held.Returned(); });
        // The read returns once the digest is cancelled: late, yet well within the time that a
        // close waits for it (HandlerTurns::kAbandonAfterMs), so the close waits for it.
        When returnsLate([&held] { return held.SawCancel(); }, [&held] { held.LetGo(); });
        const auto close = [this] { RequestClose(window); };
        std::unique_ptr<When> closes;
        if (moment == QStringLiteral("before")) {
            closes = std::make_unique<When>([this] { return window->Busy(); }, close);
        } else if (moment == QStringLiteral("progress")) {
            closes =
                std::make_unique<When>([this] { return ShownProgress(window) != nullptr; }, close);
        } else {
            closes = std::make_unique<When>(
                [this] {
                    TProgressDialog* dialog = ShownProgress(window);
                    if (dialog == nullptr) return false;
                    ClickCancel(dialog);
                    return dialog->LabelText().startsWith(QStringLiteral("Cancelling"));
                },
                close);
        }
        Drop({QByteArray("/nowhere/slow.iso"), QByteArray("/nowhere/next.iso")});
        QVERIFY(held.Returned());
        // Closed, which ends the program as the last window, and only after the read stopped.
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(hidden.count, 1);
        QVERIFY(!hidden.beforeTheReadStopped);
        QCOMPARE(servicePaths, std::vector<QByteArray>{QByteArray("/nowhere/slow.iso")});
        QVERIFY(dialogs->MessageBoxes().empty());
    }

    // A screen reader can press a button past the input block; while a file is digested the
    // press is dropped rather than run inside the digest.
    void aButtonPressedByAScreenReaderDuringADigestDoesNothing() {
        service = HeldFile().Service();
        MakeWindow();
        std::unique_ptr<When> pressed;
        dialogs->openAnswers = {QUrl::fromLocalFile(QStringLiteral("/nowhere/picked.iso"))};
        WhenProgressShows progress(window, [this, &pressed](TProgressDialog* dialog) {
            QAccessibleInterface* calculate =
                QAccessible::queryAccessibleInterface(window->Button5);
            // The press lands a moment later, as the button shows itself pressed; once it is up
            // again, the press has come through.
            calculate->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            pressed = std::make_unique<When>([this] { return !window->Button5->isDown(); },
                                             [dialog] { ClickCancel(dialog); });
        });
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QVERIFY(progress.shown());
        QCOMPARE(window->Label1->text(), QStringLiteral("picked.iso"));  // Calculate clears it
        ExpectNoDigest();
    }

    // The files of a drop that cannot be digested are reported at its end, in one box: one
    // answer however many failed. Each file's result still shows as it comes, so the display
    // ends with the last file's.
    void aDropsFailuresComeInOneBoxAtItsEnd_data() {
        QTest::addColumn<QStringList>("names");   // "-" names a file that is not there
        QTest::addColumn<QStringList>("listed");  // what the box's text names
        QTest::addColumn<bool>("details");        // whether the rest is in the details
        QTest::newRow("one failure among good files names that file")
            << QStringList{QStringLiteral("a"), QStringLiteral("-gone"), QStringLiteral("b")}
            << QStringList{QStringLiteral("Cannot digest the file \"{}/gone\": No such file")}
            << false;
        QTest::newRow("several failures are listed together")
            << QStringList{QStringLiteral("-x"), QStringLiteral("a"), QStringLiteral("-y")}
            << QStringList{QStringLiteral("Cannot digest 2 of the 3 files:"),
                           QStringLiteral("\"{}/x\": No such file"),
                           QStringLiteral("\"{}/y\": No such file")}
            << false;
        QStringList many;
        for (int i = 0; i < 8; ++i) many << QStringLiteral("-missing%1").arg(i);
        QTest::newRow("more failures than the box lists")
            << many
            << QStringList{QStringLiteral("Cannot digest 8 of the 8 files:"),
                           QStringLiteral("{}/missing4\": No such file"),
                           QStringLiteral("and 3 more, listed in the details.")}
            << true;
    }
    void aDropsFailuresComeInOneBoxAtItsEnd() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, listed);
        QFETCH(bool, details);
        QTemporaryDir dir;
        std::vector<QByteArray> paths;
        for (const QString& name : names) {
            const bool missing = name.startsWith(QLatin1Char('-'));
            const QString file = missing ? name.mid(1) : name;
            if (!missing) WriteFile(dir, file, file.toUtf8());
            paths.push_back(QFile::encodeName(dir.filePath(file)));
        }
        Drop(paths);
        QCOMPARE(servicePaths, paths);
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        for (QString line : listed) {
            line.replace(QStringLiteral("{}"), dir.path());
            QVERIFY2(boxes[0].text.contains(line), qPrintable(boxes[0].text));
        }
        QCOMPARE(!boxes[0].details.isEmpty(), details);
        if (details)
            for (const QByteArray& path : paths)
                QVERIFY2(boxes[0].details.contains(QFile::decodeName(path)),
                         qPrintable(boxes[0].details));
        if (names.back().startsWith(QLatin1Char('-')))
            ExpectNoDigest();
        else
            ExpectDigestOf(names.back().toUtf8());
    }

    // A dropped entry that names a local file by a name no file can have (an escaped "/" or NUL)
    // is a failure of the drop, named in its box; the drop's other files are digested.
    void aDroppedNameThatNoFileCanHaveIsReported() {
        QTemporaryDir dir;
        const QByteArray good = QFile::encodeName(WriteFile(dir, QStringLiteral("good"), "good"));
        DroppedFiles drop(std::vector<QByteArray>{good});
        drop.unusable = {"file:///tmp/a%2f..%2f..%2fetc%2fpasswd"};
        DropFilesEvent event(std::move(drop));
        QCoreApplication::sendEvent(window, &event);
        QCOMPARE(servicePaths, std::vector<QByteArray>{good});
        ExpectDigestOf("good");
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QVERIFY2(boxes[0].text.contains(QStringLiteral("file:///tmp/a%2f..%2f..%2fetc%2fpasswd")) &&
                     boxes[0].text.contains(QStringLiteral("escaped \"/\"")),
                 qPrintable(boxes[0].text));
    }

    // A close while the drop's box is up ends the program once the box is answered.
    void aCloseWhileTheDropsBoxIsUpEndsTheProgram() {
        QTemporaryDir dir;
        const QByteArray good = QFile::encodeName(WriteFile(dir, QStringLiteral("good"), "good"));
        const QByteArray gone = QFile::encodeName(dir.filePath(QStringLiteral("gone")));
        dialogs->whileBoxShows = [this] { window->close(); };
        Drop({gone, good, good});
        QCOMPARE(servicePaths, (std::vector<QByteArray>{gone, good, good}));
        QCOMPARE(dialogs->MessageBoxes().size(), size_t{1});
        QTRY_VERIFY(!window->isVisible());
    }

    // A close that comes after a handler has ended, before the drop that waited for it is taken
    // up, ends that drop too: nothing is digested once the window has closed.
    void aCloseBeforeAWaitingDropIsTakenUpEndsIt() {
        QTemporaryDir dir;
        const QByteArray waiting =
            QFile::encodeName(WriteFile(dir, QStringLiteral("waiting"), "waiting"));
        const QByteArray gone = QFile::encodeName(dir.filePath(QStringLiteral("gone")));
        dialogs->whileBoxShows = [&] {
            // While the error box of the first drop is up: a second drop, which waits its turn,
            // and then a close, which arrives once the first drop's handler has ended. The close
            // is posted as the platform delivers it, so that it surely comes first: a window
            // manager's message through the X server may come at any time.
            DropFilesEvent drop(std::vector<QByteArray>{waiting});
            QCoreApplication::sendEvent(window, &drop);
            QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent);
        };
        Drop({gone});
        QTRY_VERIFY(!window->isVisible());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(servicePaths, std::vector<QByteArray>{gone});
        QCOMPARE(dialogs->MessageBoxes().size(), size_t{1});
    }

    // A file on a file system whose server hangs: its read never returns. Closing the window
    // cancels the digest and, when the read still has not returned a moment later, closes the
    // window without it; the rest of the drop is skipped. The read ends with the program (here,
    // when the file system ends).
    void aCloseDuringAReadThatNeverReturnsClosesTheWindow() {
        FuseMount fuse;
        if (!fuse.Mounted()) QSKIP(fuse.Why().c_str());
        auto returned = std::make_shared<std::atomic<bool>>(false);
        service = [returned](const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                             const FileHashProgress* progress) {
            const std::error_code result = MsiGetFileHash(path, options, record, progress);
            returned->store(true);
            return result;
        };
        MakeWindow();
        WhenProgressShows progress(window, [this](TProgressDialog*) { RequestClose(window); });
        QTimer::singleShot(20000, window, [&fuse] { fuse.End(); });  // never hang
        const QByteArray blocking = QByteArray::fromStdString(fuse.Path("blocking"));
        Drop({blocking, QByteArray("/nowhere/next")});
        QVERIFY(progress.shown());
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!returned->load());  // the window did not wait for the read
        QCOMPARE(servicePaths, std::vector<QByteArray>{blocking});
        QVERIFY(dialogs->MessageBoxes().empty());
        fuse.End();
        QTRY_VERIFY(returned->load());
    }

    // A file system that fails a read and then answers no look-up: the window looks at nothing
    // more of the file on its own thread, so its box shows and a close ends it while the
    // look-ups still hang.
    void aFileSystemThatHangsAfterAFailedReadDoesNotHoldTheWindow() {
        FuseMount fuse;
        if (!fuse.Mounted()) QSKIP(fuse.Why().c_str());
        // Should the window wait on the file system after all, it is let go after a while, so
        // that the test fails rather than hangs.
        std::mutex mutex;
        std::condition_variable over;
        bool done = false, released = false;
        std::thread release([&] {
            std::unique_lock lock(mutex);
            if (!over.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
                released = true;
                fuse.End();
            }
        });
        bool boxShowedWhileItHung = false;
        dialogs->whileBoxShows = [&] {
            const std::lock_guard lock(mutex);
            boxShowedWhileItHung = !released;
            RequestClose(window);
        };
        const QByteArray lost = QByteArray::fromStdString(fuse.Path("lost\xEF\xBF\xBD"));
        Drop({lost});
        QTRY_VERIFY(!window->isVisible());
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        over.notify_one();
        release.join();
        QVERIFY(boxShowedWhileItHung);
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QVERIFY2(boxes[0].text.contains(QStringLiteral("Input/output error")) &&
                     !boxes[0].text.contains(QStringLiteral("another file manager")),
                 qPrintable(boxes[0].text));
    }

    // A real drag of many folders, with the program's own boxes: one box for the whole drop,
    // even when a close is asked for while it is up (Qt sets aside a close of a window that a
    // box blocks, so an answer per folder would hold the user there).
    void aRealDropOfManyFoldersNeedsOneAnswer() {
        if (const QString why = RealDrag::Unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir dir;
        QStringList folders;
        for (int i = 0; i < 30; ++i) {
            const QString name = QStringLiteral("folder%1").arg(i);
            QDir(dir.path()).mkdir(name);
            folders << dir.filePath(name);
        }
        QtDialogs realDialogs;
        TOstrelveritab boxed(realDialogs);
        boxed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxed));
        BoxWatcher boxes([&](QDialog* box) {
            if (boxes.count == 1) RequestClose(&boxed);
            QTimer::singleShot(0, box, &QDialog::accept);
        });
        RealDrag drag(folders, [&] { return boxed.mapToGlobal(QPoint(150, 60)); });
        QTRY_VERIFY_WITH_TIMEOUT(drag.Finished(), 20000);
        QCOMPARE(drag.SourceCode(), 0);
        QTRY_VERIFY(boxes.count > 0);
        QTRY_VERIFY(!boxed.Busy());  // the drop's handler has ended: every box it had came
        QCOMPARE(boxes.count, 1);
        QVERIFY2(boxes.lastText.contains(QStringLiteral("Cannot digest 30 of the 30 files")),
                 qPrintable(boxes.lastText));
    }

    // Out of threads (the user's process limit reached) a file cannot be digested: like any file
    // that fails, the drop's box names it and says why, and the rest of the drop goes on.
    void aFileThatGetsNoThreadFailsAloneAndTheDropGoesOn() {
        QTemporaryDir dir;
        std::vector<QByteArray> paths;
        for (const char* name : {"one", "two", "three"})
            paths.push_back(QFile::encodeName(WriteFile(dir, QString::fromLatin1(name), name)));
        {
            const NoNewThreads limit;
            if (!limit.Holds()) QSKIP("threads can still be started here");
            Drop(paths);
        }
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        for (const QByteArray& path : paths)
            QVERIFY2(
                boxes[0].text.contains(QStringLiteral("\"%1\": Resource temporarily unavailable")
                                           .arg(QFile::decodeName(path))),
                qPrintable(boxes[0].text));
        ExpectNoDigest();
        // With threads again, files are digested as before.
        Drop({paths[0]});
        ExpectDigestOf("one");
    }

    // Some programs pass on a name that is not valid UTF-8 with U+FFFD in place of the bytes
    // (GTK's file chooser, some file managers); no file has that name, and the box says why and
    // what to do instead. A name that really holds U+FFFD is digested like any other.
    void aNameThatLostItsBytesIsExplained_data() {
        QTest::addColumn<bool>("picked");  // through Select File, or dropped
        QTest::addColumn<bool>("realName");
        QTest::newRow("dropped, a name the file manager changed") << false << false;
        QTest::newRow("dropped, a name that holds U+FFFD") << false << true;
        QTest::newRow("picked, a name the dialog changed") << true << false;
        QTest::newRow("picked, a name that holds U+FFFD") << true << true;
    }
    void aNameThatLostItsBytesIsExplained() {
        QFETCH(bool, picked);
        QFETCH(bool, realName);
        QTemporaryDir dir;
        const QByteArray onDisk = QFile::encodeName(dir.path()) + "/caf\xff.bin";
        WriteFileAtBytes(onDisk, "latin-1");
        const auto removeOnDisk = qScopeGuard([&] { std::remove(onDisk.constData()); });
        const QString sent = dir.filePath(QStringLiteral("caf\uFFFD.bin"));
        if (realName) WriteFile(dir, QStringLiteral("caf\uFFFD.bin"), "replacement");
        QTest::mouseClick(window->Button5, Qt::LeftButton);  // a digest on display beforehand
        if (picked) {
            dialogs->openAnswers = {QUrl::fromLocalFile(sent)};
            QTest::mouseClick(window->Button1, Qt::LeftButton);
        } else {
            Drop({sent.toUtf8()});
        }
        // Both roads go through the service: the window itself never looks at the file system,
        // which may hang.
        QCOMPARE(servicePaths, std::vector<QByteArray>{sent.toUtf8()});
        if (realName) {
            ExpectDigestOf("replacement");
            return;
        }
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        for (const QString& part : {sent, QStringLiteral("No such file or directory"),
                                    QStringLiteral("another file manager")})
            QVERIFY2(boxes[0].text.contains(part), qPrintable(boxes[0].text));
        ExpectNoDigest();
    }

    void aDropWhileAFileIsDigestedWaitsItsTurn() {
        QTemporaryDir dir;
        const QByteArray later =
            QFile::encodeName(WriteFile(dir, QStringLiteral("later"), "later"));
        service = HeldFile().Service("slow.iso");
        MakeWindow();
        // Dropped while the first file is digested.
        When busy([this] { return window->Busy(); },
                  [&] {
                      QCoreApplication::postEvent(
                          window, new DropFilesEvent(std::vector<QByteArray>{later}));
                  });
        WhenProgressShows progress(window, ClickCancel);
        Drop({QByteArray("/nowhere/slow.iso")});
        QVERIFY(progress.shown());
        QTRY_COMPARE(servicePaths.size(), size_t{2});
        QCOMPARE(servicePaths[1], later);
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
        if (const QString why = RealDrag::Unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir dir;
        const QByteArray second = QFile::encodeName(WriteFile(dir, QStringLiteral("second"), "2"));
        const QString later = WriteFile(dir, QStringLiteral("later"), "later");
        const HeldFile held;
        service = held.Service("slow.iso");
        MakeWindow();
        const auto releaseTheFirstFile = [&held] { held.LetGo(); };

        std::unique_ptr<RealDrag> drag;
        WhenProgressShows progress(window, [&](TProgressDialog*) {
            // The middle of the progress dialog, or a corner of the window that it leaves free.
            drag = std::make_unique<RealDrag>(QStringList{later}, [&] {
                const QWidget* dialog = ShownProgress(window);
                return ontoTheProgress && dialog != nullptr
                           ? dialog->mapToGlobal(dialog->rect().center())
                           : window->mapToGlobal(QPoint(4, window->height() - 4));
            });
        });
        // The first file ends once the drag is over, or after a while if it never ends.
        QTimer ends;
        connect(&ends, &QTimer::timeout, window, [&] {
            if (drag && drag->Finished()) releaseTheFirstFile();
        });
        ends.start(20);
        QTimer::singleShot(20000, window, releaseTheFirstFile);  // never hang
        Drop({QByteArray("/nowhere/slow.iso"), second});
        QVERIFY(progress.shown());
        QVERIFY(drag && drag->Finished());
        QCOMPARE(drag->SourceCode(), 0);  // the window took the drop
        QTRY_COMPARE(servicePaths.size(), size_t{3});
        QCOMPARE(servicePaths,
                 (std::vector<QByteArray>{"/nowhere/slow.iso", second, QFile::encodeName(later)}));
        ExpectDigestOf("later");
        QCOMPARE(window->Hint(), later);
    }

    // Addresses of local files as file managers send them: with this machine's name as host,
    // and with an escaped "/", which names no file: the drop reports it, naming it.
    void aRealDragOfFileAddresses_data() {
        QTest::addColumn<QString>("address");  // {} is the folder of the test's files
        QTest::addColumn<bool>("digested");
        QTest::newRow("this machine's name as host")
            << QStringLiteral("file://%1{}/sent").arg(QSysInfo::machineHostName()) << true;
        QTest::newRow("no authority") << QStringLiteral("file:{}/sent") << true;
        QTest::newRow("an escaped slash") << QStringLiteral("file://{}/x%2F..%2Fsent") << false;
    }
    void aRealDragOfFileAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, digested);
        if (const QString why = RealDrag::Unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir dir;
        WriteFile(dir, QStringLiteral("sent"), "sent");
        address.replace(QStringLiteral("{}"), dir.path());
        RealDrag drag({address}, [this] { return window->mapToGlobal(QPoint(150, 60)); });
        QTRY_VERIFY_WITH_TIMEOUT(drag.Finished(), 20000);
        QCOMPARE(drag.SourceCode(), 0);  // taken
        if (digested) {
            QTRY_COMPARE(window->Edit1->text(), ExpectedHex("sent"));
            QVERIFY(dialogs->MessageBoxes().empty());
            return;
        }
        QTRY_COMPARE(dialogs->MessageBoxes().size(), size_t{1});
        QVERIFY(servicePaths.empty());
        QVERIFY2(dialogs->MessageBoxes()[0].text.contains(address),
                 qPrintable(dialogs->MessageBoxes()[0].text));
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
        QtDialogs realDialogs;
        TOstrelveritab boxed(realDialogs);
        boxed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxed));
        auto press = [](QWidget* control, const QString& action) {
            QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(action);
        };
        QString digestBehindTheBox;
        std::unique_ptr<When> pressesCameThrough;
        BoxWatcher boxes([&](QDialog* box) {
            if (boxes.count > 1) {  // a box that should not be: answered at once
                QTimer::singleShot(0, box, &QDialog::accept);
                return;
            }
            press(boxed.Button5, QAccessibleActionInterface::pressAction());
            press(boxed.Button2, QAccessibleActionInterface::pressAction());
            press(boxed.CheckBox1, QAccessibleActionInterface::toggleAction());
            // A pressed button clicks a moment later, as it comes up; then the box is answered.
            pressesCameThrough = std::make_unique<When>(
                [&] { return !boxed.Button5->isDown() && !boxed.Button2->isDown(); },
                [&, box] {
                    digestBehindTheBox = boxed.Edit1->text();
                    box->accept();
                });
        });
        if (boxFrom == QStringLiteral("About")) {
            QTest::mouseClick(boxed.Button2, Qt::LeftButton);
        } else {
            DropFilesEvent drop(std::vector<QByteArray>{"/nowhere/missing"});
            QCoreApplication::sendEvent(&boxed, &drop);
        }
        QTRY_VERIFY(!boxed.Busy());
        QCOMPARE(boxes.count, 1);
        QCOMPARE(digestBehindTheBox, QString());
        QCOMPARE(boxed.Edit1->text(), QString());
        QVERIFY(boxed.CheckBox1->isChecked());
        // The window takes presses again.
        press(boxed.Button5, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!boxed.Edit1->text().isEmpty());
    }

    void selectFileRefusesAPlaceOnAnotherMachineWithAnError() {
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        dialogs->openAnswers = {QUrl(QStringLiteral("sftp://server/home/u/a.iso"))};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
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
        const QByteArray path = QFile::encodeName(dir.path()) + "/caf\xe9 \xff.bin";
        WriteFileAtBytes(path, "latin-1");
        // What the desktop's file dialog hands back: a URL with the path's raw bytes.
        dialogs->openAnswers = {
            QUrl::fromEncoded("file://" + QFile::encodeName(dir.path()) + "/caf%E9%20%FF.bin")};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        std::remove(path.constData());
        QCOMPARE(servicePaths, std::vector<QByteArray>{path});
        QVERIFY(dialogs->MessageBoxes().empty());
        ExpectDigestOf("latin-1");
    }

    // A file cut short while it is read gets no digest: the error box names it and says why.
    void aFileTruncatedWhileItIsReadShowsAnError() {
        QTemporaryDir dir;
        const QString path =
            WriteFile(dir, QStringLiteral("growing.log"), QByteArray(8 << 20, 'x'));
        bool truncated = false;
        service = [&](const char* file, std::uint32_t options, MSIFILEHASHINFO* record,
                      const FileHashProgress* progress) {
            FileHashProgress cutter = *progress;
            cutter.report = [&](std::uint64_t done, std::uint64_t total) {
                if (done > 0 && !truncated) truncated = ::truncate(file, 1000) == 0;
                progress->report(done, total);
            };
            return MsiGetFileHash(file, options, record, &cutter);
        };
        MakeWindow();
        QTest::mouseClick(window->Button5, Qt::LeftButton);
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
        QTest::newRow("bold tags") << QStringLiteral("<b>report<b>.txt");
        QTest::newRow("an ampersand and an entity") << QStringLiteral("a & b &amp; c.txt");
        QTest::newRow("an image tag") << QStringLiteral("<img src=\"x.png\">.txt");
        QTest::newRow("a link") << QStringLiteral("<a href=\"x.html\">click");
        QTest::newRow("blanks in a row") << QStringLiteral("two  blanks.txt");
    }
    void fileNamesShowAsPlainText() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, name, "markup");
        // Once the progress dialog has shown, the real service.
        const HeldFile held(HeldFile::Options{.digestOnceLetGo = true});
        service = held.Service();
        MakeWindow();
        Qt::TextFormat progressFormat = Qt::AutoText;
        WhenProgressShows progress(window, [&](TProgressDialog* dialog) {
            progressFormat =
                dialog->findChild<QLabel*>(QStringLiteral("ProgressLabel"))->textFormat();
            held.LetGo();
        });
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        ExpectDigestOf("markup");

        QCOMPARE(window->Label1->text(), name);
        QCOMPARE(window->Label1->textFormat(), Qt::PlainText);
        QCOMPARE(ShownText(window->toolTip()), path);
        QVERIFY(progress.shown());
        QVERIFY2(progress.label.contains(QLatin1Char('"') + name + QLatin1Char('"')),
                 qPrintable(progress.label));
        QCOMPARE(progressFormat, Qt::PlainText);
    }
};

WINDOW_SUITE_MAIN(WindowFileTest)
#include "WindowFileTest.moc"
