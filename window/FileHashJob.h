// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One file digest running on a thread of its own: started, watched, cancelled and waited for
// by the window, which keeps the progress dialog and the display.
#pragma once

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>

#include "digest/MD5.h"
#include "platform/FileHash.h"

class FileHashJob : public QObject {
    Q_OBJECT
  public:
    struct Progress {
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        double seconds = 0;  // since the job started
    };

    // Starts digesting `path` with `service` at once. Where no thread can be had, the job has
    // finished at once with that error.
    FileHashJob(const FileHashService& service, QByteArray path);
    // Cancels the digest if it is still running and waits until the thread has ended, unless
    // the job was abandoned.
    ~FileHashJob() override;
    FileHashJob(const FileHashJob&) = delete;
    FileHashJob& operator=(const FileHashJob&) = delete;

    const QByteArray& Path() const { return path_; }
    Progress ProgressSnapshot() const;
    // Asks the service to stop. A cancelled job never reports a digest, even when the service
    // ignored the request and read to the end.
    void Cancel();
    bool Cancelled() const;
    bool Finished() const;
    void Wait();
    // Cancels the job and stops waiting for it: a thread stuck in a read that never returns is
    // left to end with the program. Emits abandoned().
    void Abandon();
    bool Abandoned() const { return abandoned_; }

    // Valid once Finished(): nothing, FileHashError::Cancelled or another error of the service.
    std::error_code Result() const;
    // Valid once Finished() with no error.
    const MD5Digest& Digest() const;

  signals:
    // Emitted on the thread that made the job, once the job's thread has ended and been waited
    // for. Not emitted once the job is abandoned or destroyed.
    void finished();
    void abandoned();

  protected:
    void customEvent(QEvent* event) override;

  private:
    struct Shared;  // what the thread uses; the thread keeps it alive, even past this object

    QByteArray path_;
    std::shared_ptr<Shared> shared_;
    bool abandoned_ = false;
    std::thread thread_;
};
