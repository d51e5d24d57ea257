// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Text boxes that show the window's face colour instead of the usual white of a box, and keep
// showing it when the desktop changes its palette (a theme that turns dark in the evening).
#pragma once

class QWidget;

// From now on `box` is painted in the colour of the window behind it.
void PaintInWindowFace(QWidget* box);
