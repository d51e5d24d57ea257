// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the desktops it meets: the link's colours on light and dark palettes, CAPS whole
// in the fonts, scale factors and styles of Debian desktops, and what screen readers are told.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ScriptedBrowser.h"
#include "WindowFixture.h"
#include "controls/Contrast.h"

namespace {

// The link's own colours, which it keeps wherever they read.
constexpr QRgb kLinkBlue = 0x0000FF;
constexpr QRgb kVisitedPurple = 0x880088;

QPalette DesktopPalette(QRgb window, QRgb text, QRgb link, QRgb visited) {
    QPalette palette(QColor::fromRgb(text), QColor::fromRgb(window));
    palette.setColor(QPalette::Base, QColor::fromRgb(window).darker(120));
    palette.setColor(QPalette::Text, QColor::fromRgb(text));
    palette.setColor(QPalette::ButtonText, QColor::fromRgb(text));
    palette.setColor(QPalette::Link, QColor::fromRgb(link));
    palette.setColor(QPalette::LinkVisited, QColor::fromRgb(visited));
    return palette;
}

QPalette NamedPalette(const QByteArray& name) {
    if (name == "breeze-dark") return DesktopPalette(0x202326, 0xfcfcfc, 0x1d99f3, 0x9b59b6);
    if (name == "high-contrast-black")
        return DesktopPalette(0x000000, 0xffffff, 0xffff00, 0x00ff00);
    if (name == "high-contrast-white")
        return DesktopPalette(0xffffff, 0x000000, 0x00009f, 0x800080);
    qFatal("no palette of that name");
}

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

// The window as a program run under `environment` shows it: the test binary run again, which
// makes the window, grabs it as painted and reports what it sees (see ReportCaption). Scale
// factors, styles and fonts are settled when a program starts, so each case is a program.
struct Shown {
    QString family;            // the font that took Tahoma's place
    QString style;             // the widget style in use
    double scale = 0;          // device pixels per pixel
    int width = 0;             // the window's width in pixels
    int pixels = 0;            // ... and in device pixels, as grabbed
    int inkRight = -1;         // the rightmost device pixel column that CAPS's caption paints
    QRect checkBox;            // CheckBox1's place
    int edit1Right = 0;        // where Edit1 ends
    int height = 0;            // the window's height in pixels
    double desktopPoints = 0;  // the desktop's font as the program got it
    int fontPixels = 0;        // the window's font
    int textHeight = 0;        // ... its text height
    int usualTextHeight = 0;   // ... and that of its family at the layout's 11 pixels
    struct Control {
        QRect place;
        int caption = -1;  // the width its caption needs, where it has one
    };
    std::map<QString, Control> controls;  // every control, by its name
    // The digest boxes' frames: the least contrast of a side's edge against the window's face,
    // and whether the inside of each box shows the face colour.
    double edit1Frame = 0, memo1Frame = 0;
    bool facesKept = false;
};

constexpr char kReportCaption[] = "VERITAB_REPORT_CAPTION";

constexpr char kReportPalette[] = "VERITAB_REPORT_PALETTE";

// The palettes a test can ask the child to take, as a desktop's colour scheme gives them.
QPalette NamedPalette(const QByteArray& name);

// The contrast of `box`'s frame against `face` in `image`: for each side, the better of its two
// outermost lines, each by the median contrast along its middle part; the least of the sides.
double FrameContrast(const QImage& image, const QRect& box, const QColor& face) {
    const double scale = image.devicePixelRatio();
    const QRect pixels(static_cast<int>(box.x() * scale), static_cast<int>(box.y() * scale),
                       static_cast<int>(box.width() * scale),
                       static_cast<int>(box.height() * scale));
    auto lineContrast = [&](QPoint from, QPoint step, int length) {
        std::vector<double> contrasts;
        for (int i = length / 10; i < length - length / 10; ++i) {
            const QPoint at = from + step * i;
            if (image.rect().contains(at))
                contrasts.push_back(ContrastRatio(image.pixelColor(at), face));
        }
        if (contrasts.empty()) return 1.0;
        std::nth_element(contrasts.begin(), contrasts.begin() + contrasts.size() / 2,
                         contrasts.end());
        return contrasts[contrasts.size() / 2];
    };
    const int w = pixels.width(), h = pixels.height();
    auto side = [&](QPoint outer, QPoint in, QPoint step, int length) {
        return std::max(lineContrast(outer, step, length), lineContrast(outer + in, step, length));
    };
    const double least = std::min(
        {side(pixels.topLeft(), {0, 1}, {1, 0}, w), side(pixels.bottomLeft(), {0, -1}, {1, 0}, w),
         side(pixels.topLeft(), {1, 0}, {0, 1}, h), side(pixels.topRight(), {-1, 0}, {0, 1}, h)});
    return least;
}

// Run in the child: the window's check box caption, measured in the grabbed window.
int ReportCaption() {
    if (qEnvironmentVariableIsSet(kReportPalette)) {
        QPalette palette = NamedPalette(qgetenv(kReportPalette));
        palette.setResolveMask(~QPalette::ResolveMask{0});
        QApplication::setPalette(palette);
    }
    ScriptedDialogs dialogs;
    TOstrelveritab window(dialogs);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 2;
    const QImage image = window.grab().toImage();
    const double scale = image.devicePixelRatio();
    const QRect box = window.CheckBox1->geometry();
    const QColor face = window.palette().color(QPalette::Window);
    // Ink is what differs from the window's face, faint edges of letters included.
    auto ink = [&](int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        return std::abs(pixel.red() - face.red()) > 8 ||
               std::abs(pixel.green() - face.green()) > 8 ||
               std::abs(pixel.blue() - face.blue()) > 8;
    };
    int inkRight = -1;
    const int top = static_cast<int>(box.top() * scale);
    const int bottom = std::min(image.height(), static_cast<int>((box.bottom() + 1) * scale));
    for (int x = static_cast<int>(box.left() * scale); x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (ink(x, y)) inkRight = x;
    QTextStream(stdout) << QFontInfo(window.CheckBox1->font()).family() << '\n'
                        << window.style()->name() << '\n'
                        << scale << ' ' << window.width() << ' ' << image.width() << ' ' << inkRight
                        << ' ' << box.x() << ' ' << box.y() << ' ' << box.width() << ' '
                        << box.height() << ' ' << window.Edit1->geometry().right() + 1 << '\n';
    QFont usual = window.font();
    usual.setPixelSize(11);
    QTextStream(stdout) << window.height() << ' ' << QApplication::font().pointSizeF() << ' '
                        << window.font().pixelSize() << ' ' << QFontMetrics(window.font()).height()
                        << ' ' << QFontMetrics(usual).height() << '\n';
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->objectName().isEmpty() || control->isHidden()) continue;
        const QRect place = control->geometry();
        int caption = -1;
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            caption = QFontMetrics(button->font()).horizontalAdvance(button->text());
        else if (auto* label = qobject_cast<QLabel*>(control))
            caption = QFontMetrics(label->font()).horizontalAdvance(label->text());
        QTextStream(stdout) << control->objectName() << ' ' << place.x() << ' ' << place.y() << ' '
                            << place.width() << ' ' << place.height() << ' ' << caption << '\n';
    }
    // Inside each box, near its lower right corner, where no digit reaches.
    auto inside = [&](const QWidget* box) {
        const QPoint at = (box->geometry().bottomRight() - QPoint(3, 3)) * scale;
        return image.pixelColor(at) == face;
    };
    const bool facesKept = window.Edit1->palette().color(QPalette::Base) == face &&
                           window.Memo1->palette().color(QPalette::Base) == face &&
                           inside(window.Edit1) && inside(window.Memo1);
    QTextStream(stdout) << "frames " << FrameContrast(image, window.Edit1->geometry(), face) << ' '
                        << FrameContrast(image, window.Memo1->geometry(), face) << ' '
                        << int{facesKept} << '\n';
    return 0;
}

