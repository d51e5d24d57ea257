// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFace.h"

#include <QEvent>
#include <QObject>
#include <QPalette>
#include <QWidget>

namespace {

// Sets the box's base colour to its window colour whenever its palette changes. A box's text
// colour comes from the same palette as the window's, so it reads on the window's colour.
class WindowFace : public QObject {
  public:
    explicit WindowFace(QWidget* box) : QObject(box) { Paint(box); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) Paint(static_cast<QWidget*>(watched));
        return false;
    }

  private:
    static void Paint(QWidget* box) {
        const QPalette& shown = box->palette();
        QPalette own;  // of its own only the base colour: the rest follows the window
        bool changed = false;
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor face = shown.color(group, QPalette::Window);
            own.setColor(group, QPalette::Base, face);
            changed = changed || shown.color(group, QPalette::Base) != face;
        }
        // Comes back here as a palette change, with nothing left to change.
        if (changed) box->setPalette(own);
    }
};

}  // namespace

void PaintInWindowFace(QWidget* box) {
    box->installEventFilter(new WindowFace(box));
}
