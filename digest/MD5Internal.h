// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the MD5 unit: the compression function and the byte order of MD5's words. Only the unit's
// own sources and its tests include this.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Compresses `count` whole 64-byte blocks into state, in order. The blocks may sit at any address:
// the caller's bytes are read where they are, without a copy.
void MD5Transform(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count);

// MD5 reads and writes its 32-bit words least significant byte first (RFC 1321). These are plain
// loads and stores on a little-endian host and swap the bytes on a big-endian one; memcpy lets
// the address be unaligned.
inline std::uint32_t LoadLittle32(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}

inline void StoreLittle32(std::uint8_t* bytes, std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    std::memcpy(bytes, &word, 4);
}
