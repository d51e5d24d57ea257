// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChangeRule.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/FileHash.h"
#include "platform/SystemError.h"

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

// Magic numbers that not every <linux/magic.h> has (Debian 12's has none of these): configfs's,
// the POSIX message queues' (ipc/mqueue.c) and rpc_pipefs's, of the NFS client (its files'
// f_type, net/sunrpc/rpc_pipe.c).
#ifndef CONFIGFS_MAGIC
#define CONFIGFS_MAGIC 0x62656570
#endif
#ifndef MQUEUE_MAGIC
#define MQUEUE_MAGIC 0x19800202
#endif
#ifndef RPC_PIPEFS_MAGIC
#define RPC_PIPEFS_MAGIC 0x67596969
#endif

// File systems whose files are made up as they are read, wherever they are mounted (in a chroot,
// in a container, by hand outside /sys): their size (0, a page, or 256 where a normal user may
// read 64) and times say nothing of their content. A message queue's file (/dev/mqueue) says 80
// and reads its queue's state, shorter; rpc_pipefs's files that are not pipes (its clients'
// "info") say 0 and read as text.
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
        case MQUEUE_MAGIC:
        case RPC_PIPEFS_MAGIC:
            return true;
        default:
            return false;
    }
}

// File systems that keep a copy of a file's attributes, which only statx with
// AT_STATX_FORCE_SYNC asks anew: network file systems, and FUSE (sshfs, rclone, virtiofs...), whose
// kernel side keeps them for the timeout its server gives.
bool KeepsAttributes(std::uint32_t type) {
    switch (type) {
        case FUSE_SUPER_MAGIC:
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case CIFS_SUPER_MAGIC:
        case SMB2_SUPER_MAGIC:
        case V9FS_MAGIC:
        case CEPH_SUPER_MAGIC:
        case AFS_SUPER_MAGIC:
        case AFS_FS_MAGIC:
        case CODA_SUPER_MAGIC:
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

int FreshStatus(int fd, struct stat& info, bool& fresh) {
    fresh = false;
#ifdef STATX_BASIC_STATS
    constexpr unsigned kNeeded = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME;
    struct statx now = {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, kNeeded, &now) == 0) {
        if ((now.stx_mask & kNeeded) == kNeeded) {
            info = {};
            info.st_mode = now.stx_mode;
            info.st_dev = makedev(now.stx_dev_major, now.stx_dev_minor);
            info.st_ino = now.stx_ino;
            info.st_size = static_cast<off_t>(now.stx_size);
            info.st_mtim.tv_sec = now.stx_mtime.tv_sec;
            info.st_mtim.tv_nsec = now.stx_mtime.tv_nsec;
            fresh = true;
            return 0;
        }
    } else if (errno != ENOSYS && errno != EPERM && errno != EINVAL) {
        return -1;
    }
#endif
    return ::fstat(fd, &info);
}

ChangeRule::ChangeRule(int fd, const struct stat& opened, bool fresh)
    : ChangeRule(fd, opened, fresh, FileSystemType(fd)) {}

ChangeRule::ChangeRule(int fd, const struct stat& opened, bool fresh, std::uint32_t type)
    : opened_(opened),
      openedFresh_(fresh),
      pseudo_(IsPseudoFile(fd, type)),
      keepsAttributes_(KeepsAttributes(type)),
      overlay_(type == OVERLAYFS_SUPER_MAGIC) {}

std::error_code ChangeRule::AtOpen() const {
    if (MayBeOld(openedFresh_)) return FileHashError::CannotSeeChanges;
    return {};
}

std::error_code ChangeRule::AfterBlock(std::uint64_t bytesRead) const {
    if (!pseudo_ && bytesRead > Size()) return FileHashError::Changed;
    return {};
}

std::error_code ChangeRule::AtEnd(int fd, const char* path, std::uint64_t bytesRead) const {
    if (pseudo_) return {};
    struct stat now = {};
    bool fresh = false;
    if (FreshStatus(fd, now, fresh) != 0) return LastSystemError();
    if (MayBeOld(fresh)) return FileHashError::CannotSeeChanges;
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
