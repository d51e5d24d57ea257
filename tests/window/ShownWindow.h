// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a program run under a given environment shows it: the test binary run again,
// which makes the window, grabs it as painted and reports what it sees. Scale factors, styles,
// fonts and platform themes are settled when a program starts, so each case is a program. The
// suites that use it start with ShownWindowMain, which runs as that program when asked to.
#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <optional>

#include "platform/Application.h"

// What the window showed (see ReportCaption).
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

// Set in the child's environment: the palette (by NamedPalette's name) it takes before it shows
// the window, as a desktop's colour scheme gives it.
inline constexpr char kReportPalette[] = "VERITAB_REPORT_PALETTE";

// A desktop's palette of these colours.
QPalette DesktopPalette(QRgb window, QRgb text, QRgb link, QRgb visited);

// The palettes a test can ask the child to take: "breeze-dark", "high-contrast-black" and
// "high-contrast-white".
QPalette NamedPalette(const QByteArray& name);

// The contrast of `box`'s frame against `face` in `image`: for each side, the better of its two
// outermost lines, each by the median contrast along its middle part; the least of the sides.
double FrameContrast(const QImage& image, const QRect& box, const QColor& face);

// Run in the child: the window's check box caption, its controls and its boxes' frames, measured
// in the grabbed window and written to the standard output.
int ReportCaption();

// Runs this test binary again as the child under `environment` and reads what it reported;
// nothing where it failed (its standard error is logged).
std::optional<Shown> ShowWindow(const QProcessEnvironment& environment);

// A font configuration in `dir` that puts `family` where the desktop has no Tahoma, as Debian's
// fontconfig puts DejaVu Sans or Noto Sans there; its path.
QString FontInTahomasPlace(const QTemporaryDir& dir, const QString& family);

// Whether this program was started by ShowWindow, to be the child.
bool IsTheShownWindowsChild();

// The main of a suite that shows the window in a child: run as the child, it reports; else the
// suite runs, as WINDOW_SUITE_MAIN runs it.
#define SHOWN_WINDOW_SUITE_MAIN(Suite)                        \
    int main(int argc, char** argv) {                         \
        TApplication application(argc, argv);                 \
        if (IsTheShownWindowsChild()) return ReportCaption(); \
        Suite suite;                                          \
        return QTest::qExec(&suite, argc, argv);              \
    }
