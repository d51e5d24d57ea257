// The file-hash service over the MD5 unit, reading with plain POSIX calls.
#include "FileHash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "MD5.h"

namespace {

constexpr std::size_t kBlockSize = 1u << 20;

unsigned RefuseUnlessRegular(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return 0;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (S_ISFIFO(info.st_mode)) return FILEHASH_IS_PIPE;
    if (S_ISSOCK(info.st_mode)) return FILEHASH_IS_SOCKET;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return FILEHASH_IS_DEVICE;
    return FILEHASH_IS_DEVICE;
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

// Reads the file on a thread of its own into two buffers in turn, so that copying the next block
// from the system overlaps digesting this one.
class BlockReader {
  public:
    struct Block {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;  // 0 at the end of the file
        int error = 0;
    };

    explicit BlockReader(int fd) : fd_(fd) {
        for (Slot& slot : slots_) slot.data.reset(new std::uint8_t[kBlockSize]);
        thread_ = std::thread([this] { Run(); });
    }
    ~BlockReader() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // Waits for the next block; it stays valid until Release.
    Block Next() {
        Slot& slot = slots_[next_];
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slot.full; });
        return {slot.data.get(), slot.size, slot.error};
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            slots_[next_].full = false;
        }
        changed_.notify_all();
        next_ ^= 1;
    }

  private:
    struct Slot {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size = 0;
        int error = 0;
        bool full = false;
    };

    void Run() {
        for (unsigned index = 0;; index ^= 1) {
            Slot& slot = slots_[index];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !slot.full || stop_; });
                if (stop_) return;
            }
            int error = 0;
            const std::size_t size = ReadFully(slot.data.get(), error);
            {
                std::lock_guard lock(mutex_);
                slot.size = size;
                slot.error = error;
                slot.full = true;
            }
            changed_.notify_all();
            if (size == 0 || error != 0) return;
        }
    }

    // Fills the buffer unless the file ends first; short reads are continued.
    std::size_t ReadFully(std::uint8_t* buffer, int& error) {
        std::size_t filled = 0;
        while (filled < kBlockSize) {
            const ssize_t got = ::read(fd_, buffer + filled, kBlockSize - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = errno;
                return 0;
            }
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
        }
        return filled;
    }

    const int fd_;
    Slot slots_[2];
    unsigned next_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::thread thread_;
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

    const auto total = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t done = 0;
    MD5Context context;
    MD5Init(context);
    unsigned result = 0;
    try {
        BlockReader reader(file.get());
        for (;;) {
            if (progress && progress->cancel && progress->cancel->load(std::memory_order_relaxed)) {
                result = FILEHASH_CANCELLED;
                break;
            }
            const BlockReader::Block block = reader.Next();
            if (block.error != 0) {
                result = static_cast<unsigned>(block.error);
                break;
            }
            if (block.size == 0) break;
            MD5Update(context, block.data, static_cast<std::uint32_t>(block.size));
            reader.Release();
            done += block.size;
            if (progress && progress->report) progress->report(done, total);
        }
    } catch (const std::bad_alloc&) {
        result = ENOMEM;
    } catch (const std::system_error& error) {  // no thread could be started
        result = static_cast<unsigned>(error.code().value());
    }
    if (result != 0) {
        explicit_bzero(&context, sizeof context);
        return result;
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
