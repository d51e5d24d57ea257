// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A file digest job driven on its own, without a window: result, progress, cancel, and a
// service that fails or ignores the cancel.
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "FileHashJob.h"

namespace {

using std::chrono::milliseconds;

// Writes a fixed digest after `work` and reports progress twice; ignores cancel.
unsigned FixedDigestService(const char*, std::uint32_t, MSIFILEHASHINFO* record,
                            const FileHashProgress* progress) {
    progress->report(0, 200);
    std::this_thread::sleep_for(milliseconds(100));
    progress->report(100, 200);
    for (std::uint32_t i = 0; i < 4; ++i) record->dwData[i] = 0x03020100u + 0x04040404u * i;
    return 0;
}

}  // namespace

class FileHashJobTest : public QObject {
    Q_OBJECT
  private slots:
    void aFinishedJobHasTheServicesDigestAndSaysSoOnItsOwnThread() {
        FileHashJob job(FixedDigestService, "/some/file");
        int deliveries = 0;
        bool deliveredHere = false;
        connect(&job, &FileHashJob::finished, this, [&] {
            ++deliveries;
            deliveredHere = QThread::currentThread() == thread();
        });
        QTRY_COMPARE(job.ProgressSnapshot().done, std::uint64_t{100});
        QCOMPARE(job.ProgressSnapshot().total, std::uint64_t{200});
        QTRY_COMPARE(deliveries, 1);
        QVERIFY(deliveredHere);  // queued to this thread, as the window receives it
        QVERIFY(job.Finished());
        QCOMPARE(job.Result(), 0u);
        MD5Digest expected;
        for (std::uint8_t i = 0; i < 16; ++i) expected[i] = i;
        QCOMPARE(job.Digest(), expected);
        QCOMPARE(job.Path(), QByteArray("/some/file"));
    }

    // A service that comes back with a digest after Cancel has still been cancelled.
    void aCancelledJobNeverReportsADigest() {
        FileHashJob job(FixedDigestService, "/some/file");
        job.Cancel();
        job.Wait();
        QVERIFY(job.Finished());
        QCOMPARE(job.Result(), FILEHASH_CANCELLED);
    }

    void theServicesCancelFlagIsTheJobs() {
        std::atomic<bool> sawCancel{false};
        FileHashJob job(
            [&](const char*, std::uint32_t, MSIFILEHASHINFO*, const FileHashProgress* progress) {
                while (!progress->cancel->load()) std::this_thread::sleep_for(milliseconds(1));
                sawCancel = true;
                return FILEHASH_CANCELLED;
            },
            "/slow/file");
        QTest::qWait(50);
        QVERIFY(!job.Finished());
        job.Cancel();
        job.Wait();
        QVERIFY(sawCancel);
        QCOMPARE(job.Result(), FILEHASH_CANCELLED);
    }

    void anExceptionInTheServiceBecomesAnError_data() {
        QTest::addColumn<bool>("outOfMemory");
        QTest::addColumn<unsigned>("result");
        QTest::newRow("out of memory") << true << unsigned{ENOMEM};
        QTest::newRow("anything else") << false << unsigned{EIO};
    }
    void anExceptionInTheServiceBecomesAnError() {
        QFETCH(bool, outOfMemory);
        QFETCH(unsigned, result);
        FileHashJob job(
            [outOfMemory](const char*, std::uint32_t, MSIFILEHASHINFO*,
                          const FileHashProgress*) -> unsigned {
                if (outOfMemory) throw std::bad_alloc();
                throw std::runtime_error("disk on fire");
            },
            "/some/file");
        job.Wait();
        QCOMPARE(job.Result(), result);
    }

    // Destroying a running job cancels it and waits, so no thread outlives it.
    void destroyingARunningJobStopsIt() {
        std::atomic<bool> ended{false};
        {
            FileHashJob job(
                [&](const char*, std::uint32_t, MSIFILEHASHINFO*,
                    const FileHashProgress* progress) {
                    while (!progress->cancel->load()) std::this_thread::sleep_for(milliseconds(1));
                    ended = true;
                    return FILEHASH_CANCELLED;
                },
                "/slow/file");
            QTest::qWait(20);
        }
        QVERIFY(ended);
    }
};

QTEST_GUILESS_MAIN(FileHashJobTest)
#include "FileHashJobTest.moc"
