// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the desktop's palettes and styles: the link's colours on light and dark
// palettes, the digest boxes' frames and face colour, and the desktop turning dark and back.
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLibraryInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "ScriptedBrowser.h"
#include "ShownWindow.h"
#include "WindowFixture.h"
#include "controls/Contrast.h"

namespace {

// The link's own colours, which it keeps wherever they read.
constexpr QRgb kLinkBlue = 0x0000FF;
constexpr QRgb kVisitedPurple = 0x880088;

// Sets the application's palette, as a desktop's theme does, and puts back the one before.
class ApplicationPalette {
  public:
    explicit ApplicationPalette(QPalette palette) : before_(QApplication::palette()) {
        // Every colour of it counts, as in a theme's palette.
        palette.setResolveMask(~QPalette::ResolveMask{0});
        QApplication::setPalette(palette);
    }
    ~ApplicationPalette() { QApplication::setPalette(before_); }
    ApplicationPalette(const ApplicationPalette&) = delete;
    ApplicationPalette& operator=(const ApplicationPalette&) = delete;

  private:
    QPalette before_;
};

// While it lives, no program can open a web address: no handler is registered, and the
// search path holds no xdg-open and no browser, so Qt finds nothing to start.
class NoBrowser {
  public:
    NoBrowser() {
        for (const char* name : kNames) before_.push_back(qgetenv(name));
        qputenv("PATH", empty_.path().toLocal8Bit());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~NoBrowser() {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (before_[i].isNull())
                qunsetenv(kNames[i]);
            else
                qputenv(kNames[i], before_[i]);
        }
    }
    NoBrowser(const NoBrowser&) = delete;
    NoBrowser& operator=(const NoBrowser&) = delete;

  private:
    static constexpr const char* kNames[] = {"PATH", "BROWSER", "DEFAULT_BROWSER"};
    QTemporaryDir empty_;
    std::vector<QByteArray> before_;
};

// Where a link colour comes from.
enum class LinkSource {
    Own,              // the link's own blue or purple, which read here
    Palette,          // the palette's link colour, which reads as it is
    PaletteLightened  // the palette's link colour, made lighter until it reads
};

}  // namespace

Q_DECLARE_METATYPE(LinkSource)

class WindowPaletteTest : public WindowFixture {
    Q_OBJECT
  private:
    // The link's colour on the window, as `source` says it should be.
    void ExpectLinkColour(const QColor& paletteColour, QRgb own, LinkSource source) {
        const QColor shown = window->Label2->palette().color(QPalette::WindowText);
        const QColor background = window->palette().color(QPalette::Window);
        const QString what = QStringLiteral("%1 on %2, contrast %3")
                                 .arg(shown.name(), background.name())
                                 .arg(ContrastRatio(shown, background), 0, 'f', 2);
        QVERIFY2(ContrastRatio(shown, background) >= 4.5, qPrintable(what));
        switch (source) {
            case LinkSource::Own:
                QCOMPARE(shown, QColor::fromRgb(own));
                break;
            case LinkSource::Palette:
                QCOMPARE(shown, paletteColour);
                break;
            case LinkSource::PaletteLightened:
                // The palette's hue, lighter, and no lighter than reading needs.
                QVERIFY2(std::abs(shown.hsvHue() - paletteColour.hsvHue()) <= 3, qPrintable(what));
                QVERIFY2(RelativeLuminance(shown) > RelativeLuminance(paletteColour),
                         qPrintable(what));
                QVERIFY2(ContrastRatio(shown, background) < 4.8, qPrintable(what));
                break;
        }
    }

