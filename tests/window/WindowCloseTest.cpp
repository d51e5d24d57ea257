// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window while it works: during a digest, while a drop's box is up, before a
// waiting drop is taken up, and during reads that never return or file systems that hang.
#include <QCloseEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "FuseMount.h"
#include "WindowFixture.h"
#include "window/ProgressDialog.h"

namespace {

// A moment of a digest, as a condition on the window; looked at from its event loop.
using Moment = bool (*)(TOstrelveritab*);

bool IsBusy(TOstrelveritab* window) {
    return window->Busy();
}

bool ShowsProgress(TOstrelveritab* window) {
    return ShownProgress(window) != nullptr;
}

// Cancel clicked, and the read not yet returned.
bool IsCancelling(TOstrelveritab* window) {
    TProgressDialog* dialog = ShownProgress(window);
    if (dialog == nullptr) return false;
    ClickCancel(dialog);
    return dialog->LabelText().startsWith(QStringLiteral("Cancelling"));
}

}  // namespace

Q_DECLARE_METATYPE(Moment)

class WindowCloseTest : public WindowFixture {
    Q_OBJECT
  private slots:
    // A close request from the window manager, at any moment of a digest, cancels it and
    // ends the program once the reading has stopped; the rest of the drop is skipped.
    void aCloseRequestDuringADigestEndsTheProgram_data() {
        QTest::addColumn<Moment>("moment");
        QTest::newRow("before the progress dialog shows") << Moment(IsBusy);
        QTest::newRow("with the progress dialog up") << Moment(ShowsProgress);
        QTest::newRow("after Cancel, while the read goes on") << Moment(IsCancelling);
    }
    void aCloseRequestDuringADigestEndsTheProgram() {
        QFETCH(Moment, moment);
        const HeldFile held(HeldFile::Options{.stubborn = true});
        MakeWindowHolding(held);
        HideWatcher hidden(window, [&held] { return held.Returned(); });
        // The read returns once the digest is cancelled: late, yet well within the time that a
        // close waits for it (HandlerTurns::kAbandonAfterMs), so the close waits for it.
        When returnsLate([&held] { return held.SawCancel(); }, [&held] { held.LetGo(); });
        When closes([&] { return moment(window); }, [this] { RequestClose(window); });
        Drop({QByteArray("/nowhere/slow.iso"), QByteArray("/nowhere/next.iso")});
        QVERIFY(held.Returned());
        // Closed, which ends the program as the last window, and only after the read stopped.
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(hidden.count, 1);
        QVERIFY(!hidden.beforeTheReadStopped);
        QCOMPARE(ServicePaths(), std::vector<QByteArray>{QByteArray("/nowhere/slow.iso")});
        QVERIFY(dialogs->MessageBoxes().empty());
    }

    // A close while the drop's box is up ends the program once the box is answered.
    void aCloseWhileTheDropsBoxIsUpEndsTheProgram() {
        QTemporaryDir dir;
        const QByteArray good = QFile::encodeName(WriteFile(dir, QStringLiteral("good"), "good"));
        const QByteArray gone = QFile::encodeName(dir.filePath(QStringLiteral("gone")));
        dialogs->whileBoxShows = [this] { window->close(); };
        Drop({gone, good, good});
        QCOMPARE(ServicePaths(), (std::vector<QByteArray>{gone, good, good}));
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
        QCOMPARE(ServicePaths(), std::vector<QByteArray>{gone});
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
        QTimer::singleShot(20000, window, [&fuse] { fuse.End(); });  // never hang
        const QByteArray blocking = QByteArray::fromStdString(fuse.Path("blocking"));
        QVERIFY(DropWithProgress({blocking, "/nowhere/next"},
                                 [this](TProgressDialog*) { RequestClose(window); }));
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!returned->load());  // the window did not wait for the read
        QCOMPARE(ServicePaths(), std::vector<QByteArray>{blocking});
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
};

WINDOW_SUITE_MAIN(WindowCloseTest)
#include "WindowCloseTest.moc"
