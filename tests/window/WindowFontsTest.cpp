// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window in the desktop's fonts and scales: CAPS whole in the fonts, scale factors and
// styles of Debian desktops, and the layout grown with a larger desktop font set in qt6ct.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <iterator>
#include <optional>

#include "ShownWindow.h"
#include "WindowFixture.h"

class WindowFontsTest : public WindowFixture {
    Q_OBJECT
  private slots:
    // The layout was drawn for Tahoma. In the fonts that take its place, at every scale and in
    // every style, CAPS shows whole with two pixels to spare before the window's edge; the
    // window widens for it by no more than it lacks, and no control moves.
    void capsShowsWholeInEveryFontAndScale_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("style");
        for (const char* family : {"DejaVu Sans", "Noto Sans", "Liberation Sans"})
            for (const char* scale : {"1", "1.25", "1.5", "2"})
                for (const char* style : {"Fusion", "Breeze"})
                    QTest::addRow("%s at %s in %s", family, scale, style)
                        << QString::fromLatin1(family) << QString::fromLatin1(scale)
                        << QString::fromLatin1(style);
    }
    void capsShowsWholeInEveryFontAndScale() {
        QFETCH(QString, family);
        QFETCH(QString, scale);
        QFETCH(QString, style);
        if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive))
            QSKIP("this style is not installed for Qt 6 here (Debian 12 has no Breeze for it)");
        // Built without the font (VERITAB_TESTS=AUTO; ON stops the configuration instead).
        if (!QFontDatabase::families().contains(family)) {
            QString package = QStringLiteral("fonts-dejavu-core");
            if (family == QLatin1String("Noto Sans")) package = QStringLiteral("fonts-noto-core");
            if (family == QLatin1String("Liberation Sans"))
                package = QStringLiteral("fonts-liberation");
            const QString why = QStringLiteral(
                                    "%1 is not installed (Debian's %2), so CAPS is not "
                                    "checked in it")
                                    .arg(family, package);
            QSKIP(qPrintable(why));
        }
        QTemporaryDir dir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), FontInTahomasPlace(dir, family));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        environment.insert(QStringLiteral("QT_STYLE_OVERRIDE"), style);
        const std::optional<Shown> shown = ShowWindow(environment);
        QVERIFY(shown);
        QCOMPARE(shown->family, family);
        QCOMPARE(shown->style.toLower(), style.toLower());
        QCOMPARE(shown->scale, scale.toDouble());

        const int spare = shown->pixels - 1 - shown->inkRight;
        const int needed = static_cast<int>(std::ceil(2 * shown->scale));
        const QString what = QStringLiteral(
                                 "window %1 wide (%2 device pixels), CAPS ends at %3: "
                                 "%4 device pixels to spare, %5 needed")
                                 .arg(shown->width)
                                 .arg(shown->pixels)
                                 .arg(shown->inkRight)
                                 .arg(spare)
                                 .arg(needed);
        QVERIFY2(shown->inkRight > static_cast<int>(256 * shown->scale), qPrintable(what));
        QVERIFY2(spare >= needed, qPrintable(what));
        QVERIFY2(shown->width >= 303, qPrintable(what));
        // Widened by the shortfall, no more (a pixel of the letter's own side bearing aside).
        if (shown->width > 303) QVERIFY2(spare <= needed + 2 * shown->scale, qPrintable(what));
        QCOMPARE(shown->checkBox, QRect(256, 176, 97, 17));
        QCOMPARE(shown->edit1Right, shown->width - 54);
    }

    // The desktop's font as a user sets it in qt6ct: at the usual sizes the window is the layout
    // file's; larger, the window's font grows as much and the layout with its text height, every
    // control in its grown place with its caption whole, and CAPS whole.
    void theWindowFollowsALargerDesktopFont_data() {
        QTest::addColumn<double>("points");
        QTest::newRow("the usual 10 pt") << 10.0;
        QTest::newRow("the usual 11 pt") << 11.0;
        QTest::newRow("13 pt") << 13.0;
        QTest::newRow("15 pt") << 15.0;
        QTest::newRow("20 pt") << 20.0;
    }
    void theWindowFollowsALargerDesktopFont() {
        QFETCH(double, points);
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        if (!QFile::exists(plugins + QStringLiteral("/platformthemes/libqt6ct.so")))
            QSKIP("qt6ct is not installed: tools/setup.sh installs it");
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath(QStringLiteral("qt6ct")));
        QFile settings(config.filePath(QStringLiteral("qt6ct/qt6ct.conf")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[Appearance]\nstyle=Fusion\n[Fonts]\n"
                                      "general=\"DejaVu Sans,%1,-1,5,50,0,0,0,0,0\"\n"
                                      "fixed=\"DejaVu Sans Mono,%1,-1,5,50,0,0,0,0,0\"\n")
                           .arg(points)
                           .toUtf8());
        settings.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("qt6ct"));
        environment.remove(QStringLiteral("QT_STYLE_OVERRIDE"));
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        const std::optional<Shown> shown = ShowWindow(environment);
        QVERIFY(shown);
        QCOMPARE(shown->desktopPoints, points);  // qt6ct gave the program the desktop's font
        QCOMPARE(shown->scale, 1.0);

        const bool larger = points > 11;
        QCOMPARE(shown->fontPixels, larger ? static_cast<int>(std::lround(points)) : 11);
        const double growth =
            larger ? static_cast<double>(shown->textHeight) / shown->usualTextHeight : 1.0;
        QVERIFY2(!larger || growth > 1, "a larger font must grow the layout");
        auto grown = [growth](int pixels) {
            return static_cast<int>(std::lround(pixels * growth));
        };
        const QString what = QStringLiteral(
                                 "%1 pt: font %2 px, text height %3 (%4 at 11 px), "
                                 "window %5 x %6, growth %7")
                                 .arg(points)
                                 .arg(shown->fontPixels)
                                 .arg(shown->textHeight)
                                 .arg(shown->usualTextHeight)
                                 .arg(shown->width)
                                 .arg(shown->height)
                                 .arg(growth);
        qInfo("%s", qPrintable(what));

        // The layout file's places; the labels size themselves to their captions.
        struct Place {
            const char* name;
            QRect rect;
            bool sizesItself;
        };
        const Place layout[] = {
            {"Label1", {128, 8, 12, 13}, true},       {"Label2", {8, 200, 123, 13}, true},
            {"Memo1", {8, 88, 113, 73}, false},       {"Button1", {136, 88, 75, 25}, false},
            {"Edit1", {0, 176, 249, 21}, false},      {"Button2", {136, 136, 75, 25}, false},
            {"Button3", {216, 136, 75, 25}, false},   {"Button4", {216, 88, 75, 25}, false},
            {"Memo2", {8, 0, 193, 81}, false},        {"Button5", {216, 40, 75, 25}, false},
            {"CheckBox1", {256, 176, 97, 17}, false},
        };
        QCOMPARE(shown->controls.size(), std::size(layout));
        QCOMPARE(shown->height, grown(224));
        QVERIFY2(shown->width >= grown(303), qPrintable(what));
        const QRect client(0, 0, shown->width, shown->height);
        for (const Place& place : layout) {
            const QString name = QString::fromLatin1(place.name);
            QVERIFY2(shown->controls.count(name) == 1, place.name);
            const Shown::Control& control = shown->controls.at(name);
            const QRect& rect = control.place;
            const QString where = QStringLiteral("%1 at %2,%3 %4 x %5; %6")
                                      .arg(name)
                                      .arg(rect.x())
                                      .arg(rect.y())
                                      .arg(rect.width())
                                      .arg(rect.height())
                                      .arg(what);
            QVERIFY2(rect.topLeft() == QPoint(grown(place.rect.x()), grown(place.rect.y())),
                     qPrintable(where));
            if (name == QStringLiteral("Edit1"))
                QVERIFY2(rect.width() == shown->width - grown(54) - rect.x(), qPrintable(where));
            else if (!place.sizesItself)
                QVERIFY2(rect.width() == grown(place.rect.width()), qPrintable(where));
            if (!place.sizesItself)
                QVERIFY2(rect.height() == grown(place.rect.height()), qPrintable(where));
            // Inside the window: only CAPS's box reaches past its right edge, as drawn.
            if (name == QStringLiteral("CheckBox1"))
                QVERIFY2(rect.bottom() <= client.bottom(), qPrintable(where));
            else
                QVERIFY2(client.contains(rect), qPrintable(where));
            // A button's caption fits inside it with room for its frame.
            if (name.startsWith(QStringLiteral("Button")))
                QVERIFY2(control.caption + 8 <= rect.width(), qPrintable(where));
            if (place.sizesItself && control.caption > 0)
                QVERIFY2(rect.width() >= control.caption, qPrintable(where));
        }
        // CAPS whole, with room before the window's edge.
        const int spare = shown->pixels - 1 - shown->inkRight;
        QVERIFY2(shown->inkRight > grown(256), qPrintable(what));
        QVERIFY2(spare >= 2, qPrintable(QStringLiteral("CAPS ends at %1 of %2; %3")
                                            .arg(shown->inkRight)
                                            .arg(shown->pixels)
                                            .arg(what)));
    }
};

SHOWN_WINDOW_SUITE_MAIN(WindowFontsTest)
#include "WindowFontsTest.moc"
