// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file-hash service over the MD5 unit, reading with plain POSIX calls.
#include "FileHash.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <string.h>  // explicit_bzero, which <cstring> need not declare
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

namespace {

// Reading a cached file costs the kernel's copy out of the page cache, 5 to 9 per cent of the
// digest's own time when both run on one core. So a reader thread copies blocks ahead into a
// ring while the caller's thread digests the ones already copied, and the copy runs on the other
// core. Blocks of 1 MiB in a ring of four measured best: fewer blocks, or a reader woken more
// often than every 2 MiB, measured slower. The read-ahead asked for below keeps the disk busy too.
constexpr std::size_t kBlockSize = 1u << 20;
constexpr std::uint64_t kRingBlocks = 4;
constexpr std::size_t kHugePageSize = 2u << 20;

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

bool SameSizeAndModificationTime(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Files made up as they are read: /proc and /sys give sizes that say nothing of their content (0,
// a page, or 256 where a normal user may read 64) and times that may move on every look.
bool IsPseudoFile(int fd) {
    struct statfs where {};
    return ::fstatfs(fd, &where) == 0 &&
           (where.f_type == PROC_SUPER_MAGIC || where.f_type == SYSFS_MAGIC);
}

// 0 while `path` still leads to the file that was read, or no longer leads anywhere (unlinked,
// renamed away: its bytes were read whole); FILEHASH_CHANGED once it names another file.
unsigned CheckNameStillLeadsTo(const char* path, const struct stat& read) {
    struct stat now {};
    if (::stat(path, &now) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    return now.st_dev == read.st_dev && now.st_ino == read.st_ino ? 0 : FILEHASH_CHANGED;
}

// Memory on huge pages where the system gives them (transparent huge pages on request). On a
// virtual machine, touching 4 MiB of fresh small pages took 11 ms of page faults, more than
// digesting a file of that size; two huge pages took under half a millisecond.
class HugePageMemory {
  public:
    explicit HugePageMemory(std::size_t size) : size_(size) {
        // Mapped with room to spare, then trimmed to start on a huge-page boundary.
        const std::size_t spare = kHugePageSize;
        void* mapped = ::mmap(nullptr, size + spare, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return;
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + spare - 1) & ~(std::uintptr_t{spare} - 1);
        if (aligned > start) ::munmap(mapped, aligned - start);
        if (const std::size_t tail = start + spare - aligned)
            ::munmap(reinterpret_cast<void*>(aligned + size), tail);
        data_ = reinterpret_cast<std::uint8_t*>(aligned);
        ::madvise(data_, size, MADV_HUGEPAGE);  // a hint: small pages work too
    }
    ~HugePageMemory() {
        if (data_) ::munmap(data_, size_);
    }
    HugePageMemory(const HugePageMemory&) = delete;
    HugePageMemory& operator=(const HugePageMemory&) = delete;
    std::uint8_t* get() const { return data_; }

  private:
    const std::size_t size_;
    std::uint8_t* data_ = nullptr;
};

// Reads a file's blocks ahead into a ring on a thread of its own. Next() hands them out in file
// order; each must be given back with Release() before the next is asked for. Reading stops at
// the end of the file, at a read error, at a cancel, or once more than `limit` bytes have come:
// a file growing as it is read, where reading on is pointless and one appended to fast enough
// would never end. A file expected to fit in one block is read on the caller's thread instead,
// into a single block: there a thread and a ring cost more than they save.
class ReadAhead {
  public:
    ReadAhead(int fd, std::uint64_t expected, std::uint64_t limit, const std::atomic<bool>* cancel)
        : fd_(fd),
          limit_(limit),
          cancel_(cancel),
          blocks_(expected > kBlockSize ? kRingBlocks : 1),
          ring_(blocks_ * kBlockSize) {
        if (!ring_.get()) {
            End(ENOMEM);
        } else if (blocks_ > 1) {
            try {
                thread_ = std::thread([this] {
                    while (WaitForSpace() && ReadBlock()) {
                    }
                });
            } catch (const std::system_error& e) {
                End(static_cast<unsigned>(e.code().value()));
            }
        }
    }

    ~ReadAhead() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        spaceFree_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next block, once it is read; empty at the end, or when Error() has a reason.
    std::span<const std::uint8_t> Next() {
        // With no reader thread this one is the reading side, and reads here.
        if (!thread_.joinable() && filled_ == taken_ && !ended_) ReadBlock();
        std::unique_lock lock(mutex_);
        blockReady_.wait(lock, [this] { return filled_ > taken_ || ended_; });
        if (filled_ == taken_ || error_ != 0) return {};
        const std::uint64_t slot = taken_ % blocks_;
        return {ring_.get() + slot * kBlockSize, sizes_[slot]};
    }

    void Release() {
        bool wakeReader = false;
        {
            const std::lock_guard lock(mutex_);
            ++taken_;
            wakeReader = readerWaiting_ && filled_ - taken_ <= blocks_ / 2;
        }
        if (wakeReader) spaceFree_.notify_one();
    }

    // Why reading stopped early: an errno value, FILEHASH_CANCELLED or FILEHASH_CHANGED; 0 if
    // it did not.
    unsigned Error() {
        const std::lock_guard lock(mutex_);
        return error_;
    }

  private:
    // Once the ring is full, the reader waits until half of it is free, so that the two threads
    // wake each other once every few blocks rather than for each. False when told to stop.
    bool WaitForSpace() {
        std::unique_lock lock(mutex_);
        if (filled_ - taken_ == blocks_) {
            readerWaiting_ = true;
            spaceFree_.wait(lock, [this] { return stopping_ || filled_ - taken_ <= blocks_ / 2; });
            readerWaiting_ = false;
        }
        return !stopping_;
    }

    // Reads the next block into the ring; false once reading has ended. Only the reading side
    // changes filled_, so it may look at it without the lock.
    bool ReadBlock() {
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) return End(FILEHASH_CANCELLED);
        const std::uint64_t slot = filled_ % blocks_;
        ssize_t got;
        do got = ::read(fd_, ring_.get() + slot * kBlockSize, kBlockSize);
        while (got < 0 && errno == EINTR);
        if (got < 0) return End(static_cast<unsigned>(errno));
        if (got == 0) return End(0);
        bytesRead_ += static_cast<std::uint64_t>(got);
        if (bytesRead_ > limit_) return End(FILEHASH_CHANGED);
        {
            const std::lock_guard lock(mutex_);
            sizes_[slot] = static_cast<std::size_t>(got);
            ++filled_;
        }
        blockReady_.notify_one();
        return true;
    }

    bool End(unsigned error) {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
            error_ = error;
        }
        blockReady_.notify_one();
        return false;
    }

    const int fd_;
    const std::uint64_t limit_;
    const std::atomic<bool>* const cancel_;
    const std::uint64_t blocks_;
    const HugePageMemory ring_;
    std::uint64_t bytesRead_ = 0;  // the reading side's own
    std::thread thread_;

    std::mutex mutex_;  // guards what follows
    std::condition_variable blockReady_, spaceFree_;
    std::size_t sizes_[kRingBlocks] = {};
    std::uint64_t filled_ = 0, taken_ = 0;  // blocks read, and blocks the digest is done with
    bool ended_ = false, stopping_ = false, readerWaiting_ = false;
    unsigned error_ = 0;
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
    const bool pseudo = IsPseudoFile(file.get());
    const bool sizeIsLength = !pseudo && total != 0;
    const auto report = [progress, total](std::uint64_t bytes) {
        if (progress && progress->report) progress->report(bytes, total);
    };
    const std::atomic<bool>* cancel = progress ? progress->cancel : nullptr;
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    MD5Context context;
    MD5Init(context);
    const auto fail = [&context](unsigned code) {
        explicit_bzero(&context, sizeof context);
        return code;
    };
    report(0);
    std::uint64_t done = 0;
    {
        ReadAhead reader(file.get(), total, sizeIsLength ? total : UINT64_MAX, cancel);
        for (;;) {
            if (cancelled()) return fail(FILEHASH_CANCELLED);
            const std::span<const std::uint8_t> block = reader.Next();
            if (block.empty()) break;
            MD5Update(context, block.data(), static_cast<std::uint32_t>(block.size()));
            reader.Release();
            done += block.size();
            report(done);
            // Files of size 0 outside /proc and /sys (cgroup and debugfs files, say) are read as
            // they come too. One that has gained a size is being written to: left at once, like
            // one growing past its size.
            if (!pseudo && total == 0) {
                struct stat now {};
                if (::fstat(file.get(), &now) != 0) return fail(static_cast<unsigned>(errno));
                if (now.st_size != 0) return fail(FILEHASH_CHANGED);
            }
        }
        if (unsigned error = reader.Error()) return fail(error);
    }
    // After the last read, a file must have given as many bytes as its size and kept its size and
    // modification time (a file of size 0 only its size: it may be made up as it is read), and
    // its name must not have come to name another file.
    if (!pseudo) {
        struct stat after {};
        if (::fstat(file.get(), &after) != 0) return fail(static_cast<unsigned>(errno));
        const bool changed = sizeIsLength
                                 ? done != total || !SameSizeAndModificationTime(info, after)
                                 : after.st_size != 0;
        if (changed) return fail(FILEHASH_CHANGED);
        if (unsigned error = CheckNameStillLeadsTo(path, info)) return fail(error);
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
