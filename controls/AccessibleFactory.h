// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How a control of ours tells screen readers more than Qt's own interface for its base class.
#pragma once

#include <QAccessible>
#include <QString>

// Screen readers learn of every `Widget` through an `Accessible`, constructed from the widget.
// Qt asks its factories for each object, from the object's own class up through its bases;
// this installs the factory for `Widget` once for the whole program, the first time a control
// asks for it. A class without a meta-object of its own is asked for by its base's name, so
// the object itself is checked too.
template <typename Widget, typename Accessible>
void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& className, QObject* object) -> QAccessibleInterface* {
                if (className != QLatin1String(Widget::staticMetaObject.className()))
                    return nullptr;
                auto* widget = dynamic_cast<Widget*>(object);
                return widget != nullptr ? new Accessible(widget) : nullptr;
            });
        return true;
    }();
    (void)installed;
}
