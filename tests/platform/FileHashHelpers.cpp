// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileHashHelpers.h"

#include <cstdio>
#include <fstream>
#include <random>

#include "ReferenceMD5.h"
#include "digest/MD5.h"

// Supplies inputs for the file-hash tests and judges the service's answers: a test stores
// generated bytes under a path, and the digest in the filled record is compared as hex text with a
// reference MD5 of those same bytes.
std::string Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller can hash it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
}

std::vector<std::uint8_t> RandomBytes(std::size_t length) {
    std::mt19937 random(static_cast<unsigned>(length));
    std::vector<std::uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

std::string HexOf(const MSIFILEHASHINFO& record) {
    return MD5DigestToHex(FileHashDigest(record));
}

std::error_code Errno(int value) {
    // Equality of error codes includes the category, so a generic-category 0 would not equal the
    // default code that means success.
    return value == 0 ? std::error_code() : std::error_code(value, std::generic_category());
}

std::error_code Error(FileHashError error) {
    return make_error_code(error);
}

MSIFILEHASHINFO NewRecord() {
    // The service answers EINVAL when the size field is wrong, for example 16, so it is set before
    // any call.
    return MSIFILEHASHINFO{sizeof(MSIFILEHASHINFO), {0, 0, 0, 0}};
}

ChildResult Agrees(const std::string& path, const std::error_code& result,
                   const MSIFILEHASHINFO& record, const std::vector<std::uint8_t>& bytes) {
    // After an error the record holds no digest to compare.
    if (result) {
        std::fprintf(stderr, "%s (%zu bytes): %s\n", path.c_str(), bytes.size(),
                     result.message().c_str());
        return kNoDigest;
    }
    const std::string expected = ReferenceMD5Hex(bytes.data(), bytes.size());
    if (HexOf(record) == expected) return kAgrees;
    std::fprintf(stderr, "%s: %s, expected %s\n", path.c_str(), HexOf(record).c_str(),
                 expected.c_str());
    return kDigestDiffers;
}

ChildResult DigestIs(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    MSIFILEHASHINFO record = NewRecord();
    const std::error_code result = MsiGetFileHash(path.c_str(), 0, &record);
    return Agrees(path, result, record, bytes);
}
