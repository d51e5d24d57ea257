// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ScreenReader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSet>
#include <QWidget>

#include "controls/AccessibleFactory.h"

namespace {

// Class names registered by ReportAsWindow() collect in this set, and WindowFactory() consults it
// whenever Qt asks for an interface. AnnouncePolitely() works apart from it: it sends Qt an
// announcement event or, before Qt 6.8, reports a hidden child widget as shown.
QSet<QString>& WindowClasses() {
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface* WindowFactory(const QString& className, QObject* object) {
    // Returning null lets Qt go on to other factories. The widget check is what makes the cast
    // below valid.
    if (!WindowClasses().contains(className) || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)

// A notification that never shows on screen: its name is the text to say.
class Notification : public QWidget {
  public:
    // As a child of the window, it is deleted along with it.
    explicit Notification(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("Announcement"));
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    QString text;
};

class NotificationAccessible : public QAccessibleWidget {
  public:
    explicit NotificationAccessible(Notification* notification)
        : QAccessibleWidget(notification, QAccessible::Notification) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<const Notification*>(widget())->text;
        return QAccessibleWidget::text(kind);
    }
};

#endif

}  // namespace

void ReportAsWindow(const QWidget& window) {
    // An empty set means the factory is not installed yet, so this test must come before the
    // insert; later calls only add a name.
    if (WindowClasses().isEmpty()) QAccessible::installFactory(WindowFactory);
    WindowClasses().insert(QString::fromLatin1(window.metaObject()->className()));
}

void AnnouncePolitely(QWidget* window, const QString& text) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(window, text);
    announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&announcement);
#else
    InstallAccessibleFactory<Notification, NotificationAccessible>();
    Notification* notification = nullptr;
    // Notification has no Q_OBJECT, so qobject_cast could not pick it out. Reusing the one found
    // keeps repeated announcements from piling up children.
    for (QObject* child : window->children())
        if ((notification = dynamic_cast<Notification*>(child)) != nullptr) break;
    if (notification == nullptr) notification = new Notification(window);
    // The text goes in before the event, because the accessible name is read from it on request.
    notification->text = text;
    // Orca speaks a notification's role and name when it is reported as showing.
    QAccessibleEvent shows(notification, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shows);
#endif
}
