// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: text and file digests, their display, Compare, About, Exit and the link.
#pragma once

#include <QByteArray>
#include <QWidget>
#include <deque>
#include <memory>

#include "Dialogs.h"
#include "FileHash.h"
#include "MD5.h"
#include "Shell.h"
#include "ui_Unit1.h"

class FileHashJob;

// The four words of a digest (little-endian) as signed decimal lines.
QStringList DigestDecimalLines(const MD5Digest& digest);

class TOstrelveritab : public QWidget, public Ui::TOstrelveritab {
    Q_OBJECT
  public:
    explicit TOstrelveritab(Dialogs& dialogs, FileHashService hashService = MsiGetFileHash,
                            QWidget* parent = nullptr);
    ~TOstrelveritab() override;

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

    // The full path of the last file digested, which the window shows as its tooltip.
    QString Hint() const { return hint_; }
    // True while a handler runs or a file is digested; drops that arrive meanwhile wait their
    // turn, and a close cancels the file and waits until the handler has ended.
    bool Busy() const { return handlerRunning_ || job_ != nullptr; }

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Runs a handler so that no exception leaves it into Qt's code: an exception goes to the
    // error box. Returns false, having run nothing, while another handler runs. Waiting drops
    // are taken once the handler has ended.
    template <typename Handler>
    bool RunHandler(Handler handler);
    template <typename Sender, typename Signal>
    void ConnectHandler(Sender* sender, Signal signal, void (TOstrelveritab::*handler)());

    // Digests one file and shows the result; returns false when the user cancelled or closed
    // the window, so that the rest of a drop is skipped.
    bool HashFile(QByteArray path);
    // Waits for the job while the window keeps painting but takes no input, with a progress
    // dialog when it lasts a while. Returns the job's result.
    unsigned WaitForJob(FileHashJob& job);
    void ShowDigest(const MD5Digest& digest);
    void ClearDigest();
    void SetHint(const QString& path);
    void ScheduleWaitingWork();
    void TakeWaitingDrop();

    Dialogs& dialogs_;
    FileHashService hashService_;
    QString hint_;
    bool handlerRunning_ = false;
    FileHashJob* job_ = nullptr;  // the file being digested, if any
    bool closeRequested_ = false;
    std::deque<std::unique_ptr<DropHandle, void (*)(HDROP)>> waitingDrops_;
};
