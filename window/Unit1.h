// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: text and file digests, their display, Compare, About, Exit and the link.
#pragma once

#include <QByteArray>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <system_error>

#include "controls/LinkLabel.h"
#include "digest/MD5.h"
#include "platform/Dialogs.h"
#include "platform/FileHash.h"
#include "platform/Shell.h"
#include "window/HandlerTurns.h"

class FileFailures;
class FileHashJob;

// The four words of a digest (little-endian) as signed decimal lines.
QStringList DigestDecimalLines(const MD5Digest& digest);

// The controls are made from the layout file Unit1.ui. As the window shows them, from the top:
//   Memo2      text box, "Insert Text here .." at start: the text that Calculate digests
//   Label1     at the text box's right edge: the name of the file picked with Select File
//   Button5    "Calculate": digests the text of Memo2
//   Memo1      the shown digest's four words in signed decimal, one a line
//   Button1    "Select File": picks a file in the open dialog and digests it
//   Button4    "Compare": checks the shown digest against a pasted reference; off until a
//              digest is shown
//   Button2    "About": the copyright notice
//   Button3    "Exit": ends the program
//   Edit1      the shown digest in 32 hexadecimal digits
//   CheckBox1  "CAPS": the hexadecimal digits in upper case (checked) or lower case
//   Label2     the maker's web address, a link that opens it in the browser
// Files dropped anywhere on the window are digested one after another.
class TOstrelveritab : public QWidget {
    Q_OBJECT
  public:
    explicit TOstrelveritab(Dialogs& dialogs, FileHashService hashService = MsiGetFileHash,
                            QWidget* parent = nullptr);
    ~TOstrelveritab() override;

    // The controls, owned by the window.
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    TOpenDialog OpenDialog1;  // Select File's dialog; remembers the last path
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button4 = nullptr;
    TLinkLabel* Label2 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPushButton* Button5 = nullptr;
    QCheckBox* CheckBox1 = nullptr;

    // The handlers, in the order the window shows their controls.
    void Button5Click();    // Calculate
    void Button1Click();    // Select File
    void Button4Click();    // Compare
    void Button2Click();    // About
    void Button3Click();    // Exit
    void CheckBox1Click();  // CAPS changed
    void Label2Click();     // the web link
    void FormCreate();      // once, when the window has been made
    // Files dropped onto the window: digests each in order, until one is cancelled.
    void WMDropFiles(const DroppedFiles& files);

    // The full path of the last file digested, which the window shows as its tooltip.
    QString Hint() const { return hint_; }
    // True while a handler runs or a file is digested (see HandlerTurns).
    bool Busy() const { return turns_.Busy(); }

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Runs a handler if it is its turn, so that no exception leaves it into Qt's code: an
    // exception goes to the error box. Returns false, having run nothing, when it is not.
    template <typename Handler>
    bool RunHandler(Handler handler);
    template <typename Sender, typename Signal>
    void ConnectHandler(Sender* sender, Signal signal, void (TOstrelveritab::*handler)());
    // Takes up the drop whose turn it is, if any.
    void TakeWaitingDrop();

    // Digests one file and shows its digest, or shows none when it fails. Returns the failure:
    // FileHashError::Cancelled when the user cancelled or the window closes, which skips the
    // rest of a drop.
    std::error_code HashFile(QByteArray path);
    // One box for the files of a command that could not be digested, unless the window closes.
    void ReportFailures(const FileFailures& failures, qsizetype files);
    // The box for a press of the link that no browser took. Told later, when the desktop's
    // opener answers, it waits until no other handler runs, retrying after kRetryTellMs.
    void TellAddressNotOpened(const QString& address);
    static QString AddressNotOpenedText(const QString& address);
    static constexpr int kRetryTellMs = 200;
    // Shows `digest` and has screen readers say it as the digest of `what`.
    void ShowDigest(const MD5Digest& digest, const QString& what);
    void ClearDigest();
    void SetHint(const QString& path);

    Dialogs& dialogs_;
    FileHashService hashService_;
    QString hint_;
    HandlerTurns turns_;
    std::unique_ptr<FileHashJob> job_;  // the file being digested, if any
    int edit1RightMargin_ = 0;          // Edit1's right margin, grown with a larger font
};
