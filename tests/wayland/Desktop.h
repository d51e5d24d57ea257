// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests that run natively on Wayland (under tests/wayland/run_in_sway.sh) need of the
// desktop: where the compositor shows a window, and a pointer and a keyboard that act through
// the compositor, as a person's do.
#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QTemporaryDir;
class QWidget;

// A helper program copied beside the test (run_in_sway.sh --with).
QString Helper(const QString& name);

// The environment of a helper program: without WAYLAND_DEBUG, which is for the test's own
// connection.
QProcessEnvironment HelperEnvironment();

// The size of the output layout, the space of the pointer's positions.
QSize LayoutSize();

// Where the compositor shows a window's content on the layout: the first window of process
// `pid` titled `title` (and of `size`, when given) that it shows within `waitMs`; an empty
// rectangle when none shows.
QRect OnScreen(qint64 pid, const QString& title, QSize size = QSize(), int waitMs = 5000);

// The same for a top-level widget of this process.
QRect OnScreen(const QWidget* window);
// Where the middle of a control of this process's windows is on the layout.
QPoint OnScreenCentre(const QWidget* control);

// What the compositor shows in `area` of the layout, through grim; a null image if grim fails.
QImage Screenshot(QRect area);
// Whether the compositor shows a window in `area` rather than the bare desktop: a new window
// shows a moment after it is listed, and a window that has gone a moment after it went.
bool ShowsAWindow(QRect area);

// Gives the keyboard to a window of this process, as the compositor does on a click.
bool Focus(const QWidget* window);
// The same for another process's window titled `title`.
bool Focus(qint64 pid, const QString& title);

// Asks a window of this process to close, as the close button of the compositor's frame does.
bool Close(const QWidget* window);

// Types through the compositor with wtype, e.g. {"-k", "Return"}; true when wtype succeeded.
// Needs a Keyboard.
bool Type(const QStringList& arguments);

// Keeps a keyboard on the compositor's seat while it lives. A headless sway has none, and a
// window takes the keyboard of the seat only while the seat has one: the keyboard that each
// wtype brings and takes away again would come too late for its own keys.
class Keyboard {
  public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

  private:
    QProcess process_;
};

class DragSource;

// The pointer: a virtual pointer device of the compositor's seat, moved and pressed by
// tests/wayland/VirtualPointer.cpp.
class Pointer {
  public:
    Pointer();
    ~Pointer();
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

    bool Ready() const { return ready_; }
    // Each returns once the compositor has the event.
    bool Move(QPoint at);
    bool Press();
    bool Release();
    // A click at a place of another program's window, which the compositor shows there.
    bool Click(QPoint at);
    // A click on a control of this process: pressed once Qt has the pointer over the control,
    // released once Qt has the press, and back once Qt has the release.
    bool Click(const QWidget* control);
    // Presses on the source's window (Grip() first), moves to `to` once the drag has begun, and
    // releases there once the window there would take the drop: as a hand waits for the
    // pointer to say so.
    bool Drag(DragSource& source, QPoint to);

  private:
    bool Send(const QByteArray& command);

    QProcess process_;
    QSize layout_;
    bool ready_ = false;
};

// A second program on Wayland that drags files as a file manager does: a press on its window
// starts the drag (tests/window/DragSource.cpp).
class DragSource {
  public:
    explicit DragSource(const QStringList& files);
    ~DragSource();
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    // A point of the source's window, once it shows; a null point when it does not.
    QPoint Grip();
    // Whether the source has said `line` (see DragSource.cpp) by now.
    bool Said(const QByteArray& line);
    // 0 when the target took the drop, 1 when it refused it, -1 when the source did not end.
    // The event loop runs meanwhile: the target may be a window of this process.
    int ExitCode();

  private:
    QProcess process_;
    QByteArray said_;
    QPoint grip_;
};
