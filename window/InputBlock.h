// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Input that the window must not take: while it waits for work running elsewhere, and for a
// moment after a dialog over it has gone.
#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

class QDialog;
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

    // The dialog in charge meanwhile (the progress of a digest), which a desktop may let the
    // user minimise: a press on the window, or the window's activation, brings it back, and
    // Esc on the window cancels it, so that the user is never left with a window that looks
    // ready and takes nothing.
    void SetDialog(QDialog* dialog) { dialog_ = dialog; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BringBackTheDialog();

    QWidget* window_;
    QPointer<QDialog> dialog_;
};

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
