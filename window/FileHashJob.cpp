// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileHashJob.h"

#include <cerrno>
#include <new>

FileHashJob::FileHashJob(const FileHashService& service, QByteArray path)
    : path_(std::move(path)), thread_([this, service] { Run(service); }) {}

FileHashJob::~FileHashJob() {
    Cancel();
    Wait();
}

void FileHashJob::Run(const FileHashService& service) {
    FileHashProgress progress;
    progress.cancel = &cancel_;
    progress.report = [this](std::uint64_t done, std::uint64_t total) {
        done_.store(done, std::memory_order_relaxed);
        total_.store(total, std::memory_order_relaxed);
    };
    MSIFILEHASHINFO record{sizeof(MSIFILEHASHINFO), {0, 0, 0, 0}};
    unsigned result = 0;
    // Nothing may escape a thread: it would end the program.
    try {
        result = service(path_.constData(), 0, &record, &progress);
    } catch (const std::bad_alloc&) {
        result = ENOMEM;
    } catch (...) {
        result = EIO;
    }
    if (result == 0) digest_ = FileHashDigest(record);
    result_ = result;
    finished_.store(true);
    emit finished();
}

FileHashJob::Progress FileHashJob::ProgressSnapshot() const {
    return {done_.load(std::memory_order_relaxed), total_.load(std::memory_order_relaxed),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count()};
}

void FileHashJob::Cancel() {
    cancel_.store(true);
}

void FileHashJob::Wait() {
    if (thread_.joinable()) thread_.join();
}

unsigned FileHashJob::Result() const {
    if (cancel_.load()) return FILEHASH_CANCELLED;
    return result_;
}
