// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/ProgressDialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The most WaitForLastFrame waits, and how long it lets Qt's thread of the compositor's events
// finish with the report of the last frame.
constexpr int kLastFrameWaitMs = 150;
constexpr int kAfterFrameMs = 20;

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

void TProgressDialog::WaitForLastFrame() {
    QWindow* window = windowHandle();
    if (window == nullptr || !isVisible()) return;
    // Nothing more is painted: a paint now would ask for another frame.
    setUpdatesEnabled(false);
    // An update requested while a frame is in flight is delivered once the compositor has
    // reported that frame, a moment after Qt's thread of the compositor's events has taken the
    // report. A compositor that shows nothing (its output off) reports none.
    QEventLoop loop;
    frameWait_ = &loop;
    window->installEventFilter(this);
    window->requestUpdate();
    QTimer::singleShot(kLastFrameWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    window->removeEventFilter(this);
    frameWait_ = nullptr;
}

bool TProgressDialog::eventFilter(QObject* watched, QEvent* event) {
    if (frameWait_ != nullptr && event->type() == QEvent::UpdateRequest)
        QTimer::singleShot(kAfterFrameMs, frameWait_, &QEventLoop::quit);
    return QDialog::eventFilter(watched, event);
}

void TProgressDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}
