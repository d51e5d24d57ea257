// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Differential fuzzing of the MD5 unit: a message fed in the pieces the input chooses must give
// the digest of one call and OpenSSL's digest of the same bytes.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/md5.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "digest/MD5.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::uint32_t> pieces;
    const std::size_t pieceCount = input.ConsumeIntegralInRange<std::size_t>(0, 16);
    for (std::size_t i = 0; i < pieceCount; ++i)
        pieces.push_back(input.ConsumeIntegralInRange<std::uint32_t>(0, 200));
    const std::vector<std::uint8_t> message = input.ConsumeRemainingBytes<std::uint8_t>();

    MD5Context context;
    MD5Init(context);
    std::size_t offset = 0;
    for (std::uint32_t piece : pieces) {
        piece = static_cast<std::uint32_t>(std::min<std::size_t>(piece, message.size() - offset));
        MD5Update(context, piece == 0 ? nullptr : message.data() + offset, piece);
        offset += piece;
    }
    MD5Update(context, message.data() + offset,
              static_cast<std::uint32_t>(message.size() - offset));
    MD5Digest inPieces;
    MD5Final(context, inPieces);

    MD5Digest oneCall;
    MD5OfBuffer(message.data(), static_cast<std::uint32_t>(message.size()), oneCall);
    unsigned char reference[16];
    MD5(message.data(), message.size(), reference);

    if (inPieces != oneCall || std::memcmp(oneCall.data(), reference, 16) != 0) std::abort();
    return 0;
}
