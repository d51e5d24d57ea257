// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/FileNameLabel.h"

#include <QAccessibleWidget>

#include "controls/AccessibleFactory.h"

namespace {

// Replaces the label's accessible name only; the text on screen stays as it is.
class FileNameLabelAccessible : public QAccessibleWidget {
  public:
    explicit FileNameLabelAccessible(TFileNameLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        // A name set with setAccessibleName() wins over the label's text.
        if (kind != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(kind);
        const QString name = static_cast<const TFileNameLabel*>(widget())->text();
        // Trimming serves the test alone: four blanks count as no name, but a real name is
        // returned with its blanks.
        return name.trimmed().isEmpty() ? QStringLiteral("No file chosen") : name;
    }
};

}  // namespace

TFileNameLabel::TFileNameLabel(QWidget* parent) : QLabel(parent) {
    InstallAccessibleFactory<TFileNameLabel, FileNameLabelAccessible>();
}
