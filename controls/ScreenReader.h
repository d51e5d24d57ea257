// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers learn of the main window beyond what Qt's widgets tell them: that it is a
// window, and news that comes without a change of focus, such as a new digest.
#pragma once

#include <QString>

class QWidget;

// Screen readers see widgets of `window`'s class as windows (a frame, to AT-SPI), not as the
// "filler" that Qt reports for a plain widget. Called before anything asks about the window.
void ReportAsWindow(const QWidget& window);

// Has a screen reader say `text` when it has finished what it is saying, without moving the
// focus. On Qt 6.8 and later this is an announcement. Qt 6.4 has none: there `window` shows a
// notification by that name, which Orca speaks as it appears.
void AnnouncePolitely(QWidget* window, const QString& text);
