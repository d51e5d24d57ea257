// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Room for a caption that the window's edge would cut. The layout's positions were drawn for
// Tahoma; a desktop without it puts a wider font in its place (DejaVu Sans, Noto Sans), whose
// caption can run past a fixed window's right edge.
#pragma once

class QCheckBox;

// The window width at which `box`'s caption shows whole with `margin` pixels to spare before
// the window's right edge, as the box's style and font draw it.
int WidthShowingCaption(const QCheckBox& box, int margin);
