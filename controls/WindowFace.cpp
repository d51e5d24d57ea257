// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/WindowFace.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "controls/Contrast.h"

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
// Styles that draw a box's frame from its base colour (Breeze, dark and high-contrast themes)
// then draw it in the window's colour, where it disappears: a line of its own, which shows
// against the window, is drawn over the box's outer edge after the style has painted the box.
// A multi-line box paints its text in a viewport of its own, which covers its edge where the
// style leaves the frame no width (Breeze): there the line is drawn over the viewport too.
class WindowFace : public QObject {
  public:
    explicit WindowFace(QWidget* box) : QObject(box), box_(*box) {
        Paint(box_);
        box->installEventFilter(this);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(box))
            area->viewport()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto& painted = *static_cast<QWidget*>(watched);
        if (&painted == &box_ && event->type() == QEvent::PaletteChange) Paint(box_);
        if (event->type() != QEvent::Paint || painting_) return false;
        // The box paints itself first, inside the same paint event, and the frame goes on top.
        painting_ = true;
        QCoreApplication::sendEvent(&painted, event);
        painting_ = false;
        DrawFrame(painted);
        return true;
    }

  private:
    static void Paint(QWidget& box) {
        SetColourOfItsOwn(box, QPalette::Base,
                          [](const QPalette& shown, QPalette::ColorGroup group) {
                              return shown.color(group, QPalette::Window);
                          });
    }
    // The box's outer edge, on `painted`: the box itself or its viewport. With the keyboard
    // focus, two pixels wide in the palette's highlight colour, since the line covers the edge
    // where styles mark the focus.
    void DrawFrame(QWidget& painted) const {
        const QPalette& palette = box_.palette();
        const QColor face = palette.color(QPalette::Window);
        const bool focused = box_.hasFocus();
        const QColor edge = palette.color(focused ? QPalette::Highlight : QPalette::Mid);
        QPainter painter(&painted);
        painter.setPen(ReadableAgainst(edge, face, kVisibleEdgeContrast));
        painter.setBrush(Qt::NoBrush);
        const QPoint offset = painted.mapTo(&box_, QPoint(0, 0));
        const QRect outer = box_.rect().translated(-offset).adjusted(0, 0, -1, -1);
        painter.drawRect(outer);
        if (focused) painter.drawRect(outer.adjusted(1, 1, -1, -1));
    }

    QWidget& box_;
    bool painting_ = false;
};

}  // namespace

void PaintInWindowFace(QWidget* box) {
    new WindowFace(box);  // the box owns it
}
