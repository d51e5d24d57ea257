// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file's bytes for its digest, a block at a time, in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <system_error>

#include "platform/FileHash.h"

// The size of the blocks that a file is read in.
inline constexpr std::size_t kBlockSize = 1u << 20;

// What the digest does with each block, in file order: nothing to go on, or the reason to stop.
using BlockSink = std::function<std::error_code(std::span<const std::uint8_t>)>;

// Reads a file a block at a time, through `read`. A read may give fewer bytes than asked, or be
// interrupted by a signal; only a read of 0 bytes ends the file.
class BlockReader {
  public:
    BlockReader(int fd, const ReadFunction& read) : fd_(fd), read_(read) {}

    // Reads the next block into `into` and its length into `length`, 0 at the end of the file.
    std::error_code Read(std::uint8_t* into, std::size_t& length);

  private:
    const int fd_;
    const ReadFunction& read_;
};

// Hands every block of the file to `sink` and returns what stopped it, or nothing at the end;
// `size` is the file's size as far as it is known. A file of one block is read in place: there
// a thread and a ring cost more than they save. Larger ones are read ahead on a thread of their
// own, or in place where no reader thread or ring can be had.
std::error_code ReadAndDigest(BlockReader& reader, std::uint64_t size, const BlockSink& sink);
