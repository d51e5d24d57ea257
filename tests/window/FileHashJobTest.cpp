// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A file digest job driven on its own, without a window: result, progress, cancel, and a
// service that fails or ignores the cancel; then the real service on a real file, which reads
// ahead on a thread of its own while the job's thread digests and this one watches.
#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "FileHashJob.h"

Q_DECLARE_METATYPE(std::error_code)

namespace {

using std::chrono::milliseconds;

// Reports progress twice, a tenth of a second apart, then writes a fixed digest; ignores cancel.
std::error_code FixedDigestService(const char*, std::uint32_t, MSIFILEHASHINFO* record,
                                   const FileHashProgress* progress) {
    progress->report(0, 200);
    std::this_thread::sleep_for(milliseconds(100));
    progress->report(100, 200);
    for (std::uint32_t i = 0; i < 4; ++i) record->dwData[i] = 0x03020100u + 0x04040404u * i;
    return {};
}

// A file of several read-ahead rings, and the MD5 unit's digest of its bytes.
struct RealFile {
    explicit RealFile(std::size_t length) {
        std::vector<char> bytes(length);
        std::mt19937 random(7);
        for (char& b : bytes) b = static_cast<char>(random());
        if (!file.open() || file.write(bytes.data(), static_cast<qint64>(length)) != qint64(length))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.close();
        MD5Context context;
        MD5Init(context);
        MD5Update(context, bytes.data(), static_cast<std::uint32_t>(length));
        MD5Final(context, digest);
    }
    QByteArray Path() const { return QFile::encodeName(file.fileName()); }

    QTemporaryFile file;
    MD5Digest digest{};
};

constexpr std::size_t kRealFileSize = 24u << 20;

}  // namespace

class FileHashJobTest : public QObject {
    Q_OBJECT
  private slots:
    void aFinishedJobHasTheServicesDigestAndTellsTheThreadThatWatchesIt() {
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
        QCOMPARE(job.Result(), std::error_code());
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
        QCOMPARE(job.Result(), make_error_code(FileHashError::Cancelled));
    }

    void theServicesCancelFlagIsTheJobs() {
        std::atomic<bool> started{false}, sawCancel{false};
        FileHashJob job(
            [&](const char*, std::uint32_t, MSIFILEHASHINFO*, const FileHashProgress* progress) {
                started = true;
                progress->cancel->wait(false);
                sawCancel = true;
                return make_error_code(FileHashError::Cancelled);
            },
            "/slow/file");
        QTRY_VERIFY(started);
        QVERIFY(!job.Finished());
        job.Cancel();
        job.Wait();
        QVERIFY(sawCancel);
        QCOMPARE(job.Result(), make_error_code(FileHashError::Cancelled));
    }

    void anExceptionInTheServiceBecomesAnError_data() {
        QTest::addColumn<bool>("outOfMemory");
        QTest::addColumn<std::error_code>("result");
        QTest::newRow("out of memory")
            << true << std::make_error_code(std::errc::not_enough_memory);
        QTest::newRow("anything else") << false << std::make_error_code(std::errc::io_error);
    }
    void anExceptionInTheServiceBecomesAnError() {
        QFETCH(bool, outOfMemory);
        QFETCH(std::error_code, result);
        FileHashJob job(
            [outOfMemory](const char*, std::uint32_t, MSIFILEHASHINFO*,
                          const FileHashProgress*) -> std::error_code {
                if (outOfMemory) throw std::bad_alloc();
                throw std::runtime_error("disk on fire");
            },
            "/some/file");
        job.Wait();
        QCOMPARE(job.Result(), result);
    }

    void theRealServiceDigestsAFileWhileThisThreadWatches() {
        const RealFile file(kRealFileSize);
        FileHashJob job(MsiGetFileHash, file.Path());
        std::uint64_t seen = 0;
        while (!job.Finished()) {
            const std::uint64_t done = job.ProgressSnapshot().done;
            QVERIFY(done >= seen);
            seen = done;
            QTest::qWait(1);
        }
        job.Wait();
        QCOMPARE(job.Result(), std::error_code());
        QCOMPARE(job.Digest(), file.digest);
        QCOMPARE(job.ProgressSnapshot().done, std::uint64_t{kRealFileSize});
        QCOMPARE(job.ProgressSnapshot().total, std::uint64_t{kRealFileSize});
    }

    // Cancelled from this thread while the service is between blocks, the reader thread a ring
    // ahead: the service itself stops before the end and says so.
    void theRealServiceStopsWhenCancelled() {
        const RealFile file(kRealFileSize);
        std::atomic<bool> firstBlockDone{false};
        std::error_code serviceResult;
        std::atomic<std::uint64_t> lastDone{0};
        FileHashJob job(
            [&](const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                const FileHashProgress* progress) {
                FileHashProgress watched = *progress;
                watched.report = [&](std::uint64_t done, std::uint64_t total) {
                    progress->report(done, total);
                    lastDone = done;
                    if (done == 0) return;
                    firstBlockDone = true;
                    progress->cancel->wait(false);
                };
                serviceResult = MsiGetFileHash(path, options, record, &watched);
                return serviceResult;
            },
            file.Path());
        QTRY_VERIFY(firstBlockDone);
        job.Cancel();
        job.Wait();
        QCOMPARE(serviceResult, make_error_code(FileHashError::Cancelled));
        QVERIFY(lastDone < kRealFileSize);
        QCOMPARE(job.Result(), make_error_code(FileHashError::Cancelled));
    }

    // An abandoned job stops waiting at once. Its thread, stuck in the service, ends later on
    // its own, and touches nothing of the job, which is gone by then.
    void anAbandonedJobLetsItsThreadEndAlone() {
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        {
            FileHashJob job(
                [release, ended](const char*, std::uint32_t, MSIFILEHASHINFO*,
                                 const FileHashProgress*) {
                    release->wait(false);
                    ended->store(true);
                    return std::error_code();
                },
                "/stuck/file");
            int abandoned = 0, finished = 0;
            connect(&job, &FileHashJob::abandoned, this, [&] { ++abandoned; });
            connect(&job, &FileHashJob::finished, this, [&] { ++finished; });
            job.Abandon();
            QCOMPARE(abandoned, 1);
            QVERIFY(job.Abandoned());
            QCOMPARE(job.Result(), make_error_code(FileHashError::Cancelled));
            QCoreApplication::processEvents();
            QCOMPARE(finished, 0);
        }
        release->store(true);
        release->notify_all();
        QTRY_VERIFY(ended->load());
    }

    // Destroying a running job cancels it and waits, so no thread outlives it.
    void destroyingARunningJobStopsIt() {
        std::atomic<bool> started{false}, ended{false};
        {
            FileHashJob job(
                [&](const char*, std::uint32_t, MSIFILEHASHINFO*,
                    const FileHashProgress* progress) {
                    started = true;
                    progress->cancel->wait(false);
                    ended = true;
                    return make_error_code(FileHashError::Cancelled);
                },
                "/slow/file");
            QTRY_VERIFY(started);
        }
        QVERIFY(ended);
    }
};

QTEST_GUILESS_MAIN(FileHashJobTest)
#include "FileHashJobTest.moc"
