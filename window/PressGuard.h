// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Input that the window must not take for a moment after a dialog over it has gone.
#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class QDialog;
class QWidget;

// Keeps off the window the input that can have been meant for a dialog or box of its own that
// has just gone, and nothing else. A press aimed at the progress dialog's Cancel that comes just
// as the dialog goes by itself (at the digest's end) must not land on the control beneath: a
// desktop that centres the dialog over the window puts its Cancel on Exit. A press after a box
// that the user closed with a key was meant for the window. So, for kAfterDialogMs:
// - where the window system says where windows are (X11), presses at the place the dialog
//   covered, after it went by itself or was closed by a press;
// - where it does not (Wayland), every press, but only after a dialog that went by itself;
// and, for keys, a held key's repeats and release only where they did not begin: a key held
// down as a dialog opens or closes (Enter that closes one box and would close the next unread)
// goes on repeating only in the window or dialog it was pressed in. Lives as long as the window.
class PressGuard : public QObject {
  public:
    explicit PressGuard(QWidget* window);

    // How long after a dialog has gone presses are kept off the window.
    static constexpr int kAfterDialogMs = 400;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Whether `watched` is a dialog or box of the window's own, or one of its controls.
    QDialog* DialogOf(QObject* watched) const;
    // The window or the dialog of its own that `watched` is part of; null for anything else.
    QWidget* TopOf(QObject* watched) const;
    // Whether a key's repeat or release at `top` comes from a press elsewhere.
    bool HeldFromElsewhere(int key, const QWidget* top) const;
    void DialogGone(QDialog* gone);
    bool KeepsOffPress(const QEvent* event) const;

    QWidget* window_;
    const bool placesKnown_;                  // the window system tells where windows are
    QDeadlineTimer guard_;                    // presses are kept off until it expires
    QRect place_;                             // where the dialog was, where places are known
    QPointer<QDialog> keyedTo_;               // the dialog whose last press was a key
    QHash<int, QPointer<QWidget>> heldKeys_;  // keys held down, and where they were pressed
    bool swallowedPress_ = false;
};
