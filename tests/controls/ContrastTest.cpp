// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Contrast as WCAG 2 measures it, and link colours made to read on any background.
#include <QColor>
#include <QTest>

#include "controls/Contrast.h"

// Checks ContrastRatio against fixed figures, then uses it to judge what ReadableAgainst returns.
// Qt Test runs each test slot once for every row that its _data slot adds.
class ContrastTest : public QObject {
    Q_OBJECT
  private slots:
    // Figures that WCAG's own formula gives, worked out by hand.
    void contrastIsWcags_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // White's luminance is 1 and black's 0: (1 + 0.05) / (0 + 0.05) = 21.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black, the same") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("a colour on itself") << QColor(0x336699) << QColor(0x336699) << 1.0;
        QTest::newRow("#777777 on white, just short of 4.5")
            << QColor(0x777777) << QColor(Qt::white) << 4.478;
        QTest::newRow("blue on Breeze Dark's window")
            << QColor(0x0000ff) << QColor(0x202326) << 1.838;
        QTest::newRow("the link's purple on Fusion's grey")
            << QColor(0x880088) << QColor(0xefefef) << 7.604;
    }
    void contrastIsWcags() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // The tolerance allows for figures rounded to three decimals, yet keeps 4.478 apart from
        // 4.5.
        QVERIFY2(std::abs(ContrastRatio(a, b) - ratio) < 0.005,
                 qPrintable(QString::number(ContrastRatio(a, b))));
    }

    void aColourMadeToRead_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("lighter");
        // `lighter` is not looked at in this row, as the test returns early for a kept colour.
        QTest::newRow("a colour that reads is kept")
            << QColor(0x1d99f3) << QColor(0x202326) << true << false;
        QTest::newRow("blue on a dark grey turns lighter")
            << QColor(0x0000ff) << QColor(0x323232) << false << true;
        QTest::newRow("purple on black turns lighter")
            << QColor(0x9b59b6) << QColor(Qt::black) << false << true;
        // Lightening cannot go far here: white on this grey gives 1.05 / 0.266, about 3.95, while
        // black gives 0.266 / 0.05, about 5.3.
        QTest::newRow("blue on a middle grey turns darker")
            << QColor(0x0000ff) << QColor(0x808080) << false << false;
        QTest::newRow("a pale blue on a light window turns darker")
            << QColor(0xa0c0ff) << QColor(0xefefef) << false << false;
        // The closest call: white gives 4.478 and black about 4.69, so a choice made by whether
        // the background looks dark would go wrong.
        QTest::newRow("on a grey where white falls just short, darker")
            << QColor(0x3584e4) << QColor(0x777777) << false << false;
    }
    void aColourMadeToRead() {
        QFETCH(QColor, colour);
        QFETCH(QColor, background);
        QFETCH(bool, kept);
        QFETCH(bool, lighter);
        const QColor readable = ReadableAgainst(colour, background);
        const double contrast = ContrastRatio(readable, background);
        const QString what = readable.name() + QStringLiteral(" at ") + QString::number(contrast);
        QVERIFY2(contrast >= kReadableContrast, qPrintable(what));
        // A kept colour must come back exactly. The upper limit below is for moved colours only;
        // this one already has a contrast of about 5.2.
        if (kept) {
            QCOMPARE(readable, colour);
            return;
        }
        // The same hue, moved only as far as reading needs.
        QVERIFY2(std::abs(readable.hsvHue() - colour.hsvHue()) <= 3, qPrintable(what));
        // Catches a jump to an extreme: white on #323232 would read, but at nearly 13.
        QVERIFY2(contrast < kReadableContrast + 0.3, qPrintable(what));
        // Compares two truth values, so a move in the wrong direction fails either way.
        QCOMPARE(RelativeLuminance(readable) > RelativeLuminance(colour), lighter);
    }
};

QTEST_GUILESS_MAIN(ContrastTest)
#include "ContrastTest.moc"
