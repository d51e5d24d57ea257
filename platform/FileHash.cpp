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
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <system_error>
#include <thread>

namespace {

// Reading a cached file costs the kernel's copy out of the page cache, 5 to 9 per cent of the
// digest's own time when both run on one core. So a reader thread copies blocks ahead into a
// ring while the caller's thread digests the ones already copied, and the copy runs on the other
// core. Blocks of 1 MiB in a ring of four measured best: fewer blocks, or a reader woken more
// often than every 2 MiB, measured slower. The read-ahead asked for below keeps the disk busy too.
// A file of one block gains nothing from a second thread, and is read on the caller's.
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
    if (::stat(path, &now) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : static_cast<unsigned>(errno);
    return now.st_dev == read.st_dev && now.st_ino == read.st_ino ? 0 : FILEHASH_CHANGED;
}

// Memory on huge pages where the system gives them (transparent huge pages on request), for the
// ring. On a virtual machine its 4 MiB on fresh small pages cost about a thousand page faults
// more, and the first digest of a cached 5 MiB file in a process 8.8 ms instead of 7.8 ms.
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

// What the digest does with each block, in file order: 0 to go on, or the reason to stop.
using BlockSink = std::function<unsigned(std::span<const std::uint8_t>)>;

// Reads a file a block at a time. A file that gives more than `limit` bytes is growing as it is
// read: reading on is pointless, and one appended to fast enough would never end.
class BlockReader {
  public:
    BlockReader(int fd, std::uint64_t limit) : fd_(fd), limit_(limit) {}

    // Reads the next block into `into` and its length into `length`, 0 at the end of the file.
    // Returns 0, an errno value, or FILEHASH_CHANGED past the limit.
    unsigned Read(std::uint8_t* into, std::size_t& length) {
        ssize_t got;
        do got = ::read(fd_, into, kBlockSize);
        while (got < 0 && errno == EINTR);
        if (got < 0) return static_cast<unsigned>(errno);
        length = static_cast<std::size_t>(got);
        bytesRead_ += length;
        return bytesRead_ > limit_ ? FILEHASH_CHANGED : 0;
    }

  private:
    const int fd_;
    const std::uint64_t limit_;
    std::uint64_t bytesRead_ = 0;
};

// Reads and digests by turns on the caller's thread, through one ordinary buffer.
unsigned ReadInPlace(BlockReader& reader, const BlockSink& sink) {
    const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kBlockSize]);
    if (!buffer) return ENOMEM;
    for (;;) {
        std::size_t length = 0;
        if (unsigned error = reader.Read(buffer.get(), length)) return error;
        if (length == 0) return 0;
        if (unsigned stop = sink({buffer.get(), length})) return stop;
    }
}

// Reads blocks ahead into a ring on a thread of its own while the caller's thread digests the
// ones already read. The two share only what mutex_ guards: the reader fills a slot, then counts
// it in filled_; the digest takes it, then counts it in taken_, which frees the slot.
class ReadAhead {
  public:
    // Starts the reader, if a thread and the ring's memory can be had: see Started().
    explicit ReadAhead(BlockReader& reader) : reader_(reader), ring_(kRingBlocks * kBlockSize) {
        if (!ring_.get()) return;
        try {
            thread_ = std::thread([this] { ReadAll(); });
        } catch (const std::system_error&) {
            // No thread to be had (EAGAIN): the caller reads in place instead.
        }
    }

    // Stops the reader after the read it may be in, and waits for it.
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

    bool Started() const { return thread_.joinable(); }

    // Hands every block to `sink` in file order; returns what stopped it, or 0 at the end.
    unsigned Digest(const BlockSink& sink) {
        for (;;) {
            std::span<const std::uint8_t> block;
            {
                std::unique_lock lock(mutex_);
                blockReady_.wait(lock, [this] { return filled_ > taken_ || ended_; });
                if (error_ != 0) return error_;
                if (filled_ == taken_) return 0;  // every block digested
                const std::uint64_t slot = taken_ % kRingBlocks;
                block = {ring_.get() + slot * kBlockSize, sizes_[slot]};
            }
            if (unsigned stop = sink(block)) return stop;
            bool wakeReader = false;
            {
                const std::lock_guard lock(mutex_);
                ++taken_;
                wakeReader = readerWaiting_ && filled_ - taken_ <= kRingBlocks / 2;
            }
            if (wakeReader) spaceFree_.notify_one();
        }
    }

