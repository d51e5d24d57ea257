// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "PressGuard.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace {

// Whether `watched` is `window` or one of its controls.
bool IsPartOf(QObject* watched, const QWidget* window) {
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window;
}

}  // namespace

PressGuard::PressGuard(QWidget* window) : QObject(window), window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool PressGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Hide: {
            // A dialog or box of the window's own (not a tooltip): its owner is this window.
            const auto* gone = qobject_cast<QDialog*>(watched);
            if (gone != nullptr && gone->parentWidget() != nullptr &&
                gone->parentWidget()->window() == window_)
                guard_.setRemainingTime(kAfterDialogMs);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            if (guard_.hasExpired() || !IsPartOf(watched, window_)) break;
            swallowedPress_ = swallowedPress_ || event->type() != QEvent::KeyPress;
            return true;
        case QEvent::MouseButtonRelease:
            // The release of a press kept off goes with it.
            if (!swallowedPress_ || !IsPartOf(watched, window_)) break;
            swallowedPress_ = false;
            return true;
        default:
            break;
    }
    return false;
}
