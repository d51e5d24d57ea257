// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A label that reports clicks, for the window's web link. Assistive technology sees it as a
// link that can be pressed; it takes no keyboard focus, so the window's Tab order is unchanged.
// It shows the link's blue, or its purple once visited, wherever they read against the window;
// on a background where they would not (a dark theme), the palette's link colours, made
// lighter or darker until they read. It follows the palette when the desktop changes it.
#pragma once

#include <QColor>
#include <QLabel>
#include <QMouseEvent>

class TLinkLabel : public QLabel {
    Q_OBJECT
  public:
    static constexpr QRgb kLinkBlue = 0x0000FF;
    static constexpr QRgb kVisitedPurple = 0x880088;

    explicit TLinkLabel(QWidget* parent = nullptr);

    // Visited once its address has been handed to a browser.
    void SetVisited(bool visited);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            emit clicked();
        QLabel::mouseReleaseEvent(event);
    }
    void changeEvent(QEvent* event) override;

  private:
    void ShowColour();

    bool visited_ = false;
};
