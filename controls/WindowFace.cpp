// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFace.h"

#include <QEvent>
#include <QObject>
#include <QPalette>
#include <QWidget>

void SetColourOfItsOwn(
    QWidget& widget, QPalette::ColorRole role,
    const std::function<QColor(const QPalette&, QPalette::ColorGroup)>& colourOf) {
    const QPalette& shown = widget.palette();
    QPalette own;  // of its own only this role's colours: the rest follows the window
    bool changed = false;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor colour = colourOf(shown, group);
        own.setColor(group, role, colour);
        changed = changed || shown.color(group, role) != colour;
    }
    if (changed) widget.setPalette(own);
}

namespace {

// Sets the box's base colour to its window colour whenever its palette changes. A box's text
// colour comes from the same palette as the window's, so it reads on the window's colour.
class WindowFace : public QObject {
  public:
    explicit WindowFace(QWidget* box) : QObject(box) { Paint(*box); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) Paint(*static_cast<QWidget*>(watched));
        return false;
    }

  private:
    static void Paint(QWidget& box) {
        SetColourOfItsOwn(box, QPalette::Base,
                          [](const QPalette& shown, QPalette::ColorGroup group) {
                              return shown.color(group, QPalette::Window);
                          });
    }
};

}  // namespace

void PaintInWindowFace(QWidget* box) {
    box->installEventFilter(new WindowFace(box));
}
