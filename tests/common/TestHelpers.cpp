// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestHelpers.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "window/ProgressDialog.h"

// Test files are written straight to disk, and conditions are polled by a timer, so the helpers
// built on When act only while the event loop runs. WhenProgressShows is a When whose condition is
// ShownProgress. HeldFile and the service closures it hands out share one State: the service waits
// on it, while LetGo, SawCancel and Returned work on it from the test's side.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the test file");
    file.write(content);
    return file.fileName();
}

void WriteFileAtBytes(const QByteArray& path, const QByteArray& content) {
    FILE* out = std::fopen(path.constData(), "wb");
    if (out == nullptr) qFatal("cannot write the test file");
    std::fwrite(content.constData(), 1, static_cast<size_t>(content.size()), out);
    std::fclose(out);
}

When::When(std::function<bool()> condition, std::function<void()> action) {
    connect(&timer_, &QTimer::timeout, this, [this, condition, action] {
        // `done` is set and the timer stopped before the action runs: an action that spins its own
        // event loop would otherwise be started again by the next tick.
        if (done || !condition()) return;
        done = true;
        timer_.stop();
        action();
    });
    timer_.start(10);
}

TProgressDialog* ShownProgress(const QWidget* window) {
    auto* dialog = window->findChild<TProgressDialog*>(QStringLiteral("HashProgress"));
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

void ClickCancel(TProgressDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
}

WhenProgressShows::WhenProgressShows(const QWidget* window,
                                     std::function<void(TProgressDialog*)> action)
    : When([window] { return ShownProgress(window) != nullptr; },
           [this, window, action] {
               // Runs from a timer tick, never during construction, so `label` exists by then
               // although the base class is built first. The text is copied before the action,
               // which may close the dialog.
               TProgressDialog* dialog = ShownProgress(window);
               label = dialog->LabelText();
               action(dialog);
           }) {}

struct HeldFile::State {
    Options options;
    std::mutex mutex;
    std::condition_variable change;
    bool letGo = false;
    std::atomic<bool> sawCancel{false}, returned{false};
};

HeldFile::HeldFile(Options options) : state_(std::make_shared<State>()) {
    state_->options = options;
}

FileHashService HeldFile::Service(const QByteArray& held) const {
    // The closure holds its own reference to the state, so it may outlive the HeldFile that made
    // it.
    return [state = state_, held](const char* path, std::uint32_t options, MSIFILEHASHINFO* record,
                                  const FileHashProgress* progress) -> std::error_code {
        if (!held.isEmpty() && !QByteArray(path).endsWith(held))
            return MsiGetFileHash(path, options, record, progress);
        // Reported before the mutex is taken, so a report that calls LetGo does not deadlock.
        progress->report(state->options.done, state->options.total);
        std::unique_lock lock(state->mutex);
        // The job's cancel comes as an atomic flag of its own: looked at every few milliseconds.
        while (!state->letGo) {
            if (progress->cancel->load()) {
                state->sawCancel = true;
                if (!state->options.stubborn) {
                    state->returned = true;
                    return FileHashError::Cancelled;
                }
            }
            // Waiting releases the mutex, which lets LetGo in; the timeout brings the loop back to
            // the cancel flag, which notifies nobody.
            state->change.wait_for(lock, std::chrono::milliseconds(2));
        }
        const std::error_code result = state->options.digestOnceLetGo
                                           ? MsiGetFileHash(path, options, record, progress)
                                           : std::error_code();
        // Only the first word is filled in; the rest of the record stays as the caller passed it.
        if (!state->options.digestOnceLetGo) record->dwData[0] = kDigestWord;
        state->returned = true;
        return result;
    };
}

void HeldFile::LetGo() const {
    {
        // Set under the mutex, so the change cannot fall between the service's check and its wait.
        const std::lock_guard lock(state_->mutex);
        state_->letGo = true;
    }
    state_->change.notify_all();
}

bool HeldFile::SawCancel() const {
    return state_->sawCancel;
}

bool HeldFile::Returned() const {
    return state_->returned;
}
