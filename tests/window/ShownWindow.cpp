// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShownWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProcess>
#include <QStyle>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ScriptedDialogs.h"
#include "controls/Contrast.h"
#include "window/Unit1.h"

namespace {

// Runs the test binary a second time and carries what the window looked like back over standard
// output. ShowWindow sets the variable below and starts the child, whose main finds it through
// IsTheShownWindowsChild and calls ReportCaption to measure and print. The numbers travel without
// field names, so the writes in ReportCaption and the reads in ShowWindow must change together and
// keep one order.
constexpr char kReportCaption[] = "VERITAB_REPORT_CAPTION";

}  // namespace

QPalette DesktopPalette(QRgb window, QRgb text, QRgb link, QRgb visited) {
    QPalette palette(QColor::fromRgb(text), QColor::fromRgb(window));
    // darker(120) divides the brightness by 1.2, so a white window gets a Base of roughly 212 per
    // channel, which a pixel test can tell from the face. Black stays black.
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

double FrameContrast(const QImage& image, const QRect& box, const QColor& face) {
    // Widget geometry is in logical pixels and the image in device pixels. At a scale of 1.5, a
    // box at x 10 that is 101 wide starts at 15 and is 151 wide, fractions cut off.
    const double scale = image.devicePixelRatio();
    const QRect pixels(static_cast<int>(box.x() * scale), static_cast<int>(box.y() * scale),
                       static_cast<int>(box.width() * scale),
                       static_cast<int>(box.height() * scale));
    auto lineContrast = [&](QPoint from, QPoint step, int length) {
        std::vector<double> contrasts;
        // A tenth is left out at each end so that corners don't count: a length of 100 reads 10 to
        // 89. Below 10 nothing is left out.
        for (int i = length / 10; i < length - length / 10; ++i) {
            const QPoint at = from + step * i;
            if (image.rect().contains(at))
                contrasts.push_back(ContrastRatio(image.pixelColor(at), face));
        }
        // 1.0 is the lowest ratio there is, so a line wholly outside the image counts as no frame.
        if (contrasts.empty()) return 1.0;
        // The median needs only its own element in place, not a full sort. With an even count it
        // is the upper of the two middle values, and a few stray pixels don't move it.
        std::nth_element(contrasts.begin(), contrasts.begin() + contrasts.size() / 2,
                         contrasts.end());
        return contrasts[contrasts.size() / 2];
    };
    const int w = pixels.width(), h = pixels.height();
    auto side = [&](QPoint outer, QPoint in, QPoint step, int length) {
        // The second line lies one device pixel further in, so a frame still counts when rounding
        // puts the outermost line just beside it.
        return std::max(lineContrast(outer, step, length), lineContrast(outer + in, step, length));
    };
    // One missing side is enough to fail a frame: sides of 4.5, 4.5, 4.5 and 1.0 give 1.0.
    const double least = std::min(
        {side(pixels.topLeft(), {0, 1}, {1, 0}, w), side(pixels.bottomLeft(), {0, -1}, {1, 0}, w),
         side(pixels.topLeft(), {1, 0}, {0, 1}, h), side(pixels.topRight(), {-1, 0}, {0, 1}, h)});
    return least;
}

int ReportCaption() {
    if (qEnvironmentVariableIsSet(kReportPalette)) {
        QPalette palette = NamedPalette(qgetenv(kReportPalette));
        // Marks every role as set on purpose; otherwise roles left unmarked would be filled in
        // from the system's palette.
        palette.setResolveMask(~QPalette::ResolveMask{0});
        QApplication::setPalette(palette);
    }
    // Declared before the window, so it is destroyed after it.
    ScriptedDialogs dialogs;
    TOstrelveritab window(dialogs);
    window.show();
    // A non-zero exit code makes ShowWindow return nothing instead of parsing an empty report.
    if (!QTest::qWaitForWindowExposed(&window)) return 2;
    const QImage image = window.grab().toImage();
    const double scale = image.devicePixelRatio();
    const QRect box = window.CheckBox1->geometry();
    const QColor face = window.palette().color(QPalette::Window);
    // Ink is what differs from the window's face, faint edges of letters included.
    auto ink = [&](int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        // A channel that differs by 8 still counts as face, by 9 as ink.
        return std::abs(pixel.red() - face.red()) > 8 ||
               std::abs(pixel.green() - face.green()) > 8 ||
               std::abs(pixel.blue() - face.blue()) > 8;
    };
    int inkRight = -1;
    const int top = static_cast<int>(box.top() * scale);
    // QRect's bottom is the last row inside, hence the 1 added for an exclusive end. The cut at
    // the image's height keeps the pixel reads in range.
    const int bottom = std::min(image.height(), static_cast<int>((box.bottom() + 1) * scale));
    // The scan runs to the image's right edge, not the box's, so that a caption painted past its
    // box is noticed. Nothing else may stand to the right in these rows, as it would count too.
    // With no ink at all the result stays -1.
    for (int x = static_cast<int>(box.left() * scale); x < image.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (ink(x, y)) inkRight = x;
    // The family and the style get a line each because their names may hold spaces; ShowWindow
    // reads these two by line and the rest by word.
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
        // A control without a name would leave its line one word short and shift everything the
        // parent reads after it.
        if (control->objectName().isEmpty() || control->isHidden()) continue;
        const QRect place = control->geometry();
        // Stays -1 for a control that is neither a button nor a label, such as an edit box.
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
        // At scale 2, a lower right corner of (99, 29) becomes (96, 26) and then device pixel
        // (192, 52).
        const QPoint at = (box->geometry().bottomRight() - QPoint(3, 3)) * scale;
        return image.pixelColor(at) == face;
    };
    // Both the palette and the painted pixel are checked, since a style may paint something other
    // than the palette says.
    const bool facesKept = window.Edit1->palette().color(QPalette::Base) == face &&
                           window.Memo1->palette().color(QPalette::Base) == face &&
                           inside(window.Edit1) && inside(window.Memo1);
    // The word "frames" ends the list of controls for the reader, so no control may bear that
    // name.
    QTextStream(stdout) << "frames " << FrameContrast(image, window.Edit1->geometry(), face) << ' '
                        << FrameContrast(image, window.Memo1->geometry(), face) << ' '
                        << int{facesKept} << '\n';
    return 0;
}

std::optional<Shown> ShowWindow(const QProcessEnvironment& environment) {
    QProcess child;
    QProcessEnvironment childEnvironment = environment;
    childEnvironment.insert(QString::fromLatin1(kReportCaption), QStringLiteral("1"));
    // This replaces the child's whole environment, so the caller must pass along whatever the
    // program needs to start.
    child.setProcessEnvironment(childEnvironment);
    child.start(QCoreApplication::applicationFilePath(), QStringList{});
    // A child that can't start also ends up here, as does one still running after a minute.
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
    // The comma reads a name first and then tests it. "Edit1 10 20 200 21 -1" fills
    // controls["Edit1"] and the loop goes on; the status check ends it when the output breaks off
    // before "frames".
    while (out >> name, name != QStringLiteral("frames") && out.status() == QTextStream::Ok) {
        out >> x >> y >> w >> h >> caption;
        shown.controls[name] = {QRect(x, y, w, h), caption};
    }
    int facesKept = 0;
    out >> shown.edit1Frame >> shown.memo1Frame >> facesKept;
    shown.facesKept = facesKept == 1;
    return shown;
}

QString FontInTahomasPlace(const QTemporaryDir& dir, const QString& family) {
    const QString path = dir.filePath(QStringLiteral("fonts.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the font configuration");
    // The system's own configuration is included first, so other families resolve as usual. The
    // family goes in unescaped and must hold no XML special characters.
    file.write(QStringLiteral("<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              "<fontconfig>\n"
                              "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
                              "  <alias binding=\"strong\"><family>Tahoma</family>"
                              "<prefer><family>%1</family></prefer></alias>\n"
                              "</fontconfig>\n")
                   .arg(family)
                   .toUtf8());
    // The file is flushed and closed as it goes out of scope here. It lasts only as long as `dir`,
    // which must therefore outlive the child that reads it.
    return path;
}

bool IsTheShownWindowsChild() {
    // Only the variable's presence counts, not its value.
    return qEnvironmentVariableIsSet(kReportCaption);
}
