// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon, compiled into the program: showing it reads no file and loads no
// image plugin, which keeps start-up short.
#pragma once

#include <QPixmap>

#include "veritab.xpm"

inline QPixmap AppIcon() {
    return QPixmap(veritab_xpm);
}
