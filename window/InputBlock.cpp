// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/InputBlock.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Close, paint and activation events are not in this list, so the filter lets them through to the
// window.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

// Whether `watched` is `window` or one of its controls.
bool IsPartOf(QObject* watched, const QWidget* window) {
    // An application-wide filter sees events for objects that are no widgets, for which the cast
    // would be invalid. A dialog is its own window(), so its controls do not count and stay
    // usable.
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window;
}

}  // namespace

InputBlock::InputBlock(QWidget* window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlock::~InputBlock() {
    QCoreApplication::instance()->removeEventFilter(this);
}

void InputBlock::BringBackTheDialog() {
    // The pointer also turns null once the dialog is destroyed, so a late press finds nothing to
    // bring back.
    if (dialog_ == nullptr || (!dialog_->isMinimized() && dialog_->isActiveWindow())) return;
    dialog_->showNormal();
    dialog_->raise();
    dialog_->activateWindow();
}

bool InputBlock::eventFilter(QObject* watched, QEvent* event) {
    // Activation is no user input: the next line returns false for it, and the window still
    // receives it.
    if (watched == window_ && event->type() == QEvent::WindowActivate) BringBackTheDialog();
    if (!IsUserInput(event->type()) || !IsPartOf(watched, window_)) return false;
    if (event->type() == QEvent::MouseButtonPress) BringBackTheDialog();
    // Esc is passed on as a rejection of the dialog, and the key event itself is still swallowed
    // below.
    if (event->type() == QEvent::KeyPress && dialog_ != nullptr &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        dialog_->reject();
    return true;
}
