// Everything that waits for a person: message boxes, the input dialog and the open dialog.
// The window gets a Dialogs object; the program passes QtDialogs, tests a scripted stand-in.
#pragma once

#include <QString>

class QWidget;

// Message box flags, with the values the window's callers know them by.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A modal box with one OK button; returns IDOK.
    virtual int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                           unsigned flags) = 0;

    // A modal one-line input of at most 255 characters, starting with `value`.
    // Returns true and the text as typed on OK; false on Cancel, Esc or close.
    virtual bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                            QString& value) = 0;

    // The file-open dialog, pre-filled with `fileName`. Any name is accepted, even of a file
    // that does not exist. Returns true and the chosen full path, or false when cancelled.
    virtual bool OpenFile(QWidget* owner, QString& fileName) = 0;
};

class QtDialogs : public Dialogs {
  public:
    int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                   unsigned flags) override;
    bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                    QString& value) override;
    bool OpenFile(QWidget* owner, QString& fileName) override;
};

// The window's open dialog: remembers the last chosen path and pre-fills it the next time.
class TOpenDialog {
  public:
    TOpenDialog(QWidget* owner, Dialogs& dialogs) : owner_(owner), dialogs_(dialogs) {}
    bool Execute() { return dialogs_.OpenFile(owner_, FileName); }

    QString FileName;

  private:
    QWidget* owner_;
    Dialogs& dialogs_;
};
