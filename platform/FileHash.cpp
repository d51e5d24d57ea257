// The file-hash service over the MD5 unit, reading with plain POSIX calls.
#include "FileHash.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <string.h>  // explicit_bzero, which <cstring> need not declare
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The copy out of the page cache is the one cost that reading adds to the digest, a few per cent.
// Blocks from 256 KiB to 1 MiB measured alike and smaller ones slower; the smallest of those stays
// well inside a core's L2 cache between the copy and the digest, and lets a cancel take effect
// sooner on a slow disk. The kernel copies a little faster into a page-aligned block. The
// read-ahead asked for below keeps the disk busy while a block is digested.
constexpr std::size_t kBlockSize = 256u << 10;
constexpr std::size_t kPageSize = 4096;

unsigned RefuseUnlessRegular(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return 0;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (S_ISFIFO(info.st_mode)) return FILEHASH_IS_PIPE;
    if (S_ISSOCK(info.st_mode)) return FILEHASH_IS_SOCKET;
    return FILEHASH_IS_DEVICE;  // character or block device
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

bool SameSizeAndTimes(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the file's size is the length of its content. Pseudo-files are made up as they are read:
// /proc gives 0 and /sys a page whatever they hold, and their times may move on every look.
bool SizeIsContentLength(int fd, const struct stat& info) {
    if (info.st_size == 0) return false;
    struct statfs where {};
    return ::fstatfs(fd, &where) != 0 || where.f_type != SYSFS_MAGIC;
}

}  // namespace

unsigned MsiGetFileHash(const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                        const FileHashProgress* progress) {
    if (path == nullptr || record == nullptr || options != 0 ||
        record->dwFileHashInfoSize != sizeof(MSIFILEHASHINFO))
        return FILEHASH_BAD_ARGUMENT;

    // Look before opening: opening a device can have effects of its own, and a FIFO
    // opened for reading waits for a writer.
    struct stat info {};
    if (::stat(path, &info) != 0) return static_cast<unsigned>(errno);
    if (unsigned refused = RefuseUnlessRegular(info)) return refused;

    // O_NONBLOCK so that a file swapped for a FIFO after the look cannot block the open.
    FileDescriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return static_cast<unsigned>(errno);
    if (::fstat(file.get(), &info) != 0) return static_cast<unsigned>(errno);
    if (unsigned refused = RefuseUnlessRegular(info)) return refused;
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(
        static_cast<std::uint8_t*>(std::aligned_alloc(kPageSize, kBlockSize)), &std::free);
    if (!buffer) return ENOMEM;

    const auto total = static_cast<std::uint64_t>(info.st_size);
    const bool sizeIsLength = SizeIsContentLength(file.get(), info);
    const auto report = [progress, total](std::uint64_t bytes) {
        if (progress && progress->report) progress->report(bytes, total);
    };
    std::uint64_t done = 0;
    MD5Context context;
    MD5Init(context);
    const auto fail = [&context](unsigned code) {
        explicit_bzero(&context, sizeof context);
        return code;
    };
    report(0);
    for (;;) {
        if (progress && progress->cancel && progress->cancel->load(std::memory_order_relaxed))
            return fail(FILEHASH_CANCELLED);
        const ssize_t got = ::read(file.get(), buffer.get(), kBlockSize);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(static_cast<unsigned>(errno));
        }
        if (got == 0) break;
        done += static_cast<std::uint64_t>(got);
        // Growing as it is read: no point in reading on, and a file being appended to fast
        // enough would keep us reading for ever.
        if (sizeIsLength && done > total) return fail(FILEHASH_CHANGED);
        MD5Update(context, buffer.get(), static_cast<std::uint32_t>(got));
        report(done);
    }
    if (sizeIsLength || info.st_size == 0) {
        struct stat after {};
        if (::fstat(file.get(), &after) != 0) return fail(static_cast<unsigned>(errno));
        if (sizeIsLength && (done != total || !SameSizeAndTimes(info, after)))
            return fail(FILEHASH_CHANGED);
        // A /proc file keeps its size of 0 however much it gives; an empty file that has a
        // size now was written to while it was read.
        if (info.st_size == 0 && after.st_size != 0) return fail(FILEHASH_CHANGED);
    }

    MD5Digest digest;
    MD5Final(context, digest);
    std::memcpy(record->dwData, digest.data(), sizeof record->dwData);
    return 0;
}

MD5Digest FileHashDigest(const MSIFILEHASHINFO& record) {
    MD5Digest digest;
    static_assert(sizeof record.dwData == std::tuple_size_v<MD5Digest>);
    std::memcpy(digest.data(), record.dwData, digest.size());
    return digest;
}

std::string FileHashErrorText(unsigned code) {
    switch (code) {
        case 0:
            return "Success";
        case FILEHASH_CANCELLED:
            return "Cancelled";
        case FILEHASH_BAD_ARGUMENT:
            return "Invalid argument";
        case FILEHASH_IS_PIPE:
            return "Is a pipe, not a regular file";
        case FILEHASH_IS_DEVICE:
            return "Is a device, not a regular file";
        case FILEHASH_IS_SOCKET:
            return "Is a socket, not a regular file";
        case FILEHASH_CHANGED:
            return "The file changed while it was being read";
        default: {
            char text[256];
            // The GNU strerror_r, which may return a static text instead of filling `text`.
            return strerror_r(static_cast<int>(code), text, sizeof text);
        }
    }
}
