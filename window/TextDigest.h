// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The digest of the text box's contents, as Calculate shows it.
#pragma once

#include "MD5.h"

class QPlainTextEdit;

// The digest that Calculate shows: of the box's text in UTF-8, every line the user ended with
// Enter or Shift+Enter ended by CR LF; word wrap adds nothing.
MD5Digest DigestOfText(const QPlainTextEdit& box);
