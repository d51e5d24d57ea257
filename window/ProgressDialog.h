// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a long file digest, with Cancel. It never hides itself: after Cancel (the
// button, Esc or its own close button) it says that it is cancelling and stays up until the
// window takes it down, once the reading has really stopped.
#pragma once

#include <QDialog>

#include "FileHashJob.h"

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

    void reject() override;

  signals:
    void cancelRequested();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QString fileName_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelling_ = false;
};
