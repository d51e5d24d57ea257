// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileReader.h"

#include <sys/mman.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/SystemError.h"

namespace {

// Reading a cached file costs the kernel's copy out of the page cache, a few per cent of the
// digest's own time when both run on one core. So a reader thread copies blocks ahead into a
// ring while the caller's thread digests the ones already copied, and the copy runs on another
// core. Blocks of 1 MiB in a ring of four measured best (bench/): fewer blocks, or a reader woken
// more often than every 2 MiB, measured slower. A file of one block gains nothing from a second
// thread, and is read on the caller's.
constexpr std::uint64_t kRingBlocks = 4;
constexpr std::size_t kHugePageSize = 2u << 20;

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

}  // namespace

std::error_code BlockReader::Read(std::uint8_t* into, std::size_t& length) {
    ssize_t got;
    do got = read_(fd_, into, kBlockSize);
    while (got < 0 && errno == EINTR);
    if (got < 0) return LastSystemError();
    length = static_cast<std::size_t>(got);
    return {};
}

// A file of one block is read in place: there a thread and a ring cost more than they save.
// Larger ones are read ahead, or in place where no reader thread or ring can be had.
std::error_code ReadAndDigest(BlockReader& reader, std::uint64_t size, const BlockSink& sink) {
    if (size > kBlockSize) {
        ReadAhead ahead(reader);
        if (ahead.Started()) return ahead.Digest(sink);
    }
    return ReadInPlace(reader, sink);
}
