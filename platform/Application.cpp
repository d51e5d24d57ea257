// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Application.h"

#include <QFileInfo>
#include <exception>

#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "platform/Strings.h"

// Turns exceptions that escape event handlers into an error box: notify catches them and
// ShowException shows them, or logs them until SetDialogs has supplied dialogs. Both routes
// punctuate the text through ExceptionMessageText, and ApplicationTitle gives both the application
// name and the box's caption.
QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).baseName();  // cut at its first "."
    if (name.size() > 1) name = name.left(1) + AsciiLower(name.mid(1));
    return name;
}

QString ExceptionMessageText(const QString& message) {
    // Compares character codes: "Error 5" and "Why?" gain a full stop, "Done!" and "Done." do not;
    // back() needs a non-empty string.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void ShowExceptionBox(Dialogs& dialogs, QWidget* owner, const QString& message) {
    dialogs.MessageBox(owner, ExceptionMessageText(message),
                       ApplicationTitle(QCoreApplication::applicationFilePath()), MB_ICONERROR);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The path is available here because the QApplication base is already constructed.
    setApplicationName(ApplicationTitle(applicationFilePath()));
    UseDesktopOpener();
}

void TApplication::ShowException(const QString& message) {
    if (dialogs_ != nullptr)
        ShowExceptionBox(*dialogs_, activeWindow(), message);
    else  // before any window exists there is no box to show, but the error is not lost
        qWarning("%s", qUtf8Printable(ExceptionMessageText(message)));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    // Reached only after a caught exception; false tells Qt the event was not handled.
    return false;
}
