// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/PressGuard.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "window/ProgressDialog.h"

namespace {

// Whether `watched` is `window` or one of its controls.
bool IsPartOf(QObject* watched, const QWidget* window) {
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window;
}

}  // namespace

PressGuard::PressGuard(QWidget* window)
    : QObject(window),
      window_(window),
      placesKnown_(!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
    // Installed on the application, the filter sees the events of the dialogs as well as the
    // window's, before their receivers do.
    QCoreApplication::instance()->installEventFilter(this);
}

QDialog* PressGuard::DialogOf(QObject* watched) const {
    if (!watched->isWidgetType()) return nullptr;
    auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window());
    // The parent's top-level must be this window itself: a dialog opened over another dialog
    // yields null here.
    if (dialog == nullptr || dialog->parentWidget() == nullptr ||
        dialog->parentWidget()->window() != window_)
        return nullptr;
    return dialog;
}

void PressGuard::DialogGone(QDialog* gone) {
    // The progress dialog is never closed by the user: Cancel and its close button ask for the
    // read to stop, and it goes when the read has ended.
    const bool byItself = qobject_cast<TProgressDialog*>(gone) != nullptr;
    // Read before keyedTo_ is cleared, since the test below needs it.
    const bool byKey = keyedTo_ == gone;
    keyedTo_ = nullptr;
    // A box closed with Enter never starts the guard. One closed by a click starts it only where
    // places are known. The progress dialog starts it in every case.
    if (!byItself && !(placesKnown_ && !byKey)) return;
    // The frame's rectangle includes the title bar and is in screen coordinates, as is the global
    // position that KeepsOffPress compares with it.
    place_ = gone->frameGeometry();
    guard_.setRemainingTime(kAfterDialogMs);
}

QWidget* PressGuard::TopOf(QObject* watched) const {
    if (QDialog* dialog = DialogOf(watched)) return dialog;
    return IsPartOf(watched, window_) ? window_ : nullptr;
}

bool PressGuard::HeldFromElsewhere(int key, const QWidget* top) const {
    const auto held = heldKeys_.constFind(key);
    // A key with no recorded press is let through. If the dialog where it was pressed has been
    // destroyed, the stored pointer is null, differs from `top`, and the key still counts as held
    // from elsewhere.
    return top != nullptr && held != heldKeys_.cend() && held.value() != top;
}

bool PressGuard::KeepsOffPress(const QEvent* event) const {
    // A default-made timer has already expired, so nothing is kept off before the first dialog
    // goes.
    if (guard_.hasExpired()) return false;
    if (!placesKnown_) return true;
    return place_.contains(static_cast<const QMouseEvent*>(event)->globalPosition().toPoint());
}

bool PressGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Hide:
            // A dialog or box of the window's own (not a tooltip) that goes.
            if (auto* gone = qobject_cast<QDialog*>(watched); gone != nullptr && DialogOf(gone))
                DialogGone(gone);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (DialogOf(watched) != nullptr) keyedTo_.clear();
            if (!IsPartOf(watched, window_) || !KeepsOffPress(event)) break;
            // Remembered so that the matching release is swallowed too, even if the guard expires
            // in between.
            swallowedPress_ = true;
            return true;
        case QEvent::MouseButtonRelease:
            // The release of a press kept off goes with it.
            if (!swallowedPress_ || !IsPartOf(watched, window_)) break;
            swallowedPress_ = false;
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            QWidget* top = TopOf(watched);
            if (auto* dialog = qobject_cast<QDialog*>(top)) keyedTo_ = dialog;
            // Returns before the insert below, so a repeat never replaces the place of the real
            // press. Enter pressed in one box and still held when a second opens is recorded for
            // the first, and its repeats are swallowed in the second.
            if (key->isAutoRepeat()) return HeldFromElsewhere(key->key(), top);
            if (top != nullptr) heldKeys_.insert(key->key(), top);
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            QWidget* top = TopOf(watched);
            const bool elsewhere = HeldFromElsewhere(key->key(), top);
            // Removed only after HeldFromElsewhere has looked the key up. A release marked as
            // auto-repeat keeps the record, as the key is still down.
            if (!key->isAutoRepeat() && top != nullptr) heldKeys_.remove(key->key());
            return elsewhere;
        }
        default:
            break;
    }
    return false;
}
