// The file-hash service over the MD5 unit, reading with plain POSIX calls.
#include "FileHash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "MD5.h"

namespace {

// Large enough that system calls cost nothing next to the digest, small enough that a cancel
// takes effect quickly even on a slow disk. The kernel's read-ahead, asked for below, keeps the
// disk busy while a block is digested.
constexpr std::size_t kBlockSize = 1u << 20;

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

    std::unique_ptr<std::uint8_t[]> buffer;
    try {
        buffer.reset(new std::uint8_t[kBlockSize]);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }

    const auto total = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t done = 0;
    MD5Context context;
    MD5Init(context);
    for (;;) {
        if (progress && progress->cancel && progress->cancel->load(std::memory_order_relaxed)) {
            explicit_bzero(&context, sizeof context);
            return FILEHASH_CANCELLED;
        }
        const ssize_t got = ::read(file.get(), buffer.get(), kBlockSize);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            explicit_bzero(&context, sizeof context);
            return static_cast<unsigned>(error);
        }
        if (got == 0) break;
        MD5Update(context, buffer.get(), static_cast<std::uint32_t>(got));
        done += static_cast<std::uint64_t>(got);
        if (progress && progress->report) progress->report(done, total);
    }

    MD5Digest digest;
    MD5Final(context, digest);
    std::memcpy(record->dwData, digest.data(), sizeof record->dwData);
    return 0;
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
        default: {
            char text[256];
            // The GNU strerror_r, which may return a static text instead of filling `text`.
            return strerror_r(static_cast<int>(code), text, sizeof text);
        }
    }
}
