// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/DesktopFont.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// Points of a font given in pixels, at the 96 pixels per inch of the layout.
constexpr double kPointsPerPixel = 72.0 / 96.0;

}  // namespace

double DesktopFontEnlargement(const QFont& font) {
    // A font set in pixels reports a point size of -1, so its pixels are converted: 20 pixels make
    // 15 points, which gives 15 / 11, about 1.36.
    const double points =
        font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * kPointsPerPixel;
    return std::max(1.0, points / kUsualDesktopPoints);
}

QFont EnlargedFont(QFont font, int layoutPixels, double enlargement) {
    // Rounds to whole pixels, so 11 enlarged 1.36 times becomes 15; an enlargement below 1 leaves
    // the layout's size.
    font.setPixelSize(
        std::max(layoutPixels, static_cast<int>(std::lround(layoutPixels * enlargement))));
    return font;
}

double LayoutGrowth(const QFont& font, int layoutPixels) {
    QFont usual = font;
    usual.setPixelSize(layoutPixels);
    const int usualHeight = QFontMetrics(usual).height();
    const int height = QFontMetrics(font).height();
    // Also keeps a zero height out of the division.
    if (usualHeight <= 0 || height <= usualHeight) return 1;
    return static_cast<double>(height) / usualHeight;
}

int Grown(int pixels, double growth) {
    return static_cast<int>(std::lround(pixels * growth));
}

// Scales the geometry as it stands, so a second call compounds: 1.5 twice gives 2.25.
void GrowLayout(QWidget& window, double growth) {
    // The exact comparison works because LayoutGrowth returns a literal 1 when nothing grows.
    if (growth == 1) return;
    // Deeper descendants keep their geometry, which is relative to their own parent.
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect place = control->geometry();
        control->setGeometry(Grown(place.x(), growth), Grown(place.y(), growth),
                             Grown(place.width(), growth), Grown(place.height(), growth));
    }
    window.resize(Grown(window.width(), growth), Grown(window.height(), growth));
}
