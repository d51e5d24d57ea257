// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/UnselectedOnFocus.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QObject>

namespace {

// The line edit selects its text for exactly these reasons of a focus change.
bool SelectsAll(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

class UnselectedOnFocus : public QObject {
  public:
    explicit UnselectedOnFocus(QLineEdit* box) : QObject(box) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        if (!SelectsAll(static_cast<QFocusEvent*>(event)->reason())) return false;
        // The same focus, told to the box as one that selects nothing.
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(watched, &plain);
        return true;
    }
};

}  // namespace

void LeaveUnselectedOnFocus(QLineEdit* box) {
    box->installEventFilter(new UnselectedOnFocus(box));
}
