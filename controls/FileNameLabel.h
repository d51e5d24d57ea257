// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The label that shows the name of the file picked with Select File. While it holds no name
// (at start it holds four blanks, after Calculate nothing), a screen reader hears that no file
// is chosen instead of the blanks.
#pragma once

#include <QLabel>

class TFileNameLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TFileNameLabel(QWidget* parent = nullptr);
};
