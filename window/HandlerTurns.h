// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The turns that the window's handlers take, and the close. Its rules, in one place:
// - One handler at a time. While a handler runs (a box is up, a file is digested) input cannot
//   reach the window, but a button can still be pressed past it by a screen reader's press
//   action: such a press is refused, not run inside the handler.
// - Files dropped while a handler runs wait their turn, in the order they came, and are taken up
//   one drop at a time once the handler has ended, from the event loop: never from inside the
//   handler that made them wait.
// - A close while a handler runs is held until the handler has ended. If a file is being
//   digested, the close cancels it; a read that does not return (a file system whose server
//   hangs) is left behind after a while, to end with the program: nothing is written, so
//   nothing is lost.
// - A close ends it all: drops that wait are dropped, later drops too, no file starts, no box
//   reports the failures of the files before it, and no handler runs.
// The window asks this part what may happen; this part knows nothing of what the handlers do,
// and is tested alone (tests/window/HandlerTurnsTest.cpp).
#pragma once

#include <deque>
#include <optional>

#include "platform/Shell.h"

class HandlerTurns {
  public:
    enum class State {
        Idle,       // no handler runs
        Running,    // a handler runs
        Digesting,  // a handler runs and digests a file
        Closing,    // a handler runs, and the window closes once it has ended
        Closed,
    };
    // What the window does next, from its event loop, once a handler has ended.
    enum class Next { Nothing, TakeWaitingDrop, Close };
    // What a close request does now.
    enum class CloseStep {
        CloseNow,
        WaitForTheHandler,  // the window closes once the running handler has ended
        // The same, and the file being digested is cancelled; if its read has not returned
        // after kAbandonAfterMs, the window stops waiting for it.
        CancelTheFile,
    };
    static constexpr int kAbandonAfterMs = 1000;

    State state() const { return state_; }
    bool Busy() const { return state_ != State::Idle && state_ != State::Closed; }

    // A handler may run: true, and it runs until End(). False, and it must not run, while
    // another runs or once the window closes.
    bool Begin();
    Next End();

    // Within a handler: whether a file may start; false once the window closes, which skips the
    // rest of a drop. A file that starts is digested until FileEnded().
    bool StartFile();
    void FileEnded();
    // Within a handler: whether the failures of its files may be reported; not once closing.
    bool MayReport() const { return state_ == State::Running; }

    // A drop waits its turn, behind those that came before it; once closing, it is dropped.
    void Queue(DroppedFiles drop);
    // The drop whose turn it is, when no handler runs.
    std::optional<DroppedFiles> TakeWaitingDrop();

    CloseStep RequestClose();

  private:
    State state_ = State::Idle;
    std::deque<DroppedFiles> waitingDrops_;
};
