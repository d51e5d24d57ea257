// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One file digest running on a thread of its own: started, watched, cancelled and waited for
// by the window, which keeps the progress dialog and the display.
#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "FileHash.h"
#include "MD5.h"

class FileHashJob : public QObject {
    Q_OBJECT
  public:
    struct Progress {
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        double seconds = 0;  // since the job started
    };

    // Starts digesting `path` with `service` at once.
    FileHashJob(const FileHashService& service, QByteArray path);
    // Cancels the digest if it is still running and waits until the thread has ended.
    ~FileHashJob() override;
    FileHashJob(const FileHashJob&) = delete;
    FileHashJob& operator=(const FileHashJob&) = delete;

    const QByteArray& Path() const { return path_; }
    Progress ProgressSnapshot() const;
    // Asks the service to stop. A cancelled job never reports a digest, even when the service
    // ignored the request and read to the end.
    void Cancel();
    bool Cancelled() const { return cancel_.load(); }
    bool Finished() const { return finished_.load(); }
    void Wait();

    // Valid once Finished(): 0, FILEHASH_CANCELLED or another code of the service.
    unsigned Result() const;
    // Valid once Finished() with Result() 0.
    const MD5Digest& Digest() const { return digest_; }

  signals:
    // Emitted from the job's thread once it has ended; a receiver on another thread gets it
    // queued.
    void finished();

  private:
    void Run(const FileHashService& service);

    QByteArray path_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    unsigned result_ = 0;
    MD5Digest digest_{};
    std::thread thread_;  // last, so that it starts after every field it uses exists
};
