// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuseMount.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// Runs the fuse_files program as a child process on a new folder under /tmp and polls until the
// folder is mounted. A failure leaves mounted_ false and its reason in why_. While daemon_ is
// above 0 there is a child still to be reaped; Freeze() and End() go by daemon_ and mounted_, so
// they do nothing after a failed start. The destructor runs End() before it removes the folder.
extern char** environ;

#ifdef FUSE_FILES
namespace {

// A failed stat counts as not mounted, so the caller just polls again.
bool IsMountedOn(const std::string& folder, dev_t parentDevice) {
    struct stat info = {};
    return ::stat(folder.c_str(), &info) == 0 && info.st_dev != parentDevice;
}

}  // namespace
#endif

FuseMount::FuseMount([[maybe_unused]] FuseMode mode) {
#ifndef FUSE_FILES
    why_ = "the FUSE file system of the tests was not built (libfuse3-dev is missing)";
    return;
#else
    char name[] = "/tmp/veritab-fuse-XXXXXX";
    if (::mkdtemp(name) == nullptr) {
        why_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    folder_ = name;
    struct stat parent = {};
    ::stat("/tmp", &parent);
    char program[] = FUSE_FILES;
    char readOnly[] = "--read-only";
    char readOnlyLong[] = "--read-only-long";
    char* plainArgv[] = {program, folder_.data(), nullptr};
    char* readOnlyArgv[] = {program, readOnly, folder_.data(), nullptr};
    char* readOnlyLongArgv[] = {program, readOnlyLong, folder_.data(), nullptr};
    char** argv = mode == FuseMode::ReadOnlyCached       ? readOnlyArgv
                  : mode == FuseMode::ReadOnlyCachedLong ? readOnlyLongArgv
                                                         : plainArgv;
    if (const int error = ::posix_spawn(&daemon_, program, nullptr, nullptr, argv, environ)) {
        why_ = std::string("cannot start " FUSE_FILES ": ") + std::strerror(error);
        // The pid is unspecified after a failed spawn, and End() would signal whatever it held.
        daemon_ = -1;
        return;
    }
    // Mounted once the folder is on another device; a daemon that ends first could not mount.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!IsMountedOn(folder_, parent.st_dev)) {
        int status = 0;
        // WNOHANG gives 0 while the daemon runs; getting its pid means it has ended and is reaped,
        // so the number may be reused and must not be signalled later.
        if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
            daemon_ = -1;
            why_ = "fuse_files could not mount a FUSE file system here (see its message above)";
            return;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            // The daemon still runs here, so daemon_ stays set for End() to kill and reap it.
            why_ = "fuse_files did not mount within 20 seconds";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mounted_ = true;
#endif
}

void FuseMount::Freeze() {
    if (daemon_ > 0) ::kill(daemon_, SIGSTOP);
}

void FuseMount::End() {
    // SIGKILL also ends a process that Freeze() has stopped, where SIGTERM would stay pending.
    if (daemon_ > 0) {
        ::kill(daemon_, SIGKILL);
        ::waitpid(daemon_, nullptr, 0);
        daemon_ = -1;
    }
    // Both ways detach lazily, so files still open there do not block the unmount.
    if (mounted_) {
        // Root unmounts itself; a user through FUSE's own setuid helper.
        if (::umount2(folder_.c_str(), MNT_DETACH) != 0) {
            char helper[] = "fusermount3";
            char unmount[] = "-uz";
            char* argv[] = {helper, unmount, folder_.data(), nullptr};
            pid_t pid = -1;
            if (::posix_spawnp(&pid, helper, nullptr, nullptr, argv, environ) == 0)
                ::waitpid(pid, nullptr, 0);
        }
        mounted_ = false;
    }
}

FuseMount::~FuseMount() {
    End();
    if (!folder_.empty()) ::rmdir(folder_.c_str());
}