  private slots:
    // The link before and after it is pressed, on light and dark desktops; the palette is set
    // while the window shows, as a desktop that turns dark in the evening does.
    void theLinkReadsOnEveryPalette_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<LinkSource>("unvisited");
        QTest::addColumn<LinkSource>("visited");
        QTest::addColumn<bool>("browser");
        struct Row {
            const char* name;
            QPalette palette;
            LinkSource unvisited, visited;
        };
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const Row rows[] = {
            {"Fusion's light palette", fusion->standardPalette(), LinkSource::Own, LinkSource::Own},
            {"Breeze", DesktopPalette(0xeff0f1, 0x232629, 0x2980b9, 0x7f8c8d), LinkSource::Own,
             LinkSource::Own},
            {"Breeze Dark", DesktopPalette(0x202326, 0xfcfcfc, 0x1d99f3, 0x9b59b6),
             LinkSource::Palette, LinkSource::PaletteLightened},
            {"Adwaita-dark's grey", DesktopPalette(0x353535, 0xeeeeec, 0x3584e4, 0xc061cb),
             LinkSource::PaletteLightened, LinkSource::PaletteLightened},
            {"a dark grey that keeps Qt's default link colours",
             DesktopPalette(0x323232, 0xf0f0f0, 0x0000ff, 0xff00ff), LinkSource::PaletteLightened,
             LinkSource::PaletteLightened},
            {"a dark palette whose links read",
             DesktopPalette(0x1e1e1e, 0xdddddd, 0x5294e2, 0xa0a0ff), LinkSource::Palette,
             LinkSource::Palette},
        };
        for (const Row& row : rows) {
            QTest::addRow("%s, opened in a browser", row.name)
                << row.palette << row.unvisited << row.visited << true;
            QTest::addRow("%s, no browser to be had", row.name)
                << row.palette << row.unvisited << row.visited << false;
        }
    }
    void theLinkReadsOnEveryPalette() {
        QFETCH(QPalette, palette);
        QFETCH(LinkSource, unvisited);
        QFETCH(LinkSource, visited);
        QFETCH(bool, browser);
        const ApplicationPalette desktop(palette);
        // The change reaches the window's widgets through the event loop.
        QTRY_COMPARE(window->Label2->palette().color(QPalette::Window),
                     palette.color(QPalette::Window));
        ExpectLinkColour(palette.color(QPalette::Link), kLinkBlue, unvisited);
        if (QTest::currentTestFailed()) return;

        const QString address = window->Label2->text();
        if (browser) {
            ScriptedBrowser scripted;
            QDesktopServices::setUrlHandler(QStringLiteral("https"), &scripted, "open");
            QTest::mouseClick(window->Label2, Qt::LeftButton);
            QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
            QCOMPARE(scripted.opened, QList<QUrl>{QUrl(address)});
            QVERIFY(dialogs->MessageBoxes().empty());
            ExpectLinkColour(palette.color(QPalette::LinkVisited), kVisitedPurple, visited);
        } else {
            {
                const NoBrowser none;
                QTest::mouseClick(window->Label2, Qt::LeftButton);
            }
            // Said, naming the address, and the link is still one that has not been visited.
            const auto boxes = dialogs->MessageBoxes();
            QCOMPARE(boxes.size(), size_t{1});
            QCOMPARE(boxes[0].icon, MB_ICONERROR);
            QCOMPARE(boxes[0].caption, QStringLiteral("Veritab"));
            QVERIFY2(boxes[0].text.contains(QLatin1Char('"') + address + QLatin1Char('"')),
                     qPrintable(boxes[0].text));
            ExpectLinkColour(palette.color(QPalette::Link), kLinkBlue, unvisited);
        }
    }

    // The digest boxes keep the window's face colour and a frame that shows against it, in
    // every style and scheme, as grabbed from the window a program shows.
    void theDigestBoxesShowTheirFrameInEveryStyle_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("palette");   // a scheme's palette, or the style's own
        QTest::addColumn<QString>("gtkTheme");  // a GTK theme, through Qt's GTK platform theme
        QTest::newRow("Fusion") << "Fusion" << QString() << QString();
        QTest::newRow("Fusion, high contrast black") << "Fusion"
                                                     << "high-contrast-black" << QString();
        QTest::newRow("Fusion, high contrast white") << "Fusion"
                                                     << "high-contrast-white" << QString();
        QTest::newRow("Breeze") << "Breeze" << QString() << QString();
        QTest::newRow("Breeze Dark") << "Breeze"
                                     << "breeze-dark" << QString();
        QTest::newRow("Breeze, high contrast black") << "Breeze"
                                                     << "high-contrast-black" << QString();
        QTest::newRow("GTK's dark theme") << "Fusion" << QString() << "Adwaita:dark";
        QTest::newRow("GTK's high contrast theme") << "Fusion" << QString() << "HighContrast";
    }
    void theDigestBoxesShowTheirFrameInEveryStyle() {
        QFETCH(QString, style);
        QFETCH(QString, palette);
        QFETCH(QString, gtkTheme);
        if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive))
            QSKIP("this style is not installed for Qt 6 here (Debian 12 has no Breeze for it)");
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        if (!gtkTheme.isEmpty() &&
            !QFile::exists(plugins + QStringLiteral("/platformthemes/libqgtk3.so")))
            QSKIP("Qt's GTK platform theme is not installed: tools/setup.sh installs it");
        if (!gtkTheme.isEmpty() && QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("GTK's themes need a display: the run under an X server has them");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_STYLE_OVERRIDE"), style);
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        if (!palette.isEmpty()) environment.insert(QString::fromLatin1(kReportPalette), palette);
        if (!gtkTheme.isEmpty()) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
            environment.insert(QStringLiteral("GTK_THEME"), gtkTheme);
            // GTK keeps memory to the end that a leak check would report; the window's own
            // start is leak-checked in the other rows.
            QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
            if (!sanitizer.isEmpty()) sanitizer += QLatin1Char(':');
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               sanitizer + QStringLiteral("detect_leaks=0"));
        }
        const std::optional<Shown> shown = ShowWindow(environment);
        QVERIFY(shown);
        QCOMPARE(shown->style.toLower(), style.toLower());
        const QString what = QStringLiteral("Edit1's frame %1 to 1, Memo1's %2 to 1")
                                 .arg(shown->edit1Frame, 0, 'f', 2)
                                 .arg(shown->memo1Frame, 0, 'f', 2);
        qInfo("%s", qPrintable(what));
        QVERIFY2(shown->facesKept, "the boxes must show the window's face colour");
        QVERIFY2(shown->edit1Frame >= 3, qPrintable(what));
        QVERIFY2(shown->memo1Frame >= 3, qPrintable(what));
    }

    // Dark in the evening, light in the morning: the link follows both ways.
    void theLinkFollowsTheDesktopFromDarkBackToLight() {
        const QColor blue = QColor::fromRgb(kLinkBlue);
        {
            const ApplicationPalette dark(DesktopPalette(0x202326, 0xfcfcfc, 0x1d99f3, 0x9b59b6));
            QTRY_COMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0x1d99f3));
        }
        QTRY_COMPARE(window->Label2->palette().color(QPalette::Window),
                     QApplication::palette().color(QPalette::Window));
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), blue);
    }

    // Tab onto the digest box shows where the focus is: the line over the box's edge, which
    // covers the style's own focus mark, turns to the highlight colour, two pixels wide, and
    // reads against the window; Tab away, and it is the plain frame again.
    void theDigestBoxShowsItHasTheFocus() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        window->Button1->setFocus();
        const QColor face = window->palette().color(QPalette::Window);
        // The second line from the top, in the middle, where no digit reaches.
        auto edge = [&] {
            const QImage image = window->Edit1->grab().toImage();
            return image.pixelColor(image.width() / 2, static_cast<int>(image.devicePixelRatio()));
        };
        const QColor unfocused = edge();
        QTest::keyClick(window->Button1, Qt::Key_Tab);
        QTRY_VERIFY(window->Edit1->hasFocus());
        const QColor focused = edge();
        QVERIFY2(focused != unfocused, qPrintable(focused.name()));
        QVERIFY2(ContrastRatio(focused, face) >= 3, qPrintable(focused.name()));
        QCOMPARE(focused, ReadableAgainst(window->Edit1->palette().color(QPalette::Highlight), face,
                                          kVisibleEdgeContrast));
        QTest::keyClick(window->Edit1, Qt::Key_Tab);
        QTRY_VERIFY(!window->Edit1->hasFocus());
        QCOMPARE(edge(), unfocused);
    }

    // The digest boxes have the window's colour; their text reads on it in a dark palette too.
    void theDigestBoxesFollowTheDesktop() {
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        const ApplicationPalette dark(DesktopPalette(0x202326, 0xfcfcfc, 0x1d99f3, 0x9b59b6));
        QTRY_COMPARE(window->palette().color(QPalette::Window), QColor(0x202326));
        for (QWidget* box :
             {static_cast<QWidget*>(window->Memo1), static_cast<QWidget*>(window->Edit1)}) {
            const QPalette shown = box->palette();
            QCOMPARE(shown.color(QPalette::Base), QColor(0x202326));
            QVERIFY2(ContrastRatio(shown.color(QPalette::Text), shown.color(QPalette::Base)) >= 4.5,
                     qPrintable(box->objectName()));
        }
    }
};

SHOWN_WINDOW_SUITE_MAIN(WindowPaletteTest)
#include "WindowPaletteTest.moc"
