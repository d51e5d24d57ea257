// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Progress dialogs that come and go natively on Wayland, many times over, through the real
// window: one real drop of many files, each of which shows the progress dialog and ends a few
// milliseconds after the dialog has painted, as its frame callback arrives from the compositor.
// Qt 6.4.2's Wayland plugin (Debian 12) can free the frame callback from two threads at that
// moment and abort. Run with WAYLAND_DEBUG=client (run_in_sway.sh drops the protocol log from
// the output), which slows both threads and widens that moment, under a compositor that shows
// 1000 frames a second (run_in_sway.sh --refresh 1000), whose callbacks come at once.
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "Desktop.h"
#include "TestHelpers.h"
#include "window/ProgressDialog.h"
#include "window/Unit1.h"

namespace {

constexpr int kFiles = 80;

}  // namespace

class ProgressStressTest : public QObject {
    Q_OBJECT

    // Set from the window's thread once the file's progress has painted; ends the file.
    std::atomic<bool> finish{false};
    std::atomic<int> started{0};
    int dialogsShown = 0;
    int filesEnded = 0;

  protected:
    // Each file ends 0 to 2 ms after the first or second paint of its progress: the moment its
    // frame callback arrives from a compositor that shows 1000 frames a second.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<TProgressDialog*>(watched) != nullptr)
            ++dialogsShown;
        if (event->type() != QEvent::Paint ||
            watched->objectName() != QStringLiteral("ProgressLabel"))
            return false;
        const int file = started.load();
        if (file == filesEnded) return false;  // already ending
        static int paints = 0;
        if (++paints < 1 + file % 2) return false;
        paints = 0;
        filesEnded = file;
        QTimer::singleShot(file % 3, Qt::PreciseTimer, this, [this] { finish = true; });
        return false;
    }

  private slots:
    void progressDialogsComeAndGoAsTheirFilesEnd() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        Pointer pointer;
        QVERIFY2(pointer.Ready(), "the compositor gave no virtual pointer");
        QtDialogs dialogs;
        TOstrelveritab window(dialogs,
                              [this](const char*, std::uint32_t, MSIFILEHASHINFO* record,
                                     const FileHashProgress* progress) -> std::error_code {
                                  finish = false;
                                  ++started;
                                  // A figure that changes with every update of the dialog, which
                                  // then paints.
                                  for (std::uint64_t done = 0; !finish.load(); done += 1 << 20) {
                                      progress->report(done, std::uint64_t{1} << 40);
                                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                  }
                                  record->dwData[0] = 1;
                                  return {};
                              });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        qApp->installEventFilter(this);

        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < kFiles; ++i)
            files << WriteFile(dir, QStringLiteral("file%1").arg(i), "x");
        DragSource source(files);
        const QPoint grip = source.Grip();
        QVERIFY2(!grip.isNull(), "the drag source did not show");
        QVERIFY(pointer.Drag(source, OnScreen(&window).bottomLeft() + QPoint(4, -4)));
        QTRY_COMPARE_WITH_TIMEOUT(window.Hint(), files.last(), kFiles * 2000);
        QCOMPARE(source.ExitCode(), 0);
        QCOMPARE(started.load(), kFiles);
        QCOMPARE(dialogsShown, kFiles);
    }
};

QTEST_MAIN(ProgressStressTest)
#include "ProgressStressTest.moc"
