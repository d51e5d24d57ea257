// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon from the pictures compiled in: bare premultiplied pixels, which
// resources/CMakeLists.txt draws, so that no image reader and no image format plugin is sought.
#include "resources/AppIcon.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QString>

#include "veritab.xpm"

QPixmap AppPicture() {
    return QPixmap(veritab_xpm);
}

QIcon AppIcon() {
    QIcon icon;
    for (const int size : {VERITAB_ICON_SIZES}) {
        const QByteArray pixels =
            QResource(QStringLiteral(":/icons/%1.argb").arg(size)).uncompressedData();
        if (pixels.size() != qsizetype{size} * size * 4) continue;
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size, size,
                           QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image.copy()));  // its own copy: pixels goes
    }
    return icon;
}
