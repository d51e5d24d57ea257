// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's tests share, offscreen, under X11 and natively on Wayland alike: files to
// digest, a stand-in file-hash service that holds a file as slow storage does, and waits for
// conditions from the event loop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/FileHash.h"

class QTemporaryDir;
class QWidget;
class TProgressDialog;

// Writes a file in `dir`; returns its path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content);
// The same at a path of bytes: a name that is not UTF-8 cannot go through QFile.
void WriteFileAtBytes(const QByteArray& path, const QByteArray& content);

// Runs `action` once, as soon as `condition` holds; the condition is looked at from the event
// loop every few milliseconds.
class When : public QObject {
  public:
    When(std::function<bool()> condition, std::function<void()> action);
    bool done = false;

  private:
    QTimer timer_;
};

// The window's progress dialog while it is up, or null.
TProgressDialog* ShownProgress(const QWidget* window);
void ClickCancel(TProgressDialog* dialog);

// Runs `action` once the window's progress dialog shows, with the dialog.
class WhenProgressShows : public When {
  public:
    WhenProgressShows(const QWidget* window, std::function<void(TProgressDialog*)> action);
    bool shown() const { return done; }
    QString label;  // what it said as it showed
};

// A stand-in for the file-hash service that holds a file as slow storage does: it reports its
// size, then waits until the test lets it go or the digest is cancelled. Let go, it reports a
// digest whose first word is kDigestWord. Cancelled, it stops at once; a stubborn one, as a read
// blocked on slow storage, goes on waiting until it is let go, and still reports its digest.
class HeldFile {
  public:
    struct Options {
        std::uint64_t total = std::uint64_t{1} << 40;  // the size it reports
        std::uint64_t done = 0;                        // of which done at once
        bool stubborn = false;
        bool digestOnceLetGo = false;  // let go, it digests the file for real
    };
    static constexpr std::uint32_t kDigestWord = 0x12345678;

    HeldFile() : HeldFile(Options{}) {}
    explicit HeldFile(Options options);
    // The service. Only files whose path ends with `held` are held, when it is given; the real
    // service digests the others.
    FileHashService Service(const QByteArray& held = {}) const;

    void LetGo() const;
    bool SawCancel() const;  // the service has seen the digest cancelled
    bool Returned() const;   // the service has returned

  private:
    struct State;
    std::shared_ptr<State> state_;
};
