// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Places for the file tests to work in: a temporary folder, a file system mounted on a folder,
// and child processes that run as a normal user or in a mount namespace of their own.
#pragma once

#include <functional>
#include <string>

// A new folder under /tmp, removed with all it holds when this object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A file system mounted on a folder while this object lives; where the kernel refuses (no root,
// a container, a file system this kernel lacks), Mounted() is false and Why() says why.
class ScopedMount {
  public:
    ScopedMount(const std::string& type, const std::string& target, const std::string& options);
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    bool Mounted() const { return !target_.empty(); }
    const std::string& Why() const { return why_; }

  private:
    std::string target_, why_;
};

// How a child process ends: what the file tests' children found, or a failure of the sandbox
// itself (kStillRoot, kCannotMount, kNotStarted).
enum ChildResult {
    kAgrees,
    kStatxStillAnswers,
    kNoDigest,
    kDigestDiffers,
    kSizeIsItsLength,
    kStillRoot,
    kThreadsStillStart,
    kCannotMount,
    kNotThere,
    kCannotSeeChanges,
    kNotStarted
};

// Runs `work` in a child process, and returns how it ended.
int RunInChild(const std::function<ChildResult()>& work);

// Runs `work` in a child process, as nobody where the test runs as root, and returns how it ended.
int RunAsNormalUser(const std::function<ChildResult()>& work);

// Runs `work` in a child process with a mount namespace of its own (and, where the test does not
// run as root, a user namespace in which it is), and returns how it ended.
int RunInMountNamespace(const std::function<ChildResult()>& work);
