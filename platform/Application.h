// The application object: the title the desktop shows for the program, and the one place where
// an exception escaping an event handler is caught and shown, so it never crosses Qt's loop.
#pragma once

#include <QApplication>
#include <QString>

class Dialogs;

// The executable's file name without its folder, cut at its first ".", with every character
// after the first in lower case.
QString ApplicationTitle(const QString& executablePath);

// An exception's message as the error box shows it: a full stop is appended unless the last
// character sorts at or before ".".
QString ExceptionMessageText(const QString& message);

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);

    QString Title() const { return title_; }
    // The error box goes through these dialogs; without them nothing can be shown.
    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    void ShowException(const QString& message);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    QString title_;
    Dialogs* dialogs_ = nullptr;
};
