// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A FUSE file system for the tests, with files that behave as some real ones do:
//   made-up   size 0 and a new modification time at every look, yet it reads as text, as the
//             /proc files that lxcfs provides in containers do;
//   blocking  4 MiB whose reads never return, as on a file system whose server hangs;
//             a read ends only when this program ends.
//   lost\uFFFD  (its name in UTF-8) 1 MiB whose first read fails; from then on the file system
//             answers no look-up, as a server that fails and then hangs.
// Usage: fuse_files MOUNTPOINT; it stays in the foreground until it is killed.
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
std::atomic<bool> failedARead{false};  // once set, look-ups wait for good

void* Init(fuse_conn_info*, fuse_config* config) {
    // Every look asks this program, as every look at an lxcfs file asks lxcfs.
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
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
    return -ENOENT;
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
    if (std::string_view(path) != "/") return -ENOENT;
    for (const char* name : {".", "..", "made-up", "blocking", kLost.data() + 1})
        fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info* file) {
    const std::string_view name = path;
    if (name != "/made-up" && name != "/blocking" && name != kLost) return -ENOENT;
    // Reads come here whatever the size says, as they do for lxcfs's files.
    file->direct_io = 1;
    return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    if (std::string_view(path) == "/blocking") {
        for (;;) pause();
    }
    if (std::string_view(path) == kLost) {
        failedARead = true;
        return -EIO;
    }
    if (offset >= static_cast<off_t>(kMadeUp.size())) return 0;
    const size_t length = std::min(size, kMadeUp.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, kMadeUp.data() + offset, length);
    return static_cast<int>(length);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MOUNTPOINT\n", argv[0]);
        return 2;
    }
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttributes;
    operations.readdir = ReadDirectory;
    operations.open = Open;
    operations.read = Read;
    char foreground[] = "-f";
    char* fuseArgv[] = {argv[0], foreground, argv[1], nullptr};
    return fuse_main(3, fuseArgv, &operations, nullptr);
}
