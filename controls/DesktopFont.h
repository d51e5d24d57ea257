// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A window that follows a larger desktop font. The layout was drawn for a font 11 pixels high
// (Tahoma's 8 points); a user who sets a larger font for the desktop (KDE's font settings,
// qt6ct, a platform theme) gets the window's font enlarged as much, and every position and size
// grown with the font's text height, as a change of the screen's pixels per inch would grow them.
#pragma once

#include <QFont>

class QWidget;

// The largest desktop font, in points, that counts as a usual one (desktops default to 10 or 11).
inline constexpr double kUsualDesktopPoints = 11;

// How many times larger than the usual the desktop's `font` is: 1 at the usual sizes and below.
double DesktopFontEnlargement(const QFont& font);

// `font`, drawn at `layoutPixels` in the layout, enlarged `enlargement` times.
QFont EnlargedFont(QFont font, int layoutPixels, double enlargement);

// How much the layout grows for `font`: its text height over the text height of the same family
// at the layout's `layoutPixels` (13 for Tahoma's 11). 1 where the font is not larger.
double LayoutGrowth(const QFont& font, int layoutPixels);

// Every position and size of `window`'s controls, and the window's own size, times `growth`.
void GrowLayout(QWidget& window, double growth);

// `pixels` of the layout drawn for the usual font, grown by `growth`.
int Grown(int pixels, double growth);
