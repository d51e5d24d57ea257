// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sandbox.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

// Gives file tests a temporary folder, a mount and child processes. The two classes undo in their
// destructors what their constructors made. RunAsNormalUser() and RunInMountNamespace() put a
// setup step before the work and hand both to RunInChild(), whose fork keeps changed ids and
// mounts out of the test process; the ChildResult comes back as the exit status.
TempDir::TempDir() {
    char name[] = "/tmp/veritab-test-XXXXXX";
    if (mkdtemp(name) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = name;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedMount::ScopedMount(const std::string& type, const std::string& target,
                         const std::string& options) {
    if (mount(type.c_str(), target.c_str(), type.c_str(), 0,
              options.empty() ? nullptr : options.c_str()) == 0)
        target_ = target;
    else
        why_ = "mount -t " + type + " refused: " + std::strerror(errno);
}

ScopedMount::~ScopedMount() {
    if (!target_.empty()) umount2(target_.c_str(), MNT_DETACH);
}

int RunInChild(const std::function<ChildResult()>& work) {
    // Output still buffered would be copied by the fork and could be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return kNotStarted;
    if (child == 0) std::_Exit(work());
    int status = 0;
    // A child killed by a signal also gives kNotStarted.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kNotStarted;
    return WEXITSTATUS(status);
}

int RunAsNormalUser(const std::function<ChildResult()>& work) {
    return RunInChild([&] {
        constexpr gid_t kNobody = 65534;
        // The user id goes last, since without root the groups could no longer be changed.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            std::fprintf(stderr, "cannot become nobody: %s\n", std::strerror(errno));
            return kStillRoot;
        }
        return work();
    });
}

int RunInMountNamespace(const std::function<ChildResult()>& work) {
    // Read before unshare, as an id not yet mapped in the new user namespace reads as the overflow
    // id.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    return RunInChild([&] {
        const auto writeFile = [](const char* file, const std::string& text) {
            std::ofstream(file) << text;
        };
        if (uid != 0) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kCannotMount;
            // The kernel refuses an unprivileged write to gid_map until setgroups is denied.
            writeFile("/proc/self/setgroups", "deny");
            writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
            writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
        } else if (unshare(CLONE_NEWNS) != 0) {
            return kCannotMount;
        }
        // Without this, mounts made by the work could propagate back to the parent's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kCannotMount;
        return work();
    });
}
