// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString MiB(double bytes) {
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1);
}

}  // namespace

TProgressDialog::TProgressDialog(QWidget* window, const QString& fileName)
    : QDialog(window),
      fileName_(fileName),
      label_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("HashProgress"));
    setWindowTitle(window->windowTitle());
    // A title and a close button (which cancels), nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // A file name is text, never markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setObjectName(QStringLiteral("ProgressLabel"));
    label_->setMinimumWidth(label_->fontMetrics().averageCharWidth() * 45);  // figures change
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // no frame to drag, nothing to maximise
    connect(cancel_, &QPushButton::clicked, this, &TProgressDialog::reject);
    Update({});
}

void TProgressDialog::Update(const FileHashJob::Progress& progress) {
    if (cancelling_) return;
    const auto done = static_cast<double>(progress.done);
    const auto total = static_cast<double>(progress.total);
    // Since the job started, not since this dialog showed: the bytes are counted from there.
    const QString speed = MiB(progress.seconds > 0 ? done / progress.seconds : 0.0);
    // A /proc file has no size until it has been read.
    label_->setText(
        total > 0 ? tr("Digesting \"%1\"\n%2 MiB of %3 MiB, %4 MiB/s")
                        .arg(fileName_, MiB(done), MiB(total), speed)
                  : tr("Digesting \"%1\"\n%2 MiB, %3 MiB/s").arg(fileName_, MiB(done), speed));
    if (total > 0) bar_->setValue(static_cast<int>(1000.0 * done / total));
}

QString TProgressDialog::LabelText() const {
    return label_->text();
}

void TProgressDialog::reject() {
    if (cancelling_) return;
    cancelling_ = true;
    cancel_->setEnabled(false);
    label_->setText(tr("Cancelling the digest of \"%1\"…").arg(fileName_));
    emit cancelRequested();
}

void TProgressDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}
