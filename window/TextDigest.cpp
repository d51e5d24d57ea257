// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/TextDigest.h"

#include <QChar>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>

namespace {

bool IsLineEnd(QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// Digests text as it is handed over, in any number of parts, each of which ends between two
// characters (never inside a surrogate pair). Each part is encoded a piece at a time into one
// small buffer, so that a large text is never copied whole once more. A stateless encoder keeps
// nothing between pieces, so no piece may end between the two halves of a pair either.
class TextDigester {
  public:
    TextDigester() { MD5Init(context_); }

    void Add(QStringView text) {
        while (!text.isEmpty()) {
            qsizetype length = 0;
            while (length < text.size() && length < kPiece && !IsLineEnd(text[length])) ++length;
            if (length == kPiece && text[length - 1].isHighSurrogate() && length < text.size() &&
                text[length].isLowSurrogate())
                --length;
            const char* end = utf8_.appendToBuffer(buffer_, text.first(length));
            MD5Update(context_, buffer_, static_cast<std::uint32_t>(end - buffer_));
            if (length < text.size() && IsLineEnd(text[length])) {
                MD5Update(context_, "\r\n", 2);
                ++length;
            }
            text = text.sliced(length);
        }
    }

    MD5Digest Final() {
        MD5Digest digest;
        MD5Final(context_, digest);
        return digest;
    }

  private:
    static constexpr qsizetype kPiece = 16 * 1024;
    QStringEncoder utf8_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    char buffer_[3 * kPiece];  // UTF-8 takes at most three bytes for each UTF-16 unit
    MD5Context context_;
};

}  // namespace

MD5Digest DigestOfText(QStringView text) {
    TextDigester digester;
    digester.Add(text);
    return digester.Final();
}

MD5Digest DigestOfDocument(const QTextDocument& document) {
    TextDigester digester;
    // A block's text is its characters as typed (no-break spaces stay what they are), line
    // separators included; the blocks themselves are separated by paragraph separators.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) digester.Add(u"\u2029");
        digester.Add(block.text());
    }
    return digester.Final();
}
