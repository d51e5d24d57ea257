// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level MD5 context is what lets us set the count
#include "ReferenceMD5.h"

#include <openssl/md5.h>

std::array<std::uint8_t, 16> ReferenceMD5(const void* data, std::size_t length) {
    std::array<std::uint8_t, 16> digest{};
    MD5(static_cast<const unsigned char*>(data), length, digest.data());
    return digest;
}

std::string ReferenceMD5Hex(const void* data, std::size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint8_t byte : ReferenceMD5(data, length)) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

std::array<std::uint8_t, 16> ReferenceMD5AfterCount(std::uint64_t priorBytes, const void* tail,
                                                    std::size_t length) {
    MD5_CTX context;
    MD5_Init(&context);
    const std::uint64_t bits = priorBytes * 8;  // MD5 keeps the bit length modulo 2^64
    context.Nl = static_cast<MD5_LONG>(bits);
    context.Nh = static_cast<MD5_LONG>(bits >> 32);
    MD5_Update(&context, tail, length);
    std::array<std::uint8_t, 16> digest{};
    MD5_Final(digest.data(), &context);
    return digest;
}
