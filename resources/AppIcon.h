// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon, compiled into the program: showing it reads no file and loads no image
// plugin, which keeps start-up short.
#pragma once

#include <QIcon>
#include <QPixmap>

// The picture itself, 32 x 32 in 16 colours: the quickest to make, for the window's first show.
QPixmap AppPicture();

// Every size the icon theme has, from 16 to 256 pixels, each sharp at its size, so that a title
// bar, a task bar or a window switcher at any scale finds its own. An X11 window hands them all
// to the window manager, and unpacking them takes a few milliseconds.
QIcon AppIcon();