std::optional<Shown> ShowWindow(const QProcessEnvironment& environment) {
    QProcess child;
    QProcessEnvironment childEnvironment = environment;
    childEnvironment.insert(QString::fromLatin1(kReportCaption), QStringLiteral("1"));
    child.setProcessEnvironment(childEnvironment);
    child.start(QCoreApplication::applicationFilePath(), QStringList{});
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        qWarning("the window's program: %s", child.readAllStandardError().constData());
        return std::nullopt;
    }
    QTextStream out(child.readAllStandardOutput());
    Shown shown;
    shown.family = out.readLine();
    shown.style = out.readLine();
    int x = 0, y = 0, w = 0, h = 0;
    out >> shown.scale >> shown.width >> shown.pixels >> shown.inkRight >> x >> y >> w >> h >>
        shown.edit1Right;
    shown.checkBox = QRect(x, y, w, h);
    out >> shown.height >> shown.desktopPoints >> shown.fontPixels >> shown.textHeight >>
        shown.usualTextHeight;
    QString name;
    int caption = -1;
    while (out >> name, name != QStringLiteral("frames") && out.status() == QTextStream::Ok) {
        out >> x >> y >> w >> h >> caption;
        shown.controls[name] = {QRect(x, y, w, h), caption};
    }
    int facesKept = 0;
    out >> shown.edit1Frame >> shown.memo1Frame >> facesKept;
    shown.facesKept = facesKept == 1;
    return shown;
}

