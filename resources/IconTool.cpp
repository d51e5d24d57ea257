// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time helper: writes the application icon as PNG at the sizes the icon theme wants,
// scaled without smoothing so the 16-colour picture stays crisp.
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: icon_tool ICON.xpm SIZE OUT.png [SIZE OUT.png ...]\n");
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        std::fprintf(stderr, "icon_tool: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (!icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                 .save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::fprintf(stderr, "icon_tool: cannot write %s\n", argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
