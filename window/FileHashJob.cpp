// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/FileHashJob.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Posted by the job's thread to the job as its last act.
QEvent::Type ThreadEndedEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

struct FileHashJob::Shared {
    FileHashService service;
    QByteArray path;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::error_code result;  // written before `finished` is set
    MD5Digest digest{};

    std::mutex ownerMutex;
    FileHashJob* owner = nullptr;  // told when the thread ends; null once it no longer listens
    // The event that tells it, made with the job on the window's thread: an event made on this
    // thread would be read there (by every event filter of the application) through Qt's event
    // queue alone, whose futexes ThreadSanitizer cannot see, and be reported as a race.
    std::unique_ptr<QEvent> ended = std::make_unique<QEvent>(ThreadEndedEvent());

    void Run() {
        FileHashProgress progress;
        progress.cancel = &cancel;
        progress.report = [this](std::uint64_t bytes, std::uint64_t size) {
            done.store(bytes, std::memory_order_relaxed);
            total.store(size, std::memory_order_relaxed);
        };
        MSIFILEHASHINFO record{sizeof(MSIFILEHASHINFO), {0, 0, 0, 0}};
        // Nothing may escape a thread: it would end the program.
        try {
            result = service(path.constData(), 0, &record, &progress);
        } catch (const std::bad_alloc&) {
            result = std::make_error_code(std::errc::not_enough_memory);
        } catch (...) {
            result = std::make_error_code(std::errc::io_error);
        }
        if (!result) digest = FileHashDigest(record);
        finished.store(true);
        const std::lock_guard lock(ownerMutex);
        if (owner != nullptr) QCoreApplication::postEvent(owner, ended.release());
    }
};

FileHashJob::FileHashJob(const FileHashService& service, QByteArray path)
    : path_(std::move(path)), shared_(std::make_shared<Shared>()) {
    shared_->service = service;
    shared_->path = path_;
    shared_->owner = this;
    try {
        // Captures the shared pointer and not `this`, since a detached thread can outlive the job.
        thread_ = std::thread([shared = shared_] { shared->Run(); });
    } catch (const std::system_error& error) {
        // Out of threads or address space: this file fails, and the window goes on.
        shared_->result = error.code();
        // No signal is emitted on this path, so callers check Finished() before they wait for one.
        shared_->finished.store(true);
    }
}

FileHashJob::~FileHashJob() {
    {
        // The lock ends before Wait(): Run() takes the same mutex last, and a join under it would
        // hang.
        const std::lock_guard lock(shared_->ownerMutex);
        shared_->owner = nullptr;
    }
    Cancel();
    Wait();
}

FileHashJob::Progress FileHashJob::ProgressSnapshot() const {
    return {
        shared_->done.load(std::memory_order_relaxed),
        shared_->total.load(std::memory_order_relaxed),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - shared_->started).count()};
}

void FileHashJob::Cancel() {
    shared_->cancel.store(true);
    shared_->cancel.notify_all();  // a service may wait on the flag
}

bool FileHashJob::Cancelled() const {
    return shared_->cancel.load();
}

bool FileHashJob::Finished() const {
    return shared_->finished.load();
}

void FileHashJob::Wait() {
    if (thread_.joinable()) thread_.join();
}

void FileHashJob::customEvent(QEvent* event) {
    // The thread has ended or is about to. Waiting for it before anything else, the event
    // included, orders all that it did before all that is done here, for ThreadSanitizer too,
    // which cannot see the futexes that order Qt's event queue.
    if (abandoned_ || !Finished()) return;
    Wait();
    if (event->type() == ThreadEndedEvent()) emit finished();
}

void FileHashJob::Abandon() {
    if (abandoned_) return;
    Cancel();
    {
        const std::lock_guard lock(shared_->ownerMutex);
        shared_->owner = nullptr;
    }
    if (thread_.joinable()) thread_.detach();
    abandoned_ = true;
    emit abandoned();
}

std::error_code FileHashJob::Result() const {
    // Cancellation outranks the stored result, even when the request came after a successful end.
    if (Cancelled()) return FileHashError::Cancelled;
    return shared_->result;
}

const MD5Digest& FileHashJob::Digest() const {
    return shared_->digest;
}
