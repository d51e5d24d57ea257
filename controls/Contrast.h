// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The contrast of text against its background as the Web Content Accessibility Guidelines
// (WCAG 2) measure it, and text colours made to reach the contrast that reading needs.
#pragma once

#include <QColor>

// What ordinary text needs to be read: 4.5 to 1.
inline constexpr double kReadableContrast = 4.5;
// What the edge of a control needs to be seen against what is around it: 3 to 1.
inline constexpr double kVisibleEdgeContrast = 3;

// The relative luminance of an sRGB colour: 0 for black, 1 for white.
double RelativeLuminance(const QColor& colour);

// From 1 (the same luminance) to 21 (black on white), whichever colour is the lighter.
double ContrastRatio(const QColor& a, const QColor& b);

// `colour` where it reads against `background`. Otherwise the same hue mixed with white on a
// dark background, or with black on a light one, just far enough to reach `contrast`.
QColor ReadableAgainst(const QColor& colour, const QColor& background,
                       double contrast = kReadableContrast);
