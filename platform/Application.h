// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: the title the desktop shows for the program, and the last resort for
// an exception that escapes an event handler (the window's handlers catch their own).
#pragma once

#include <QApplication>
#include <QString>

class Dialogs;
class QWidget;

// The executable's file name without its folder, cut at its first ".", with every character
// after the first in lower case.
QString ApplicationTitle(const QString& executablePath);

// An exception's message as the error box shows it: a full stop is appended unless the last
// character sorts at or before ".".
QString ExceptionMessageText(const QString& message);

// The error box for an exception: its message, the error icon, the application's title.
void ShowExceptionBox(Dialogs& dialogs, QWidget* owner, const QString& message);

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);

    // The error box goes through these dialogs; without them nothing can be shown.
    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    void ShowException(const QString& message);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    Dialogs* dialogs_ = nullptr;
};
