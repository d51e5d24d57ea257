// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Input that the window must not take while it waits for work running elsewhere.
#pragma once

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
