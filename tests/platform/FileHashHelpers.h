// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the file-hash service's tests share: files of random bytes, the service's answers and
// errors, and the names of the cases of a table crossed with file sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "Sandbox.h"
#include "platform/FileHash.h"

// Writes `bytes` to the file at `path`; returns the path.
std::string Write(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Bytes that look random, the same for the same length.
std::vector<std::uint8_t> RandomBytes(std::size_t length);

std::string HexOf(const MSIFILEHASHINFO& record);

// The system's reason, as the service gives it; nothing for 0.
std::error_code Errno(int value);

std::error_code Error(FileHashError error);

MSIFILEHASHINFO NewRecord();

// The name of a case of a table crossed with file sizes: "TruncatedToHalf_8192KiB".
inline const auto NameAndSize = [](const auto& info) {
    return std::string(std::get<0>(info.param).name) + "_" +
           std::to_string(std::get<1>(info.param) >> 10) + "KiB";
};

// Whether the service's answer for `path` is the digest of `bytes`; says why not on the standard
// error.
ChildResult Agrees(const std::string& path, const std::error_code& result,
                   const MSIFILEHASHINFO& record, const std::vector<std::uint8_t>& bytes);

// Whether the service gives `path` the digest of `bytes`.
ChildResult DigestIs(const std::string& path, const std::vector<std::uint8_t>& bytes);
