// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's suites share: a window with scripted dialogs and a file-hash service that
// records the paths it is asked for, and the helpers that drive and watch it.
#pragma once

#include <sys/resource.h>

#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "ScriptedDialogs.h"
#include "TestHelpers.h"
#include "platform/Application.h"
#include "platform/FileHash.h"
#include "window/Unit1.h"

class TProgressDialog;

// The four words of a digest as the window shows them, computed here independently.
QStringList ExpectedLines(const std::array<std::uint8_t, 16>& digest);
// OpenSSL's digest of `bytes` in upper-case hexadecimal.
QString ExpectedHex(const QByteArray& bytes);

// What a text shows on screen, whether it is plain or rich text.
QString ShownText(const QString& text);

// Asks the window to close the way the window manager does: on X11 the WM_DELETE_WINDOW
// message; elsewhere the close event that the platform sends to the window.
void RequestClose(QWidget* widget);

// Records when a window hides: whether the read had stopped by then.
class HideWatcher : public QObject {
  public:
    HideWatcher(QWidget* window, std::function<bool()> readStopped);
    int count = 0;
    bool beforeTheReadStopped = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override;

  private:
    std::function<bool()> readStopped_;
};

// Counts the mouse presses that reach `control`, whether or not it takes them.
class PressWatcher : public QObject {
  public:
    explicit PressWatcher(QWidget* control);
    ~PressWatcher() override;
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* control_;
};

// Watches for the program's real dialogs and boxes and hands each to `answer` once, as it shows.
// (A dialog is told by a mark, not by its address: the next may be made where the last one was.)
class BoxWatcher : public QObject {
  public:
    explicit BoxWatcher(std::function<void(QDialog*)> answer);
    int count = 0;
    QString lastText;  // of the last message box

  private:
    QTimer timer_;
};

// A real drag under X11, as a person makes it: the drag source program (tests/window/DragSource)
// offers `files`; xdotool presses the mouse on it, moves the pointer onto `target` until the
// target accepts the drag, and releases it there. Finished() once the source has ended.
class RealDrag : public QObject {
  public:
    // Empty where a real drag can be made here; otherwise why it cannot.
    static QString Unavailable();
    RealDrag(const QStringList& files, std::function<QPoint()> target);
    ~RealDrag() override;
    bool Finished() const { return sourceCode_ >= 0; }
    // 0 when the target took the drop, 1 when it refused it.
    int SourceCode() const { return sourceCode_; }

  private:
    void Pointer(const QStringList& arguments);

    QProcess source_;
    QTimer mover_;
    QByteArray said_;
    int sourceCode_ = -1;
    bool released_ = false;
};

// While it lives, this process can start no thread: its user's process limit is reached (root,
// which is exempt, turns into nobody meanwhile, keeping the right to turn back).
class NoNewThreads {
  public:
    NoNewThreads();
    ~NoNewThreads();
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;
    // Whether a thread really cannot start now.
    bool Holds() const;

  private:
    rlimit before_{};
    bool wasRoot_ = false;
};

// Each test gets a new window with new scripted dialogs and the real file-hash service, unless
// it sets `service` and makes the window again.
class WindowFixture : public QObject {
    Q_OBJECT
  protected:
    ScriptedDialogs* dialogs = nullptr;
    TOstrelveritab* window = nullptr;
    FileHashService service;  // what the next window's service does

    // The paths the file-hash service was asked for. The service runs on the file job's thread,
    // so the record is kept under a lock, and the tests read a copy.
    std::vector<QByteArray> ServicePaths() const;

    void MakeWindow();
    // A new window whose file-hash service is `held`'s: it holds the files whose path ends with
    // `only` (every file, when empty) as slow storage does, and digests the others.
    void MakeWindowHolding(const HeldFile& held, const QByteArray& only = {});
    // Files dropped onto the window, as its drop target hands them over.
    void Drop(const std::vector<QByteArray>& paths);
    // A drop, or a click on Select File, during which `whenShown` runs with the progress dialog
    // once it shows, from inside the window's wait. Each returns once the window is done with
    // it, with what the dialog said as it showed, or nothing where it never showed.
    std::optional<QString> DropWithProgress(const std::vector<QByteArray>& paths,
                                            const std::function<void(TProgressDialog*)>& whenShown);
    std::optional<QString> SelectFileWithProgress(
        const std::function<void(TProgressDialog*)>& whenShown);
    QStringList Memo1Lines() const;
    void ExpectDigestOf(const QByteArray& bytes);
    void ExpectNoDigest();

  private slots:
    void init();
    void cleanup();

  private:
    mutable std::mutex servicePathsMutex_;
    std::vector<QByteArray> servicePaths_;
};

// The main of a window suite: the program's application object, so that errors reach its box.
#define WINDOW_SUITE_MAIN(Suite)                 \
    int main(int argc, char** argv) {            \
        TApplication application(argc, argv);    \
        Suite suite;                             \
        return QTest::qExec(&suite, argc, argv); \
    }
