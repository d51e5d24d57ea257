// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// MD5 from OpenSSL's libcrypto: a second, independent implementation to check ours against.
#pragma once

#include <array>
#include <cstdint>
#include <string>

std::array<std::uint8_t, 16> ReferenceMD5(const void* data, std::size_t length);
std::string ReferenceMD5Hex(const void* data, std::size_t length);

// The digest of a message whose first `priorBytes` bytes have already gone by: OpenSSL's own
// context is started with that count and fed `tail`. Only the count matters to the length
// field, so this checks the carry of a 64-bit count without feeding gigabytes.
std::array<std::uint8_t, 16> ReferenceMD5AfterCount(std::uint64_t priorBytes, const void* tail,
                                                    std::size_t length);
