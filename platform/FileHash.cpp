// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The file-hash service over the MD5 unit, reading with plain POSIX calls: open, read, verify.
#include "FileHash.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <string.h>  // explicit_bzero, which <cstring> need not declare
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Reading a cached file costs the kernel's copy out of the page cache, a few per cent of the
// digest's own time when both run on one core. So a reader thread copies blocks ahead into a
// ring while the caller's thread digests the ones already copied, and the copy runs on another
// core. Blocks of 1 MiB in a ring of four measured best (bench/): fewer blocks, or a reader woken
// more often than every 2 MiB, measured slower. A file of one block gains nothing from a second
// thread, and is read on the caller's.
constexpr std::size_t kBlockSize = 1u << 20;
constexpr std::uint64_t kRingBlocks = 4;
constexpr std::size_t kHugePageSize = 2u << 20;
// How often an open that waits for a lease to be given up tries again.
constexpr auto kLeaseRetry = std::chrono::milliseconds(50);

class FileHashCategoryImpl : public std::error_category {
  public:
    const char* name() const noexcept override { return "filehash"; }
    std::string message(int code) const override {
        switch (static_cast<FileHashError>(code)) {
            case FileHashError::Cancelled:
                return "Cancelled";
            case FileHashError::IsPipe:
                return "Is a pipe, not a regular file";
            case FileHashError::IsDevice:
                return "Is a device, not a regular file";
            case FileHashError::IsSocket:
                return "Is a socket, not a regular file";
            case FileHashError::Changed:
                return "The file changed while it was being read";
        }
        return "Unknown error " + std::to_string(code);
    }
};

std::error_code LastSystemError() {
    return {errno, std::generic_category()};
}

bool IsCancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

std::error_code RefuseUnlessRegular(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return {};
    if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    if (S_ISFIFO(info.st_mode)) return FileHashError::IsPipe;
    if (S_ISSOCK(info.st_mode)) return FileHashError::IsSocket;
    return FileHashError::IsDevice;  // character or block device
}

// The open file's status as its file system has it now. fstat answers from the kernel's copy of
// the attributes, which FUSE and NFS keep for a while (FUSE a second by default; on a read-only
// mount no read marks that copy stale): a file changed on the server meanwhile would look the
// same. statx with AT_STATX_FORCE_SYNC asks the server; a local file system answers from memory,
// as for fstat. Where statx is missing, fstat: older headers; a kernel (ENOSYS) or a container's
// system-call filter (EPERM, or ENOSYS) that refuses it; and the C library's stand-in for it on
// such a kernel, which refuses AT_STATX_FORCE_SYNC (EINVAL). Only the fields that the change rule
// reads are filled in.
int FreshStatus(int fd, struct stat& info) {
#ifdef STATX_BASIC_STATS
    constexpr unsigned kNeeded = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME;
    struct statx fresh = {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, kNeeded, &fresh) == 0) {
        if ((fresh.stx_mask & kNeeded) == kNeeded) {
            info = {};
            info.st_mode = fresh.stx_mode;
            info.st_dev = makedev(fresh.stx_dev_major, fresh.stx_dev_minor);
            info.st_ino = fresh.stx_ino;
            info.st_size = static_cast<off_t>(fresh.stx_size);
            info.st_mtim.tv_sec = fresh.stx_mtime.tv_sec;
            info.st_mtim.tv_nsec = fresh.stx_mtime.tv_nsec;
            return 0;
        }
    } else if (errno != ENOSYS && errno != EPERM && errno != EINVAL) {
        return -1;
    }
#endif
    return ::fstat(fd, &info);
}

class FileDescriptor {
  public:
    FileDescriptor() = default;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }

  private:
    int fd_ = -1;
};

