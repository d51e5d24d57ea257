// The main window: text and file digests, their display, Compare, About, Exit and the link.
#pragma once

#include <QByteArray>
#include <QWidget>
#include <atomic>

#include "Dialogs.h"
#include "FileHash.h"
#include "MD5.h"
#include "Shell.h"
#include "ui_Unit1.h"

class QPlainTextEdit;

// The bytes that Calculate digests: the box's text in UTF-8, every line the user ended with
// Enter ended by CR LF; word wrap adds nothing.
QByteArray TextForDigest(const QPlainTextEdit& box);

// The four words of a digest (little-endian) as signed decimal lines.
QStringList DigestDecimalLines(const MD5Digest& digest);

// The part of a path after its last "/".
QString FileNamePart(const QString& path);

class TOstrelveritab : public QWidget, public Ui::TOstrelveritab {
    Q_OBJECT
  public:
    explicit TOstrelveritab(Dialogs& dialogs, FileHashService hashService = MsiGetFileHash,
                            QWidget* parent = nullptr);

    TOpenDialog OpenDialog1;

    void Label2Click();
    void Button4Click();
    void Button3Click();
    void Button2Click();
    void Button1Click();
    void Button5Click();
    void FormCreate();
    void CheckBox1Click();
    // The posted message of a drop: digests every dropped file in order, then releases it.
    void WMDropFiles(HDROP drop);

  protected:
    bool event(QEvent* event) override;

  private:
    // Digests one file and shows the result; returns false when the user cancelled.
    bool HashFile(QByteArray path);
    // Runs the file-hash service off this thread while the window keeps painting, with a
    // progress dialog when it takes a while. Returns the service's result.
    unsigned RunFileHash(const QByteArray& path, MSIFILEHASHINFO& record);
    void ShowDigest(const MD5Digest& digest);
    void ClearDigest();

    Dialogs& dialogs_;
    FileHashService hashService_;
    // Set while a file is being digested; a close asked for meanwhile cancels it first.
    std::atomic<bool>* hashCancel_ = nullptr;
    bool closeRequested_ = false;
};
