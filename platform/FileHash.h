// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file-hash service: the 128-bit MD5 digest of a file's bytes, read from disk.
// Plain C++ with no GUI, so it can run on any thread; tests and the benchmark call it directly.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <system_error>

#include "digest/MD5.h"

struct MSIFILEHASHINFO {
    std::uint32_t dwFileHashInfoSize;  // must be sizeof(MSIFILEHASHINFO), 20
    std::uint32_t dwData[4];           // the digest's 16 bytes in memory order
};

struct FileHashProgress {
    // Called on the hashing thread: once with 0 as soon as the file's size is known, before the
    // first read (which may wait on slow storage), then after each block with the bytes done.
    std::function<void(std::uint64_t done, std::uint64_t total)> report;
    // Checked before each block is digested, and while the open waits; when set, hashing stops
    // with FileHashError::Cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

// Why a file got no digest, where the system has no errno value for it. The system's own
// reasons come as errno values in std::generic_category().
enum class FileHashError {
    Cancelled = 1,
    IsPipe,
    IsDevice,
    IsSocket,
    Changed,
    // Where the file system keeps a copy of a file's size and time (network and FUSE file
    // systems) and this system refuses to ask for them anew: a change could not be seen.
    CannotSeeChanges,
};
const std::error_category& FileHashCategory();
std::error_code make_error_code(FileHashError error);
template <>
struct std::is_error_code_enum<FileHashError> : std::true_type {};

// Reads at most `size` bytes of an open file; as read(2).
using ReadFunction = std::function<ssize_t(int fd, void* into, std::size_t size)>;

// Digests the regular file at `path` (bytes, as the kernel knows them). Anything but a regular
// file is refused without reading or waiting; an open that waits for another program to give up
// its lease on the file can be cancelled. A file that changed while it was read gets
// FileHashError::Changed and no digest: ChangeRule.h says when a file has changed, and when such a
// change could not be seen (FileHashError::CannotSeeChanges, refused before any read).
// `read` reads the file's blocks; ::read unless a test stands in for it.
std::error_code DigestFile(const char* path, const FileHashProgress* progress,
                           const ReadFunction& read, MD5Digest& digest);

// The same through the record of the window's file-hash call: options must be 0 and the record's
// size 20 (else EINVAL). On failure dwData is left unchanged.
std::error_code MsiGetFileHash(const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                               const FileHashProgress* progress = nullptr);

// The digest that a successful call left in the record.
MD5Digest FileHashDigest(const MSIFILEHASHINFO& record);

// The signature of MsiGetFileHash, so the window can be handed another service in tests.
using FileHashService = std::function<std::error_code(const char*, std::uint32_t, MSIFILEHASHINFO*,
                                                      const FileHashProgress*)>;
