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
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "TestHelpers.h"
#include "window/FileHashJob.h"

Q_DECLARE_METATYPE(std::error_code)

namespace {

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
        const HeldFile held(HeldFile::Options{.total = 200, .done = 100});
        FileHashJob job(held.Service(), "/some/file");
        int deliveries = 0;
        bool deliveredHere = false;
        connect(&job, &FileHashJob::finished, this, [&] {
            ++deliveries;
            deliveredHere = QThread::currentThread() == thread();
        });
        QTRY_COMPARE(job.ProgressSnapshot().done, std::uint64_t{100});
        QCOMPARE(job.ProgressSnapshot().total, std::uint64_t{200});
        QVERIFY(!job.Finished());
        held.LetGo();
        QTRY_COMPARE(deliveries, 1);
        QVERIFY(deliveredHere);  // told on this thread, where the window listens
        QVERIFY(job.Finished());
        QCOMPARE(job.Result(), std::error_code());
        const MD5Digest expected{0x78, 0x56, 0x34, 0x12};  // HeldFile::kDigestWord, the rest 0
        QCOMPARE(job.Digest(), expected);
        QCOMPARE(job.Path(), QByteArray("/some/file"));
    }

    // A service that comes back with a digest after Cancel has still been cancelled.
    void aCancelledJobNeverReportsADigest() {
        const HeldFile held(HeldFile::Options{.stubborn = true});
        FileHashJob job(held.Service(), "/some/file");
        job.Cancel();
        QTRY_VERIFY(held.SawCancel());
        held.LetGo();
        job.Wait();
        QVERIFY(job.Finished());
        QVERIFY(held.Returned());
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

    // An abandoned job stops waiting at once and says nothing more, even once its thread,
    // stuck in the service, has ended on its own; that thread touches nothing of the job, which
    // may be gone by then.
    void anAbandonedJobLetsItsThreadEndAlone_data() {
        QTest::addColumn<bool>("jobGoneFirst");
        QTest::newRow("the thread ends while the job is there") << false;
        QTest::newRow("the thread ends after the job has gone") << true;
    }
    void anAbandonedJobLetsItsThreadEndAlone() {
        QFETCH(bool, jobGoneFirst);
        const HeldFile held(HeldFile::Options{.stubborn = true});
        auto job = std::make_unique<FileHashJob>(held.Service(), "/stuck/file");
        int abandoned = 0, finished = 0;
        connect(job.get(), &FileHashJob::abandoned, this, [&] { ++abandoned; });
        connect(job.get(), &FileHashJob::finished, this, [&] { ++finished; });
        job->Abandon();
        QCOMPARE(abandoned, 1);
        QVERIFY(job->Abandoned());
        QCOMPARE(job->Result(), make_error_code(FileHashError::Cancelled));
        if (jobGoneFirst) job.reset();
        held.LetGo();
        QTRY_VERIFY(held.Returned());
        if (job) QTRY_VERIFY(job->Finished());  // the thread is past the moment it would tell
        QCoreApplication::sendPostedEvents();
        QCOMPARE(finished, 0);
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