  private:
    // The reader thread's loop. Once the ring is full it waits until half of it is free, so that
    // the two threads wake each other once every few blocks rather than for each.
    void ReadAll() {
        for (;;) {
            std::uint8_t* slot;
            {
                std::unique_lock lock(mutex_);
                if (filled_ - taken_ == kRingBlocks) {
                    readerWaiting_ = true;
                    spaceFree_.wait(
                        lock, [this] { return stopping_ || filled_ - taken_ <= kRingBlocks / 2; });
                    readerWaiting_ = false;
                }
                if (stopping_) return;
                slot = ring_.get() + filled_ % kRingBlocks * kBlockSize;
            }
            std::size_t length = 0;
            const unsigned error = reader_.Read(slot, length);
            const bool end = error != 0 || length == 0;
            {
                const std::lock_guard lock(mutex_);
                if (end) {
                    ended_ = true;
                    error_ = error;
                } else {
                    sizes_[filled_ % kRingBlocks] = length;
                    ++filled_;
                }
            }
            blockReady_.notify_one();
            if (end) return;
        }
    }

    BlockReader& reader_;  // the reader thread's while it runs
    const HugePageMemory ring_;

    std::mutex mutex_;  // guards what follows
    std::condition_variable blockReady_, spaceFree_;
    std::size_t sizes_[kRingBlocks] = {};
    std::uint64_t filled_ = 0, taken_ = 0;  // blocks read, and blocks the digest is done with
    bool ended_ = false, stopping_ = false, readerWaiting_ = false;
    unsigned error_ = 0;  // why reading ended early: an errno value or FILEHASH_CHANGED

    std::thread thread_;  // last: started once everything it uses exists
};

// A file of one block is read in place: there a thread and a ring cost more than they save.
// Larger ones are read ahead, or in place where no reader thread or ring can be had.
unsigned ReadAndDigest(BlockReader& reader, std::uint64_t size, const BlockSink& sink) {
    if (size > kBlockSize) {
        ReadAhead ahead(reader);
        if (ahead.Started()) return ahead.Digest(sink);
    }
    return ReadInPlace(reader, sink);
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

    const auto total = static_cast<std::uint64_t>(info.st_size);
    const bool pseudo = IsPseudoFile(file.get());
    const bool sizeIsLength = !pseudo && total != 0;
    const auto report = [progress, total](std::uint64_t bytes) {
        if (progress && progress->report) progress->report(bytes, total);
    };
    const std::atomic<bool>* cancel = progress ? progress->cancel : nullptr;
    MD5Context context;
    MD5Init(context);
    const auto fail = [&context](unsigned code) {
        explicit_bzero(&context, sizeof context);
        return code;
    };
    report(0);
    std::uint64_t done = 0;
    const BlockSink digestBlock = [&](std::span<const std::uint8_t> block) -> unsigned {
        if (cancel && cancel->load(std::memory_order_relaxed)) return FILEHASH_CANCELLED;
        MD5Update(context, block.data(), static_cast<std::uint32_t>(block.size()));
        done += block.size();
        report(done);
        // Files of size 0 outside /proc and /sys (cgroup and debugfs files, say) are read as they
        // come too. One that has gained a size is being written to: left at once, like one
        // growing past its size.
        if (!pseudo && total == 0) {
            struct stat now {};
            if (::fstat(file.get(), &now) != 0) return static_cast<unsigned>(errno);
            if (now.st_size != 0) return FILEHASH_CHANGED;
        }
        return 0;
    };
    BlockReader reader(file.get(), sizeIsLength ? total : UINT64_MAX);
    if (unsigned error = ReadAndDigest(reader, total, digestBlock)) return fail(error);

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
