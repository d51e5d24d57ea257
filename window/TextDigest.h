// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The digest of a text, as Calculate shows it.
#pragma once

#include <QStringView>

#include "digest/MD5.h"

class QTextDocument;

// The digest of `text` in UTF-8, where each paragraph separator (U+2029, what the text box ends
// a line with on Enter) and each line separator (U+2028, Shift+Enter) stands for CR LF. A lone
// surrogate, which has no UTF-8 form, counts as U+FFFD.
MD5Digest DigestOfText(QStringView text);

// The same digest of a text box's whole text, its paragraphs taken one at a time, so that the
// text is never copied whole: only a paragraph at a time.
MD5Digest DigestOfDocument(const QTextDocument& document);
