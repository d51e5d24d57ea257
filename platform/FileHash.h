// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file-hash service: the 128-bit MD5 digest of a file's bytes, read from disk.
// Plain C++ with no GUI, so it can run on any thread; tests and the benchmark call it directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "MD5.h"

struct MSIFILEHASHINFO {
    std::uint32_t dwFileHashInfoSize;  // must be sizeof(MSIFILEHASHINFO), 20
    std::uint32_t dwData[4];           // the digest's 16 bytes in memory order
};

struct FileHashProgress {
    // Called on the hashing thread: once with 0 as soon as the file's size is known, before the
    // first read (which may wait on slow storage), then after each block with the bytes done.
    std::function<void(std::uint64_t done, std::uint64_t total)> report;
    // Checked before each block is digested; when set, hashing stops with FILEHASH_CANCELLED.
    const std::atomic<bool>* cancel = nullptr;
};

// Results besides 0 (success) and errno values from the system.
constexpr unsigned FILEHASH_CANCELLED = 0x10001;
constexpr unsigned FILEHASH_BAD_ARGUMENT = 0x10002;
constexpr unsigned FILEHASH_IS_PIPE = 0x10003;
constexpr unsigned FILEHASH_IS_DEVICE = 0x10004;
constexpr unsigned FILEHASH_IS_SOCKET = 0x10005;
constexpr unsigned FILEHASH_CHANGED = 0x10006;

// Digests the regular file at `path` (bytes, as the kernel knows them) into record->dwData.
// options must be 0. Anything but a regular file is refused without reading or waiting.
// A file that changed while it was read gets FILEHASH_CHANGED and no digest:
// - Content changed = the bytes read differ from the size at the start, or the open file's size
//   or modification time (with nanoseconds) differ at the end. A change of metadata alone is not
//   a change (ctime is not compared): a hard link made, a chmod, an extended attribute set.
// - The name now naming another file (an editor's save: a new file renamed over the old one) is
//   a change: at the end, the path no longer leads to the file that was read (stat(path) gives
//   another st_dev/st_ino). A name that is gone (ENOENT at the end: unlink, rename away) is not:
//   its bytes were read whole, as md5sum does.
// - Pseudo-files whose size says nothing of their content (all of /proc, and /sys) are read as
//   they come. Elsewhere a file of size 0 is read as it comes while its size stays 0 (cgroup and
//   debugfs files are made up as they are read); one that gains a size is being written to.
// A change that moves neither size nor modification time (a store through another program's
// shared mapping of the file, or a single write still copying when the reading began) cannot be
// told from here.
// Returns 0, or a code that FileHashErrorText explains; on failure dwData is left unchanged.
unsigned MsiGetFileHash(const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                        const FileHashProgress* progress = nullptr);

// The digest that a successful call left in the record.
MD5Digest FileHashDigest(const MSIFILEHASHINFO& record);

// The reason for a result code, in the system's words ("No such file or directory", ...).
std::string FileHashErrorText(unsigned code);

// The signature of MsiGetFileHash, so the window can be handed another service in tests.
using FileHashService =
    std::function<unsigned(const char*, std::uint32_t, MSIFILEHASHINFO*, const FileHashProgress*)>;
