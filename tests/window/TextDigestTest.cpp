// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The text digest on plain strings: UTF-8, CR LF for the line separators, U+FFFD for a lone
// surrogate, and the same digest wherever the text's pieces happen to end; and on a text box's
// document, a paragraph at a time.
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include "ReferenceMD5.h"
#include "window/TextDigest.h"

namespace {

QByteArray Hex(const MD5Digest& digest) {
    return QByteArray(reinterpret_cast<const char*>(digest.data()), 16).toHex();
}

QByteArray ReferenceHex(const QByteArray& bytes) {
    return QByteArray::fromStdString(
               ReferenceMD5Hex(bytes.constData(), static_cast<size_t>(bytes.size())))
        .toLower();
}

// What the digest must be of: the text in UTF-8 with CR LF for both separators and U+FFFD for
// a lone surrogate (QString::toUtf8 would write "?").
QByteArray ExpectedBytes(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
    text.replace(QChar(QChar::LineSeparator), QStringLiteral("\r\n"));
    return text.toUtf8();
}

const QChar kHigh(0xD83D), kLow(0xDE00);  // the two halves of U+1F600

}  // namespace

class TextDigestTest : public QObject {
    Q_OBJECT
  private slots:
    void digestsTheTextAsUtf8WithCrLf_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("nothing") << QString() << QByteArray();
        QTest::newRow("a paragraph separator")
            << QStringLiteral("a\u2029b") << QByteArray("a\r\nb");
        QTest::newRow("a line separator") << QStringLiteral("a\u2028b") << QByteArray("a\r\nb");
        QTest::newRow("separators only")
            << QStringLiteral("\u2029\u2028\u2029") << QByteArray("\r\n\r\n\r\n");
        QTest::newRow("a NUL is a character like any other")
            << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))
            << QByteArray("a\0b", 3);
        QTest::newRow("a pair beyond the BMP")
            << QString(QStringLiteral("x") + kHigh + kLow) << QByteArray("x\xF0\x9F\x98\x80");
        QTest::newRow("a lone high surrogate at the end")
            << QString(QStringLiteral("x") + kHigh) << QByteArray("x\xEF\xBF\xBD");
        QTest::newRow("a lone high surrogate before a paragraph separator")
            << QString(QStringLiteral("x") + kHigh + QChar(QChar::ParagraphSeparator) + kLow)
            << QByteArray("x\xEF\xBF\xBD\r\n\xEF\xBF\xBD");
        QTest::newRow("a lone low surrogate first") << QString(kLow) << QByteArray("\xEF\xBF\xBD");
        QTest::newRow("two high surrogates, then a low one")
            << QString(kHigh + QString(kHigh) + kLow) << QByteArray("\xEF\xBF\xBD\xF0\x9F\x98\x80");
    }
    void digestsTheTextAsUtf8WithCrLf() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Hex(DigestOfText(text)), ReferenceHex(bytes));
    }

    // Long texts are encoded a piece at a time; whatever stands where a piece may end (a pair,
    // half of one, a separator) is digested as in a short text.
    void anythingWhereAPieceMayEndIsDigestedAsElsewhere_data() {
        QTest::addColumn<QString>("text");
        const std::pair<const char*, QString> kinds[] = {
            {"a pair", QString(kHigh) + kLow},
            {"a lone high surrogate", QString(kHigh) + QStringLiteral("y")},
            {"a lone low surrogate", QString(kLow) + QStringLiteral("y")},
            {"a lone high surrogate and a separator",
             QString(kHigh) + QChar(QChar::ParagraphSeparator)},
            {"a line separator", QString(QChar(QChar::LineSeparator))},
            {"a three-byte character", QStringLiteral("✓")},
        };
        for (const auto& [name, what] : kinds)
            for (int edge = 1 << 10; edge <= 1 << 16; edge <<= 1)
                for (int shift = -2; shift <= 1; ++shift)
                    QTest::addRow("%s at %d%+d", name, edge, shift)
                        << QString(edge + shift, QLatin1Char('x')) + what + QStringLiteral("end");
    }
    void anythingWhereAPieceMayEndIsDigestedAsElsewhere() {
        QFETCH(QString, text);
        QCOMPARE(Hex(DigestOfText(text)), ReferenceHex(ExpectedBytes(text)));
    }

    // A text box's document, read a paragraph at a time, gives the digest of its whole text.
    void aDocumentIsDigestedAsItsWholeText_data() {
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("one empty paragraph") << QStringList{QString()};
        QTest::newRow("several, some empty")
            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()};
        QTest::newRow("line separators inside a paragraph")
            << QStringList{QStringLiteral("a\u2028b\u2028"), QStringLiteral("c")};
        QTest::newRow("no-break spaces and characters beyond the BMP")
            << QStringList{QStringLiteral("\u00a0x\u00a0"), QString(kHigh) + kLow};
        QTest::newRow("a paragraph longer than a piece, a pair across the edge") << QStringList{
            QString((16 << 10) - 1, QLatin1Char('x')) + kHigh + kLow, QStringLiteral("end")};
    }
    void aDocumentIsDigestedAsItsWholeText() {
        QFETCH(QStringList, paragraphs);
        QTextDocument document;
        QTextCursor cursor(&document);
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            if (i > 0) cursor.insertBlock();
            cursor.insertText(paragraphs[i]);
        }
        QCOMPARE(document.blockCount(), paragraphs.size());
        QCOMPARE(Hex(DigestOfDocument(document)),
                 ReferenceHex(ExpectedBytes(paragraphs.join(QChar(QChar::ParagraphSeparator)))));
    }
};

QTEST_MAIN(TextDigestTest)
#include "TextDigestTest.moc"
