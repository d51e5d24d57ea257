// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a long file digest, with Cancel. It never hides itself: after Cancel (the
// button, Esc or its own close button) it says that it is cancelling and stays up until the
// window takes it down, once the reading has really stopped.
#pragma once

#include <QDialog>

#include "window/FileHashJob.h"

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;

class TProgressDialog : public QDialog {
    Q_OBJECT
  public:
    TProgressDialog(QWidget* window, const QString& fileName);

    // Shows how far the job has come; does nothing once cancelling.
    void Update(const FileHashJob::Progress& progress);
    QString LabelText() const;

    // To be called before the dialog goes, once nothing updates it any more: waits until the
    // compositor has reported its last frame shown, at most a few frames' time. On Wayland,
    // Qt 6.4 frees the callback of a frame from two threads, and aborts, when a window goes just
    // as the compositor reports that frame; once reported and handled, nothing is in flight.
    void WaitForLastFrame();

    void reject() override;

  signals:
    void cancelRequested();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString fileName_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelling_ = false;
    QEventLoop* frameWait_ = nullptr;  // while WaitForLastFrame waits
};
