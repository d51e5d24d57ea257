// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Colours of a control's own that follow the desktop's palette (a theme that turns dark in the
// evening): the text boxes in the window's face colour instead of the usual white of a box, and
// the link's colours.
#pragma once

#include <QColor>
#include <QPalette>
#include <functional>

class QWidget;

// Gives `widget` a colour of its own for `role` in each colour group, as `colourOf` makes it from
// the palette the widget shows now; every other colour follows its window. To be called again on
// each palette change. The palette is set only when a colour changes, so the palette change that
// setting it causes comes back with nothing left to change.
void SetColourOfItsOwn(
    QWidget& widget, QPalette::ColorRole role,
    const std::function<QColor(const QPalette&, QPalette::ColorGroup)>& colourOf);

// From now on `box` is painted in the colour of the window behind it.
void PaintInWindowFace(QWidget* box);
