// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Everything that waits for a person: message boxes, the input dialog and the open dialog.
// The window gets a Dialogs object; the program passes QtDialogs, tests a scripted stand-in.
#pragma once

#include <QByteArray>
#include <QFileIconProvider>
#include <QString>

class QUrl;
class QWidget;

// The icon of a message box, with the values the window's callers know them by.
enum MessageBoxIcon : unsigned { MB_ICONERROR = 0x10, MB_ICONINFORMATION = 0x40 };

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A modal box with one OK button. The text is plain text, never markup; `details`, when
    // given, is a longer plain text that the box shows on request.
    virtual void MessageBox(QWidget* owner, const QString& text, const QString& caption,
                            MessageBoxIcon icon, const QString& details = QString()) = 0;

    // A modal one-line input of at most 255 characters (blanks and line breaks around them aside),
    // starting with `value`.
    // Returns true and the text as typed on OK; false on Cancel, Esc or close.
    virtual bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                            QString& value) = 0;

    // The file-open dialog, pre-filled with `file` (only its folder, where it ends in "/"). Any
    // name is accepted, even of a file that does not exist. Returns true and the chosen file, or
    // false when cancelled. A local file's URL carries the raw bytes of its path, which a QString
    // cannot hold when they are not UTF-8.
    virtual bool OpenFile(QWidget* owner, QUrl& file) = 0;
};

class QtDialogs : public Dialogs {
  public:
    void MessageBox(QWidget* owner, const QString& text, const QString& caption,
                    MessageBoxIcon icon, const QString& details) override;
    bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt,
                    QString& value) override;
    bool OpenFile(QWidget* owner, QUrl& file) override;
};

// File types and icons for the open dialog, told by the file's name alone. Qt's own provider
// reads the start of a file to tell its type, and a read of some files blocks for good (as root,
// /proc/kmsg waits for the kernel's next message), which must not freeze the dialog.
class FileTypeByName : public QFileIconProvider {
  public:
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
    using QFileIconProvider::icon;
};

// The window's open dialog: remembers the last chosen path and pre-fills it the next time.
class TOpenDialog {
  public:
    TOpenDialog(QWidget* owner, Dialogs& dialogs) : owner_(owner), dialogs_(dialogs) {}
    // Shows the dialog; true when the user chose a local file, whose path is then FileName.
    // A choice that is no local file is refused with an error box.
    bool Execute();

    QByteArray FileName;  // bytes, as the kernel knows them

    // How long the window waits for the last file's folder to answer before it opens the
    // dialog elsewhere.
    static constexpr int kAnswerWithinMs = 250;

  private:
    QWidget* owner_;
    Dialogs& dialogs_;
};