// Opens the regular file at `path` for reading, and gives its status as its file system has it now
// (FreshStatus). Nothing else is opened: opening a device can have effects of its own, and a FIFO
// opened for reading waits for a writer. So the name is looked up once, into a descriptor that
// opens nothing (O_PATH), and only once that is known to be a regular file is the file itself
// opened, through /proc/self/fd, which reopens that very file without looking the name up again: a
// name swapped for a device or a FIFO in between changes nothing. (Without /proc the name is opened
// again, O_NONBLOCK so that a FIFO at least cannot block the open.) An open that must wait for
// another program to give up its lease on the file (Samba's oplocks, NFS delegations) fails with
// EWOULDBLOCK while the kernel asks for the lease, and is tried again until it is given up or taken
// back.
std::error_code OpenRegularFile(const char* path, const std::atomic<bool>* cancel,
                                FileDescriptor& file, struct stat& info) {
    FileDescriptor found;
    found.Reset(::open(path, O_PATH | O_CLOEXEC));
    if (found.get() < 0) return LastSystemError();
    if (::fstat(found.get(), &info) != 0) return LastSystemError();
    if (std::error_code refused = RefuseUnlessRegular(info)) return refused;
    const std::string reopen = "/proc/self/fd/" + std::to_string(found.get());
    const char* name = ::access(reopen.c_str(), F_OK) == 0 ? reopen.c_str() : path;
    for (;;) {
        file.Reset(::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (file.get() >= 0) break;
        if (errno != EWOULDBLOCK) return LastSystemError();
        if (IsCancelled(cancel)) return FileHashError::Cancelled;
        std::this_thread::sleep_for(kLeaseRetry);
    }
    if (FreshStatus(file.get(), info) != 0) return LastSystemError();
    if (std::error_code refused = RefuseUnlessRegular(info)) return refused;
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return {};
}

// --- The change rule ---

bool SameSizeAndModificationTime(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The type of the file system that holds the open file, or the path (statfs's f_type: the magic
// numbers of <linux/magic.h>, which all fit in 32 bits); 0 where it cannot be had.
std::uint32_t FileSystemType(int fd) {
    struct statfs where = {};
    return ::fstatfs(fd, &where) == 0 ? static_cast<std::uint32_t>(where.f_type) : 0;
}

std::uint32_t FileSystemType(const char* path) {
    struct statfs where = {};
    return ::statfs(path, &where) == 0 ? static_cast<std::uint32_t>(where.f_type) : 0;
}

// configfs's magic number, which not every <linux/magic.h> has (Debian 12's has not).
#ifndef CONFIGFS_MAGIC
#define CONFIGFS_MAGIC 0x62656570
#endif

// File systems whose files are made up as they are read, wherever they are mounted (in a chroot,
// in a container, by hand outside /sys): their size (0, a page, or 256 where a normal user may
// read 64) and times say nothing of their content.
bool IsPseudoFileSystem(std::uint32_t type) {
    switch (type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case SECURITYFS_MAGIC:
        case CONFIGFS_MAGIC:
        case EFIVARFS_MAGIC:
        case BPF_FS_MAGIC:
            return true;
        default:
            return false;
    }
}

// Files made up as they are read: those of the file systems above, and all of /proc and /sys,
// whatever file system is mounted there (in a container, lxcfs's FUSE files over /proc/cpuinfo
// and others). Where the open file lies is the path the kernel gives it through the mounts it was
// opened by.
bool IsPseudoFile(int fd, std::uint32_t type) {
    if (IsPseudoFileSystem(type)) return true;
    // Only the path's start matters, and a truncated answer gives it.
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char start[6];
    const ssize_t length = ::readlink(link.c_str(), start, sizeof start);
    const std::string_view path(start, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.starts_with("/proc/") || path.starts_with("/sys/");
}

// Whether the bytes read are the file's, judged at three moments: at the open, after each block,
// and at the end of the read. The rules are those that FileHash.h states.
class ChangeRule {
  public:
    // At the open.
    ChangeRule(int fd, const struct stat& opened) : ChangeRule(fd, opened, FileSystemType(fd)) {}

    // The bytes the read should give, as far as the size tells (a pseudo-file's tells nothing).
    std::uint64_t Size() const { return static_cast<std::uint64_t>(opened_.st_size); }

    // After each block. A file that gives more bytes than its size is being written to: reading
    // on is pointless, and a file appended to fast enough would never end.
    std::error_code AfterBlock(std::uint64_t bytesRead) const {
        if (!pseudo_ && bytesRead > Size()) return FileHashError::Changed;
        return {};
    }

    // At the end of the read: as many bytes as the size, the same size and modification time,
    // and a name that does not now lead to another file.
    std::error_code AtEnd(int fd, const char* path, std::uint64_t bytesRead) const {
        if (pseudo_) return {};
        struct stat now = {};
        if (FreshStatus(fd, now) != 0) return LastSystemError();
        if (bytesRead != Size() || !SameSizeAndModificationTime(opened_, now))
            return FileHashError::Changed;
        if (::stat(path, &now) != 0) {
            // The name leads nowhere now: gone, or in a folder that cannot be searched.
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ELOOP) return {};
            return LastSystemError();
        }
        if (now.st_dev != opened_.st_dev || now.st_ino != opened_.st_ino) {
            if (overlay_ && SameSizeAndModificationTime(opened_, now) &&
                FileSystemType(path) == OVERLAYFS_SUPER_MAGIC)
                return {};  // copied up
            return FileHashError::Changed;
        }
        return {};
    }

  private:
    ChangeRule(int fd, const struct stat& opened, std::uint32_t type)
        : opened_(opened),
          pseudo_(IsPseudoFile(fd, type)),
          overlay_(type == OVERLAYFS_SUPER_MAGIC) {}

    const struct stat opened_;
    const bool pseudo_;
    // On overlayfs, any change to a file of a lower layer, even of metadata alone (a chmod, a
    // link, an extended attribute), first copies it up into the upper layer, with the same size
    // and times. A file with more than one link there cannot keep its inode through that (its
    // other names stay below), so its name then leads to another inode: the same file all the
    // same, as long as size and modification time are the same.
    const bool overlay_;
};

// --- Reading ---

// Memory on huge pages where the system gives them (transparent huge pages on request), for the
// ring: on small pages its first use costs about a thousand page faults more.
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

// What the digest does with each block, in file order: nothing to go on, or the reason to stop.
using BlockSink = std::function<std::error_code(std::span<const std::uint8_t>)>;

// Reads a file a block at a time, through `read`. A read may give fewer bytes than asked, or be
// interrupted by a signal; only a read of 0 bytes ends the file.
class BlockReader {
  public:
    BlockReader(int fd, const ReadFunction& read) : fd_(fd), read_(read) {}

    // Reads the next block into `into` and its length into `length`, 0 at the end of the file.
    std::error_code Read(std::uint8_t* into, std::size_t& length) {
        ssize_t got;
        do got = read_(fd_, into, kBlockSize);
        while (got < 0 && errno == EINTR);
        if (got < 0) return LastSystemError();
        length = static_cast<std::size_t>(got);
        return {};
    }

  private:
    const int fd_;
    const ReadFunction& read_;
};

// Reads and digests by turns on the caller's thread, through one ordinary buffer.
std::error_code ReadInPlace(BlockReader& reader, const BlockSink& sink) {
    const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kBlockSize]);
    if (!buffer) return std::make_error_code(std::errc::not_enough_memory);
    for (;;) {
        std::size_t length = 0;
        if (std::error_code error = reader.Read(buffer.get(), length)) return error;
        if (length == 0) return {};
        if (std::error_code stop = sink({buffer.get(), length})) return stop;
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

    // Hands every block to `sink` in file order; returns what stopped it, or nothing at the end.
    std::error_code Digest(const BlockSink& sink) {
        for (;;) {
            std::span<const std::uint8_t> block;
            {
                std::unique_lock lock(mutex_);
                blockReady_.wait(lock, [this] { return filled_ > taken_ || ended_; });
                if (error_) return error_;
                if (filled_ == taken_) return {};  // every block digested
                const std::uint64_t slot = taken_ % kRingBlocks;
                block = {ring_.get() + slot * kBlockSize, sizes_[slot]};
            }
            if (std::error_code stop = sink(block)) return stop;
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
            const std::error_code error = reader_.Read(slot, length);
            const bool end = error || length == 0;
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
    std::error_code error_;  // why reading ended early

    std::thread thread_;  // last: started once everything it uses exists
};

// A file of one block is read in place: there a thread and a ring cost more than they save.
// Larger ones are read ahead, or in place where no reader thread or ring can be had.
std::error_code ReadAndDigest(BlockReader& reader, std::uint64_t size, const BlockSink& sink) {
    if (size > kBlockSize) {
        ReadAhead ahead(reader);
        if (ahead.Started()) return ahead.Digest(sink);
    }
    return ReadInPlace(reader, sink);
}

}  // namespace

const std::error_category& FileHashCategory() {
    static const FileHashCategoryImpl category;
    return category;
}

std::error_code make_error_code(FileHashError error) {
    return {static_cast<int>(error), FileHashCategory()};
}

std::error_code DigestFile(const char* path, const FileHashProgress* progress,
                           const ReadFunction& read, MD5Digest& digest) {
    const std::atomic<bool>* cancel = progress ? progress->cancel : nullptr;
    FileDescriptor file;
    struct stat opened = {};
    if (std::error_code error = OpenRegularFile(path, cancel, file, opened)) return error;
    const ChangeRule rule(file.get(), opened);

    const auto report = [progress, total = rule.Size()](std::uint64_t done) {
        if (progress && progress->report) progress->report(done, total);
    };
    report(0);
    MD5Context context;
    MD5Init(context);
    std::uint64_t done = 0;
    const BlockSink digestBlock = [&](std::span<const std::uint8_t> block) -> std::error_code {
        if (IsCancelled(cancel)) return FileHashError::Cancelled;
        MD5Update(context, block.data(), static_cast<std::uint32_t>(block.size()));
        done += block.size();
        report(done);
        return rule.AfterBlock(done);
    };
    BlockReader reader(file.get(), read);
    std::error_code error = ReadAndDigest(reader, rule.Size(), digestBlock);
    if (!error) error = rule.AtEnd(file.get(), path, done);
    if (error) {
        explicit_bzero(&context, sizeof context);
        return error;
    }
    MD5Final(context, digest);
    return {};
}

std::error_code MsiGetFileHash(const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                               const FileHashProgress* progress) {
    if (path == nullptr || record == nullptr || options != 0 ||
        record->dwFileHashInfoSize != sizeof(MSIFILEHASHINFO))
        return std::make_error_code(std::errc::invalid_argument);
    MD5Digest digest;
    if (std::error_code error = DigestFile(path, progress, ::read, digest)) return error;
    std::memcpy(record->dwData, digest.data(), sizeof record->dwData);
    return {};
}

MD5Digest FileHashDigest(const MSIFILEHASHINFO& record) {
    MD5Digest digest;
    static_assert(sizeof record.dwData == std::tuple_size_v<MD5Digest>);
    std::memcpy(digest.data(), record.dwData, digest.size());
    return digest;
}
