// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' own FUSE file system (fuse_files), mounted on a new folder while this object lives:
// files that behave as those of a container's lxcfs or of a file system whose server hangs.
#pragma once

#include <sys/types.h>

#include <string>

// How it is mounted: read-write with nothing cached, so that every look asks it (as lxcfs is),
// read-only with the kernel's default cache of attributes and names (a second), as `sshfs -o ro`
// is, or read-only with a cache of a minute (`-o ro,attr_timeout=60`).
enum class FuseMode { Uncached, ReadOnlyCached, ReadOnlyCachedLong };

class FuseMount {
  public:
    // Mounts it; where that cannot be done here, Mounted() is false and Why() says why.
    explicit FuseMount(FuseMode mode = FuseMode::Uncached);
    // Ends the file system, which ends a read that waits on it, and unmounts it.
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    // "made-up", "blocking", "lost\uFFFD" (in UTF-8), "changing", "growing" or "steady": see
    // FuseFiles.cpp.
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // Stops the file system's process, so that it takes no more requests: a program's request
    // then waits in the kernel, where the program can still be killed.
    void Freeze();
    // Ends it now: every read that waits on it fails.
    void End();

  private:
    std::string folder_;
    pid_t daemon_ = -1;
    bool mounted_ = false;
    std::string why_;
};
