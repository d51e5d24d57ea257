// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The reason of the system call that just failed, as the file service reports it.
#pragma once

#include <cerrno>
#include <system_error>

inline std::error_code LastSystemError() {
    return {errno, std::generic_category()};
}
