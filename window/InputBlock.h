// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a window from taking input while it waits for work running elsewhere.
#pragma once

#include <QObject>

class QWidget;

// While it lives, the window takes no input, yet it keeps painting and its close requests
// still arrive. (A modal dialog would block input too, but Qt then drops the window
// manager's close requests for the window.)
class InputBlock : public QObject {
  public:
    explicit InputBlock(QWidget* window);
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
};
