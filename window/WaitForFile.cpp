// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/WaitForFile.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/Shell.h"
#include "window/FileHashJob.h"
#include "window/InputBlock.h"
#include "window/ProgressDialog.h"

std::error_code WaitForFile(QWidget& window, FileHashJob& job) {
    QEventLoop loop;
    QObject::connect(&job, &FileHashJob::finished, &loop, &QEventLoop::quit);
    QObject::connect(&job, &FileHashJob::abandoned, &loop, &QEventLoop::quit);
    if (job.Finished()) return job.Result();
    InputBlock block(&window);

    std::unique_ptr<TProgressDialog> dialog;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &window, [&] {
        if (!dialog) {
            dialog = std::make_unique<TProgressDialog>(
                &window, QFileInfo(QFile::decodeName(job.Path())).fileName());
            QObject::connect(dialog.get(), &TProgressDialog::cancelRequested, &window,
                             [&] { job.Cancel(); });
            ForwardFileDrops(dialog.get(), &window);  // it covers much of the window
            dialog->show();
            block.SetDialog(dialog.get());
            ticker.setInterval(kProgressUpdateMs);
        }
        if (job.Cancelled()) dialog->reject();  // says that it is cancelling
        dialog->Update(job.ProgressSnapshot());
    });
    ticker.start(kProgressDelayMs);
    while (!job.Finished() && !job.Abandoned()) loop.exec();
    job.Wait();
    ticker.stop();
    if (dialog) dialog->WaitForLastFrame();
    return job.Result();
}
