// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextDigest.h"

#include <QPlainTextEdit>
#include <QTextDocument>

MD5Digest DigestOfText(const QPlainTextEdit& box) {
    // The raw text keeps every character (plain text would turn no-break spaces into spaces);
    // paragraphs are separated by U+2029, lines broken with Shift+Enter by U+2028. It is turned
    // into UTF-8, with CR LF for both separators, a buffer at a time: a large text is not copied
    // whole once more, and memory new to the process is slow to touch.
    const QString text = box.document()->toRawText();
    MD5Context context;
    MD5Init(context);
    unsigned char buffer[1 << 16];
    unsigned char* out = buffer;
    unsigned char* const full = buffer + sizeof buffer - 4;  // room for any one character
    const char16_t* in = QStringView(text).utf16();
    const char16_t* const end = in + text.size();
    while (in < end) {
        if (out > full) {
            MD5Update(context, buffer, static_cast<std::uint32_t>(out - buffer));
            out = buffer;
        }
        const char32_t c = *in++;
        if (c < 0x80) {
            *out++ = static_cast<unsigned char>(c);
        } else if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            *out++ = '\r';
            *out++ = '\n';
        } else if (c < 0x800) {
            *out++ = static_cast<unsigned char>(0xC0 | c >> 6);
            *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && in < end && QChar::isLowSurrogate(*in)) {
            const char32_t code = QChar::surrogateToUcs4(static_cast<char16_t>(c), *in++);
            *out++ = static_cast<unsigned char>(0xF0 | code >> 18);
            *out++ = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        } else {
            // A lone surrogate has no UTF-8 form: U+FFFD, as QString::toUtf8 writes.
            const char32_t code = QChar::isSurrogate(c) ? char32_t{QChar::ReplacementCharacter} : c;
            *out++ = static_cast<unsigned char>(0xE0 | code >> 12);
            *out++ = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        }
    }
    MD5Update(context, buffer, static_cast<std::uint32_t>(out - buffer));
    MD5Digest digest;
    MD5Final(context, digest);
    return digest;
}
