// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The MD5 message digest (RFC 1321) over bytes in memory, and its hexadecimal text.
// Plain procedures on a caller-owned context; nothing here allocates except MD5DigestToHex.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The four state words A, B, C, D, each least significant byte first.
using MD5Digest = std::array<std::uint8_t, 16>;

struct MD5Context {
    std::uint32_t State[4];
    std::uint32_t ByteCountLow;   // low half of the number of bytes fed so far
    std::uint32_t ByteCountHigh;  // high half: the two form a 64-bit count
    // Only the bytes of an unfinished block wait here: ByteCountLow % 64 of them, from Block[0].
    std::uint8_t Block[64];
};

void MD5Init(MD5Context& context);
// data may be null when length is 0.
void MD5Update(MD5Context& context, const void* data, std::uint32_t length);
// Writes the digest and wipes the context to zero bytes.
void MD5Final(MD5Context& context, MD5Digest& digest);

void MD5OfBuffer(const void* data, std::uint32_t length, MD5Digest& digest);

// 32 upper-case hexadecimal digits, high nibble first. The result needs one allocation; if that
// fails, 32 "F" are returned instead, which needs the same allocation again, so if memory is
// still short then, std::bad_alloc reaches the caller.
std::string MD5DigestToHex(const MD5Digest& digest);
