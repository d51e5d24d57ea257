// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Contrast.h"

#include <algorithm>
#include <cmath>

namespace {

// One sRGB channel, 0 to 1, turned linear.
double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor Mixed(const QColor& colour, const QColor& with, double share) {
    auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(mix(colour.red(), with.red()), mix(colour.green(), with.green()),
                  mix(colour.blue(), with.blue()));
}

}  // namespace

double RelativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double first = RelativeLuminance(a);
    const double second = RelativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor ReadableAgainst(const QColor& colour, const QColor& background, double contrast) {
    // White or black reads against any background at 4.58 to 1 at least, so one of them
    // reaches the goal; the mix leans towards the one that contrasts more.
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor far =
        ContrastRatio(white, background) >= ContrastRatio(black, background) ? white : black;
    constexpr int kSteps = 256;
    for (int step = 0; step < kSteps; ++step) {
        const QColor mixed = Mixed(colour, far, static_cast<double>(step) / kSteps);
        if (ContrastRatio(mixed, background) >= contrast) return mixed;
    }
    return far;
}
