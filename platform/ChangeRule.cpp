// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChangeRule.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "FileHash.h"
#include "SystemError.h"

namespace {

bool SameSizeAndModificationTime(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The type of the file system that holds the open file, or the path (statfs's f_type: the magic
// numbers of <linux/magic.h>, which all fit in 32 bits); 0 where it cannot be had.
std::uint32_t FileSystemType(int fd) {
    struct statfs where = {};
    return ::fstatfs(fd, &where) == 0 ? static_cast<std::uint32_t>(where.f_type) : 0;
}

std::uint32_t FileSystemType(const char* path) {
    struct statfs where = {};
    return ::statfs(path, &where) == 0 ? static_cast<std::uint32_t>(where.f_type) : 0;
}

// configfs's magic number, which not every <linux/magic.h> has (Debian 12's has not).
#ifndef CONFIGFS_MAGIC
#define CONFIGFS_MAGIC 0x62656570
#endif

// File systems whose files are made up as they are read, wherever they are mounted (in a chroot,
// in a container, by hand outside /sys): their size (0, a page, or 256 where a normal user may
// read 64) and times say nothing of their content.
bool IsPseudoFileSystem(std::uint32_t type) {
    switch (type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case SECURITYFS_MAGIC:
        case CONFIGFS_MAGIC:
        case EFIVARFS_MAGIC:
        case BPF_FS_MAGIC:
            return true;
        default:
            return false;
    }
}

// Files made up as they are read: those of the file systems above, and all of /proc and /sys,
// whatever file system is mounted there (in a container, lxcfs's FUSE files over /proc/cpuinfo
// and others). Where the open file lies is the path the kernel gives it through the mounts it was
// opened by.
bool IsPseudoFile(int fd, std::uint32_t type) {
    if (IsPseudoFileSystem(type)) return true;
    // Only the path's start matters, and a truncated answer gives it.
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char start[6];
    const ssize_t length = ::readlink(link.c_str(), start, sizeof start);
    const std::string_view path(start, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.starts_with("/proc/") || path.starts_with("/sys/");
}

}  // namespace

int FreshStatus(int fd, struct stat& info) {
#ifdef STATX_BASIC_STATS
    constexpr unsigned kNeeded = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME;
    struct statx fresh = {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, kNeeded, &fresh) == 0) {
        if ((fresh.stx_mask & kNeeded) == kNeeded) {
            info = {};
            info.st_mode = fresh.stx_mode;
            info.st_dev = makedev(fresh.stx_dev_major, fresh.stx_dev_minor);
            info.st_ino = fresh.stx_ino;
            info.st_size = static_cast<off_t>(fresh.stx_size);
            info.st_mtim.tv_sec = fresh.stx_mtime.tv_sec;
            info.st_mtim.tv_nsec = fresh.stx_mtime.tv_nsec;
            return 0;
        }
    } else if (errno != ENOSYS && errno != EPERM && errno != EINVAL) {
        return -1;
    }
#endif
    return ::fstat(fd, &info);
}

ChangeRule::ChangeRule(int fd, const struct stat& opened)
    : ChangeRule(fd, opened, FileSystemType(fd)) {}

ChangeRule::ChangeRule(int fd, const struct stat& opened, std::uint32_t type)
    : opened_(opened), pseudo_(IsPseudoFile(fd, type)), overlay_(type == OVERLAYFS_SUPER_MAGIC) {}

std::error_code ChangeRule::AfterBlock(std::uint64_t bytesRead) const {
    if (!pseudo_ && bytesRead > Size()) return FileHashError::Changed;
    return {};
}

std::error_code ChangeRule::AtEnd(int fd, const char* path, std::uint64_t bytesRead) const {
    if (pseudo_) return {};
    struct stat now = {};
    if (FreshStatus(fd, now) != 0) return LastSystemError();
    if (bytesRead != Size() || !SameSizeAndModificationTime(opened_, now))
        return FileHashError::Changed;
    if (::stat(path, &now) != 0) {
        // The name leads nowhere now: gone, or in a folder that cannot be searched.
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ELOOP) return {};
        return LastSystemError();
    }
    if (now.st_dev != opened_.st_dev || now.st_ino != opened_.st_ino) {
        if (overlay_ && SameSizeAndModificationTime(opened_, now) &&
            FileSystemType(path) == OVERLAYFS_SUPER_MAGIC)
            return {};  // copied up
        return FileHashError::Changed;
    }
    return {};
}