// A font configuration that puts `family` where the desktop has no Tahoma, as Debian's
// fontconfig puts DejaVu Sans or Noto Sans there.
QString FontInTahomasPlace(const QTemporaryDir& dir, const QString& family) {
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the font configuration");
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              "<fontconfig>\n"
                              "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
                              "  <alias binding=\"strong\"><family>Tahoma</family>"
                              "<prefer><family>%1</family></prefer></alias>\n"
                              "</fontconfig>\n")
                   .arg(family)
                   .toUtf8());
    return path;
}

// What the window tells screen readers while it lives: the accessibility events, recorded as
// they are sent. Qt sends them only while accessibility is active, as a screen reader makes it.
class ScreenReaderEvents {
  public:
    struct Announcement {
        QString text;
        bool polite = false;
    };

    ScreenReaderEvents() {
        announcements_.clear();
        before_ = QAccessible::installUpdateHandler(&Record);
        // A screen reader turns it on through the platform's accessibility bridge, as here.
        Platform()->setActive(true);
    }
    ~ScreenReaderEvents() {
        Platform()->setActive(false);
        QAccessible::installUpdateHandler(before_);
    }
    // Whether accessibility can be turned on on this platform.
    static bool Available() { return Platform() != nullptr; }
    ScreenReaderEvents(const ScreenReaderEvents&) = delete;
    ScreenReaderEvents& operator=(const ScreenReaderEvents&) = delete;

    // What was announced: with Qt 6.8 and later its announcements; before, the notifications
    // that showed (which Orca speaks as they appear).
    static const std::vector<Announcement>& Announcements() { return announcements_; }

  private:
    static QPlatformAccessibility* Platform() {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }
    static void Record(QAccessibleEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (event->type() == QAccessible::Announcement) {
            const auto* announcement = static_cast<QAccessibleAnnouncementEvent*>(event);
            announcements_.push_back(
                {announcement->message(),
                 announcement->politeness() == QAccessible::AnnouncementPoliteness::Polite});
        }
#else
        QAccessibleInterface* source = event->accessibleInterface();
        if (event->type() == QAccessible::ObjectShow && source != nullptr &&
            source->role() == QAccessible::Notification)
            // Orca says a notification after what it is saying.
            announcements_.push_back({source->text(QAccessible::Name), true});
#endif
    }

    static inline std::vector<Announcement> announcements_;
    QAccessible::UpdateHandler before_ = nullptr;
};

}  // namespace

Q_DECLARE_METATYPE(LinkSource)

class WindowDesktopTest : public WindowFixture {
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

