// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The digest of a text, as Calculate shows it.
#pragma once

#include <QStringView>

#include "MD5.h"

// The digest of `text` in UTF-8, where each paragraph separator (U+2029, what the text box ends
// a line with on Enter) and each line separator (U+2028, Shift+Enter) stands for CR LF. A lone
// surrogate, which has no UTF-8 form, counts as U+FFFD.
MD5Digest DigestOfText(QStringView text);
