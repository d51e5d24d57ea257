// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MD5 (RFC 1321): a caller-owned context that keeps only the bytes of an unfinished block;
// whole blocks are compressed straight from the caller's memory.
#include "digest/MD5.h"

#include <string.h>  // explicit_bzero, which <cstring> need not declare

#include <cstring>
#include <new>

#include "digest/MD5Internal.h"

namespace {

const char HexDigits[17] = "0123456789ABCDEF";

}  // namespace

void MD5Init(MD5Context& context) {
    context.State[0] = 0x67452301;
    context.State[1] = 0xEFCDAB89;
    context.State[2] = 0x98BADCFE;
    context.State[3] = 0x10325476;
    context.ByteCountLow = 0;
    context.ByteCountHigh = 0;
}

void MD5Update(MD5Context& context, const void* data, std::uint32_t length) {
    // A zero-length piece may come with a null pointer, so it must not reach memcpy.
    if (length == 0) return;
    auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::uint32_t pending = context.ByteCountLow % 64;

    const std::uint32_t before = context.ByteCountLow;
    context.ByteCountLow += length;
    if (context.ByteCountLow < before) ++context.ByteCountHigh;

    if (pending != 0) {
        const std::uint32_t free = 64 - pending;
        if (length < free) {
            std::memcpy(context.Block + pending, bytes, length);
            return;
        }
        std::memcpy(context.Block + pending, bytes, free);
        MD5Transform(context.State, context.Block, 1);
        bytes += free;
        length -= free;
    }

    const std::uint32_t whole = length / 64;
    if (whole != 0) MD5Transform(context.State, bytes, whole);
    bytes += std::size_t{whole} * 64;
    length %= 64;
    if (length != 0) std::memcpy(context.Block, bytes, length);
}

void MD5Final(MD5Context& context, MD5Digest& digest) {
    const std::uint32_t pending = context.ByteCountLow % 64;
    context.Block[pending] = 0x80;
    if (pending < 56) {
        std::memset(context.Block + pending + 1, 0, 55 - pending);
    } else {
        // No room for the length: pad this block out and start another.
        std::memset(context.Block + pending + 1, 0, 63 - pending);
        MD5Transform(context.State, context.Block, 1);
        std::memset(context.Block, 0, 56);
    }

    // The length in bits, modulo 2^64, as two words: low word first.
    StoreLittle32(context.Block + 56, context.ByteCountLow << 3);
    StoreLittle32(context.Block + 60, (context.ByteCountHigh << 3) | (context.ByteCountLow >> 29));
    MD5Transform(context.State, context.Block, 1);

    for (unsigned i = 0; i < 4; ++i) StoreLittle32(digest.data() + 4 * i, context.State[i]);
    // explicit_bzero, because a plain memset of a context about to die may be optimised away.
    explicit_bzero(&context, sizeof context);
}

void MD5OfBuffer(const void* data, std::uint32_t length, MD5Digest& digest) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, data, length);
    MD5Final(context, digest);
}

std::string MD5DigestToHex(const MD5Digest& digest) {
    char text[32];
    for (unsigned i = 0; i < 16; ++i) {
        text[2 * i] = HexDigits[digest[i] >> 4];
        text[2 * i + 1] = HexDigits[digest[i] & 0x0F];
    }
    try {
        return std::string(text, sizeof text);
    } catch (const std::bad_alloc&) {
        // Building the string is the only step that can fail. Memory may have come free since;
        // if not, this throws again and there is nothing left to do but let it go.
        std::memset(text, 'F', sizeof text);
        return std::string(text, sizeof text);
    }
}
