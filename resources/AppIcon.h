// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon at every size the icon theme has, compiled into the program: showing it
// reads no file and loads no image plugin, which keeps start-up short.
#pragma once

#include <QIcon>

// Each size is decoded only when it is asked for; an X11 window takes them all as it maps, so
// that the title bar, the task bar and the window switcher each find theirs at any scale.
QIcon AppIcon();
