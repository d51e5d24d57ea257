// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/LinkLabel.h"

#include <QAccessibleWidget>
#include <QEvent>

#include "controls/AccessibleFactory.h"
#include "controls/Contrast.h"
#include "controls/WindowFace.h"

namespace {

// What a screen reader learns of the link: its address as name, the link role, and a press
// action that does what a click does.
class LinkLabelAccessible : public QAccessibleWidget {
  public:
    explicit LinkLabelAccessible(TLinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const TLinkLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            emit static_cast<TLinkLabel*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(action);
    }
};

// The link's own colour where it reads against the background, else the palette's.
QColor LinkColour(QRgb own, const QColor& palettes, const QColor& background) {
    if (ContrastRatio(QColor(own), background) >= kReadableContrast) return QColor(own);
    return ReadableAgainst(palettes, background);
}

}  // namespace

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
    InstallAccessibleFactory<TLinkLabel, LinkLabelAccessible>();
    ShowColour();
}

void TLinkLabel::SetVisited(bool visited) {
    visited_ = visited;
    ShowColour();
}

void TLinkLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The window's palette changed (a desktop that turns dark in the evening), or ours did.
    if (event->type() == QEvent::PaletteChange) ShowColour();
}

void TLinkLabel::ShowColour() {
    SetColourOfItsOwn(
        *this, QPalette::WindowText, [this](const QPalette& shown, QPalette::ColorGroup group) {
            const QColor background = shown.color(group, QPalette::Window);
            return visited_ ? LinkColour(kVisitedPurple, shown.color(group, QPalette::LinkVisited),
                                         background)
                            : LinkColour(kLinkBlue, shown.color(group, QPalette::Link), background);
        });
}
