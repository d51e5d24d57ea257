// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A FUSE file system for the tests, with files that behave as some real ones do:
//   made-up   size 0 and a new modification time at every look, yet it reads as text, as the
//             /proc files that lxcfs provides in containers do;
//   blocking  4 MiB whose reads never return, as on a file system whose server hangs;
//             a read ends only when this program ends;
//   lost\uFFFD  (its name in UTF-8) 1 MiB whose first read fails; from then on the file system
//             answers no look-up, as a server that fails and then hangs;
//   changing  4 MiB whose content and modification time change, as on the server of a network
//             file system, once a read reaches its second half (once per mount);
//   growing   4 MiB that grow to 8 MiB, with a new modification time, once a read reaches their
//             second half (once per mount), as a file appended to on the server;
//   steady    4 MiB that never change.
// Usage: fuse_files [--read-only | --read-only-long] MOUNTPOINT; it stays in the foreground
// until it is killed. Normally every look asks this program, as every look at an lxcfs file asks
// lxcfs. With --read-only it is mounted read-only and the kernel keeps the attributes and names
// it was given for a second, its default, as for `sshfs -o ro` or a read-only rclone mount; with
// --read-only-long for a minute (`-o attr_timeout=60`).
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

constexpr std::string_view kMadeUp = "cpu MHz\t\t: 1234.567\nmodel name\t: Test CPU\n";
constexpr off_t kBlockingSize = 4 << 20;
constexpr std::string_view kLost = "/lost\xEF\xBF\xBD";
constexpr off_t kLostSize = 1 << 20;
std::atomic<bool> failedARead{false};   // once set, look-ups wait for good
constexpr off_t kRemoteSize = 4 << 20;  // changing, steady, and growing before it grows
constexpr timespec kWritten{1700000000, 0};
constexpr timespec kRewritten{1700000060, 500};

bool cached = false;                 // --read-only or --read-only-long
bool cachedLong = false;             // --read-only-long
std::atomic<bool> rewritten{false};  // changing has its new content and time
std::atomic<bool> grown{false};      // growing has grown

// The byte at `offset` of changing or steady: before (0) or after (1) changing's rewrite.
char RemoteByte(off_t offset, int version) {
    const auto i = static_cast<unsigned long>(offset);
    return static_cast<char>((i * 131 + (i >> 12) * 7) ^ (version == 0 ? 0u : 0xa5u));
}

void* Init(fuse_conn_info*, fuse_config* config) {
    if (cachedLong) {
        config->attr_timeout = 60;
        config->entry_timeout = 60;
    }
    if (!cached) {
        config->attr_timeout = 0;
        config->entry_timeout = 0;
        config->negative_timeout = 0;
    }
    return nullptr;
}

int GetAttributes(const char* path, struct stat* info, fuse_file_info*) {
    if (failedARead) {
        for (;;) pause();
    }
    std::memset(info, 0, sizeof *info);
    const std::string_view name = path;
    if (name == "/") {
        info->st_mode = S_IFDIR | 0755;
        info->st_nlink = 2;
        return 0;
    }
    info->st_mode = S_IFREG | 0444;
    info->st_nlink = 1;
    if (name == "/made-up") {
        clock_gettime(CLOCK_REALTIME, &info->st_mtim);
        return 0;
    }
    if (name == "/blocking") {
        info->st_size = kBlockingSize;
        return 0;
    }
    if (name == kLost) {
        info->st_size = kLostSize;
        return 0;
    }
    if (name == "/changing" || name == "/steady") {
        info->st_size = kRemoteSize;
        info->st_mtim = name == "/changing" && rewritten ? kRewritten : kWritten;
        return 0;
    }
    if (name == "/growing") {
        info->st_size = grown ? 2 * kRemoteSize : kRemoteSize;
        info->st_mtim = grown ? kRewritten : kWritten;
        return 0;
    }
    return -ENOENT;
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
    if (std::string_view(path) != "/") return -ENOENT;
    for (const char* name :
         {".", "..", "made-up", "blocking", "changing", "growing", "steady", kLost.data() + 1})
        fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info* file) {
    const std::string_view name = path;
    // changing, growing and steady are read through the page cache, as a network file system's
    // are.
    if (name == "/changing" || name == "/growing" || name == "/steady") return 0;
    if (name != "/made-up" && name != "/blocking" && name != kLost) return -ENOENT;
    // Reads come here whatever the size says, as they do for lxcfs's files.
    file->direct_io = 1;
    return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    const std::string_view name = path;
    if (name == "/blocking") {
        for (;;) pause();
    }
    if (name == kLost) {
        failedARead = true;
        return -EIO;
    }
    if (name == "/changing" || name == "/steady") {
        if (name == "/changing" && offset >= kRemoteSize / 2) rewritten = true;
        const int version = name == "/changing" && rewritten ? 1 : 0;
        const off_t end = std::min(offset + static_cast<off_t>(size), kRemoteSize);
        for (off_t at = offset; at < end; ++at) buffer[at - offset] = RemoteByte(at, version);
        return static_cast<int>(std::max(end - offset, off_t{0}));
    }
    if (name == "/growing") {
        if (offset >= kRemoteSize / 2) grown = true;
        const off_t end =
            std::min(offset + static_cast<off_t>(size), grown ? 2 * kRemoteSize : kRemoteSize);
        for (off_t at = offset; at < end; ++at) buffer[at - offset] = RemoteByte(at, 0);
        return static_cast<int>(std::max(end - offset, off_t{0}));
    }
    if (offset >= static_cast<off_t>(kMadeUp.size())) return 0;
    const size_t length = std::min(size, kMadeUp.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, kMadeUp.data() + offset, length);
    return static_cast<int>(length);
}

}  // namespace

int main(int argc, char** argv) {
    cachedLong = argc == 3 && std::string_view(argv[1]) == "--read-only-long";
    cached = cachedLong || (argc == 3 && std::string_view(argv[1]) == "--read-only");
    if (argc != 2 && !cached) {
        std::fprintf(stderr, "usage: %s [--read-only] MOUNTPOINT\n", argv[0]);
        return 2;
    }
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttributes;
    operations.readdir = ReadDirectory;
    operations.open = Open;
    operations.read = Read;
    char foreground[] = "-f";
    char option[] = "-o";
    char readOnly[] = "ro";
    char* mountPoint = argv[argc - 1];
    char* plainArgv[] = {argv[0], foreground, mountPoint, nullptr};
    char* readOnlyArgv[] = {argv[0], foreground, option, readOnly, mountPoint, nullptr};
    if (cached) return fuse_main(5, readOnlyArgv, &operations, nullptr);
    return fuse_main(3, plainArgv, &operations, nullptr);
}
