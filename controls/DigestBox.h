// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line box that shows a digest, as screen readers learn of it. Qt 6.4 reports each
// character of a line edit's plain text as a run of attributes of its own that ends where it
// starts (an empty run); Orca 43 builds the line it reads from those runs and loses the last
// character ("...F7D28E17F" of "...F7D28E17F7"). The box reports its text as one run, as a text
// without attributes is.
#pragma once

#include <QLineEdit>

class TDigestBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit TDigestBox(QWidget* parent = nullptr);
};
