// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// When the bytes read from a file are the file's, and when the file changed while it was read.
// A file that changed gets FileHashError::Changed and no digest:
// - Its content changed: the bytes read differ from its size at the open, or its size or
//   modification time (with nanoseconds) differ at the end. A change of metadata alone is not a
//   change (ctime is not compared): a hard link made, a chmod, an extended attribute set. A file
//   empty at the open that gives bytes is being written to. Size and time, at the open and at the
//   end, are those the file system has now (statx with AT_STATX_FORCE_SYNC, or fstat where that is
//   missing): FUSE and NFS ask their server, so a change there is seen even where the kernel's
//   copy of the attributes is still held (a read-only FUSE mount holds it a second and more).
// - Its name now names another file (an editor's save: a new file renamed over the old one): at
//   the end, the path leads to another st_dev/st_ino. A name that leads nowhere any more (gone,
//   or in a folder that can no longer be searched) cannot lead to another file: the bytes were
//   read whole, as md5sum does. On overlayfs (the path's file system, and the open file's), any
//   change to a file of a lower layer, even of metadata alone, first copies it up, and a file
//   with other hard links there gets a new inode: so there a name that leads to another inode
//   with the same size and modification time is the same file (and a file renamed over the name
//   with the very same size and time passes for no change).
// - Files made up as they are read are digested as they read: their size (0, a page, or 256
//   where a normal user may read 64) and times say nothing of their content. They are the files
//   under /proc and /sys, whatever their file system, and wherever they are mounted those of
//   proc, sysfs, debugfs, tracefs, cgroup and cgroup2, securityfs, configfs, efivarfs, bpf,
//   mqueue and rpc_pipefs (statfs's f_type).
// - Where the file system keeps a copy of the attributes (FUSE, NFS, SMB, 9p, Ceph, AFS and the
//   like) and this system refuses statx (a container's system-call filter, an old kernel), no
//   change made on the server can be seen: fstat gives the kernel's copy, and so does every other
//   look (a new open, a read past the end, even a look by the name: FUSE asks again only once its
//   attribute timeout has passed, which may be a minute and more). A rewrite during the read would
//   give a digest of old and new bytes, a file that grew the digest of its start. Such a file is
//   refused before any read: FileHashError::CannotSeeChanges.
// A change that moves neither size nor modification time cannot be told from here: a rewrite
// that keeps both (touch -r; file systems whose times count whole seconds, such as FAT, exFAT
// or ext4 with 128-byte inodes), a store through another program's shared mapping, or a single
// write already under way at the open (its time is set as it starts, before its bytes land).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <system_error>

// The open file's status as its file system has it now. fstat answers from the kernel's copy of
// the attributes, which FUSE and NFS keep for a while (FUSE a second by default; on a read-only
// mount no read marks that copy stale): a file changed on the server meanwhile would look the
// same. statx with AT_STATX_FORCE_SYNC asks the server; a local file system answers from memory,
// as for fstat. Where statx is missing, fstat: older headers; a kernel (ENOSYS) or a container's
// system-call filter (EPERM, or ENOSYS) that refuses it; and the C library's stand-in for it on
// such a kernel, which refuses AT_STATX_FORCE_SYNC (EINVAL). Only the fields that the change rule
// reads are filled in. `fresh` tells whether statx asked the file system.
int FreshStatus(int fd, struct stat& info, bool& fresh);

// Whether the bytes read are the file's, judged at three moments: at the open, after each block,
// and at the end of the read, by the rules above.
class ChangeRule {
  public:
    // At the open: `opened` is the open file's status, and `fresh` whether the file system was
    // asked for it (FreshStatus).
    ChangeRule(int fd, const struct stat& opened, bool fresh);

    // Before the read: whether a change could be seen at all.
    std::error_code AtOpen() const;

    // The bytes the read should give, as far as the size tells (a pseudo-file's tells nothing).
    std::uint64_t Size() const { return static_cast<std::uint64_t>(opened_.st_size); }

    // After each block. A file that gives more bytes than its size is being written to: reading
    // on is pointless, and a file appended to fast enough would never end.
    std::error_code AfterBlock(std::uint64_t bytesRead) const;

    // At the end of the read: as many bytes as the size, the same size and modification time,
    // and a name that does not now lead to another file.
    std::error_code AtEnd(int fd, const char* path, std::uint64_t bytesRead) const;

  private:
    ChangeRule(int fd, const struct stat& opened, bool fresh, std::uint32_t type);

    // Whether a status had without asking the file system may be an old copy.
    bool MayBeOld(bool fresh) const { return !fresh && !pseudo_ && keepsAttributes_; }

    const struct stat opened_;
    const bool openedFresh_;
    const bool pseudo_;
    const bool keepsAttributes_;  // the file system keeps a copy of them
    // On overlayfs, any change to a file of a lower layer, even of metadata alone (a chmod, a
    // link, an extended attribute), first copies it up into the upper layer, with the same size
    // and times. A file with more than one link there cannot keep its inode through that (its
    // other names stay below), so its name then leads to another inode: the same file all the
    // same, as long as size and modification time are the same.
    const bool overlay_;
};