    // A screen reader hears each new digest once, however it came (Calculate, a file picked
    // with Select File, a file dropped as the drop target hands it over, or dragged for real
    // from another program where an X server is to be had), and what it is the digest of: the
    // text, or the file by the name the file-name label shows.
    void eachNewDigestIsAnnouncedOnce_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("name");
        QTest::newRow("Calculate pressed") << QStringLiteral("calculate") << QString();
        QTest::newRow("a file picked with Select File")
            << QStringLiteral("select") << QStringLiteral("heard.txt");
        QTest::newRow("a file dropped") << QStringLiteral("drop") << QStringLiteral("heard.txt");
        QTest::newRow("a file dragged from another program")
            << QStringLiteral("drag") << QStringLiteral("heard.txt");
        // A name that holds what looks like a place for a text is said as it is.
        QTest::newRow("a file whose name has a percent sign, picked")
            << QStringLiteral("select") << QStringLiteral("50%2 off %1.txt");
        QTest::newRow("a file of a name in Greek, dropped")
            << QStringLiteral("drop") << QStringLiteral("\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.txt");
    }
    void eachNewDigestIsAnnouncedOnce() {
        QFETCH(QString, way);
        QFETCH(QString, name);
        if (way == QStringLiteral("drag"))
            if (const QString why = RealDrag::Unavailable(); !why.isEmpty()) QSKIP(qPrintable(why));
        if (!ScreenReaderEvents::Available()) QSKIP("this platform has no accessibility bridge");
        QTemporaryDir dir;
        const QString path = name.isEmpty() ? QString() : WriteFile(dir, name, "heard");
        const ScreenReaderEvents events;
        std::unique_ptr<RealDrag> drag;
        if (way == QStringLiteral("calculate")) {
            QTest::mouseClick(window->Button5, Qt::LeftButton);
        } else if (way == QStringLiteral("select")) {
            dialogs->openAnswers = {QUrl::fromLocalFile(path)};
            QTest::mouseClick(window->Button1, Qt::LeftButton);
        } else if (way == QStringLiteral("drop")) {
            Drop({QFile::encodeName(path)});
        } else {
            drag = std::make_unique<RealDrag>(
                QStringList{path}, [this] { return window->mapToGlobal(window->rect().center()); });
            QTRY_VERIFY_WITH_TIMEOUT(drag->Finished(), 20000);
            QCOMPARE(drag->SourceCode(), 0);
        }
        QTRY_VERIFY(!window->Edit1->text().isEmpty());
        QTRY_VERIFY(!window->Busy());
        QCOMPARE(window->Edit1->text(), way == QStringLiteral("calculate")
                                            ? ExpectedHex("Insert Text here ..")
                                            : ExpectedHex("heard"));
        if (way == QStringLiteral("select")) QCOMPARE(window->Label1->text(), name);
        const auto& heard = ScreenReaderEvents::Announcements();
        QCOMPARE(heard.size(), size_t{1});
        const QString what = name.isEmpty() ? QStringLiteral("the text") : name;
        QCOMPARE(heard[0].text, QStringLiteral("MD5 digest of ") + what + QStringLiteral(": ") +
                                    window->Edit1->text());
        QVERIFY(heard[0].polite);
    }

    // After a drop of several files, each digest is heard once, in the order of the drop, with
    // the name of its file, so that a listener can tell them apart.
    void eachFileOfADropIsAnnouncedByName() {
        if (!ScreenReaderEvents::Available()) QSKIP("this platform has no accessibility bridge");
        QTemporaryDir dir;
        const QStringList names{QStringLiteral("first.iso"), QStringLiteral("second.iso"),
                                QStringLiteral("third.iso")};
        std::vector<QByteArray> paths;
        QStringList expected;
        for (const QString& name : names) {
            paths.push_back(QFile::encodeName(WriteFile(dir, name, name.toUtf8())));
            expected
                << QStringLiteral("MD5 digest of %1: %2").arg(name, ExpectedHex(name.toUtf8()));
        }
        const ScreenReaderEvents events;
        Drop(paths);
        QTRY_VERIFY(!window->Busy());
        QTRY_COMPARE(ScreenReaderEvents::Announcements().size(), size_t{3});
        QStringList heard;
        for (const auto& announcement : ScreenReaderEvents::Announcements())
            heard << announcement.text;
        QCOMPARE(heard, expected);
    }

    // Tab onto the digest box (Shift+Tab back onto it too), empty or with a digest, selects
    // nothing: the digest shows and is read once, the caret at its start. A selection the user
    // makes there is theirs.
    void tabOntoTheDigestBoxSelectsNothing() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        for (const bool withDigest : {false, true}) {
            if (withDigest) QTest::mouseClick(window->Button5, Qt::LeftButton);
            for (QWidget* from :
                 {static_cast<QWidget*>(window->Button1), static_cast<QWidget*>(window->Button2)}) {
                from->setFocus();
                QTRY_VERIFY(from->hasFocus());
                if (from == window->Button1)
                    QTest::keyClick(from, Qt::Key_Tab);
                else
                    QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
                QTRY_VERIFY(window->Edit1->hasFocus());
                QVERIFY2(!window->Edit1->hasSelectedText(), qPrintable(from->objectName()));
                QCOMPARE(window->Edit1->cursorPosition(), 0);
            }
        }
        QCOMPARE(window->Edit1->text(), ExpectedHex("Insert Text here .."));
        QTest::keyClick(window->Edit1, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(window->Edit1->selectedText(), window->Edit1->text());
    }

    // Screen readers report the main window as a frame, by its title, not as a filler.
    void theWindowIsAWindowToScreenReaders() {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Window);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Veritab"));
        QCOMPARE(accessible->parent()->role(), QAccessible::Application);
    }

    // The file-name label holds four blanks at start and nothing after Calculate; a listener
    // hears that no file is chosen, and the name once one is.
    void theFileNameLabelSaysWhenNoFileIsChosen() {
        auto name = [this] {
            return QAccessible::queryAccessibleInterface(window->Label1)->text(QAccessible::Name);
        };
        QCOMPARE(window->Label1->text(), QStringLiteral("    "));
        QCOMPARE(name(), QStringLiteral("No file chosen"));
        QTemporaryDir dir;
        dialogs->openAnswers = {QUrl::fromLocalFile(WriteFile(dir, QStringLiteral("a.txt"), "a"))};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(name(), QStringLiteral("a.txt"));
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        QCOMPARE(window->Label1->text(), QString());
        QCOMPARE(name(), QStringLiteral("No file chosen"));
        QCOMPARE(QAccessible::queryAccessibleInterface(window->Label1)->role(),
                 QAccessible::StaticText);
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

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(kReportCaption)) return ReportCaption();
    WindowDesktopTest suite;
    return QTest::qExec(&suite, argc, argv);
}
#include "WindowDesktopTest.moc"
