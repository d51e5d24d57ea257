// MD5 (RFC 1321), written after the classic public-domain implementations: a caller-owned
// context, a 64-byte block buffer and a compression function with every step written out.
#include "MD5.h"

#include <strings.h>

#include <bit>
#include <cstring>

const char HexDigits[17] = "0123456789ABCDEF";

namespace {

// Message words and state words are little-endian. On a little-endian target this is empty;
// a big-endian build swaps the words here.
inline void ByteOrder([[maybe_unused]] void* words, [[maybe_unused]] unsigned count) {
    if constexpr (std::endian::native == std::endian::big) {
        auto* w = static_cast<std::uint32_t*>(words);
        for (unsigned i = 0; i < count; ++i) w[i] = __builtin_bswap32(w[i]);
    }
}

void CompressBlock(MD5Context& context) {
    ByteOrder(context.Block, 16);
    MD5Transform(context, context.Block);
}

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
    auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::uint32_t pending = context.ByteCountLow % 64;

    const std::uint32_t before = context.ByteCountLow;
    context.ByteCountLow += length;
    if (context.ByteCountLow < before) ++context.ByteCountHigh;

    const std::uint32_t free = 64 - pending;
    if (free > length) {
        // A zero-length piece may come with a null pointer, so nothing is copied then.
        if (length != 0) std::memcpy(context.Block + pending, bytes, length);
        return;
    }
    std::memcpy(context.Block + pending, bytes, free);
    CompressBlock(context);
    bytes += free;
    length -= free;

    // Whole blocks go through Block too, so the compression always reads aligned,
    // caller-independent storage.
    while (length >= 64) {
        std::memcpy(context.Block, bytes, 64);
        CompressBlock(context);
        bytes += 64;
        length -= 64;
    }
    if (length != 0) std::memcpy(context.Block, bytes, length);
}

void MD5Final(MD5Context& context, MD5Digest& digest) {
    const std::uint32_t pending = context.ByteCountLow % 64;
    context.Block[pending] = 0x80;

    const int room = 55 - static_cast<int>(pending);
    if (room < 0) {
        // No room for the length: pad this block out and start another.
        std::memset(context.Block + pending + 1, 0, 63 - pending);
        CompressBlock(context);
        std::memset(context.Block, 0, 56);
    } else {
        std::memset(context.Block + pending + 1, 0, static_cast<unsigned>(room));
    }

    ByteOrder(context.Block, 14);
    const std::uint32_t bitsLow = context.ByteCountLow << 3;
    const std::uint32_t bitsHigh = (context.ByteCountHigh << 3) | (context.ByteCountLow >> 29);
    std::memcpy(context.Block + 56, &bitsLow, 4);
    std::memcpy(context.Block + 60, &bitsHigh, 4);
    MD5Transform(context, context.Block);

    ByteOrder(context.State, 4);
    std::memcpy(digest.data(), context.State, 16);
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
    try {
        char text[32];
        for (unsigned i = 0; i < 16; ++i) {
            text[2 * i] = HexDigits[digest[i] >> 4];
            text[2 * i + 1] = HexDigits[digest[i] & 0x0F];
        }
        return std::string(text, sizeof text);
    } catch (...) {
        return std::string(32, 'F');
    }
}
