// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon from the pictures compiled in (resources/CMakeLists.txt draws them).
#include "AppIcon.h"

#include <QString>

QIcon AppIcon() {
    QIcon icon;
    for (const int size : {VERITAB_ICON_SIZES})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}
