// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Input that the window must not take for a moment after a dialog over it has gone.
#pragma once

#include <QDeadlineTimer>
#include <QObject>

class QWidget;

// Keeps presses off the window for a moment after a dialog or box over it has gone: a press
// aimed at the dialog's button that comes just too late must not land on the control beneath
// (a desktop that centres the progress dialog over the window puts its Cancel on Exit). Lives
// as long as the window.
class PressGuard : public QObject {
  public:
    explicit PressGuard(QWidget* window);

    // How long after a dialog has gone presses are kept off the window.
    static constexpr int kAfterDialogMs = 400;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    QDeadlineTimer guard_;  // presses are kept off until it expires
    bool swallowedPress_ = false;
};
