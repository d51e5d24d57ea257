// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextDigest.h"

#include <QChar>
#include <QStringEncoder>

namespace {

bool IsLineEnd(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

}  // namespace

MD5Digest DigestOfText(QStringView text) {
    // Encoded a piece at a time into one small buffer, so that a large text is never copied
    // whole once more. A stateless encoder keeps nothing between pieces, so no piece may end
    // between the two halves of a surrogate pair.
    constexpr qsizetype kPiece = 16 * 1024;
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char buffer[3 * kPiece];  // UTF-8 takes at most three bytes for each UTF-16 unit
    MD5Context context;
    MD5Init(context);
    while (!text.isEmpty()) {
        qsizetype length = 0;
        while (length < text.size() && length < kPiece && !IsLineEnd(text[length])) ++length;
        if (length == kPiece && text[length - 1].isHighSurrogate() && length < text.size() &&
            text[length].isLowSurrogate())
            --length;
        const char* end = utf8.appendToBuffer(buffer, text.first(length));
        MD5Update(context, buffer, static_cast<std::uint32_t>(end - buffer));
        if (length < text.size() && IsLineEnd(text[length])) {
            MD5Update(context, "\r\n", 2);
            ++length;
        }
        text = text.sliced(length);
    }
    MD5Digest digest;
    MD5Final(context, digest);
    return digest;
}
