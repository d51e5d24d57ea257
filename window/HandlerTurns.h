// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The turns that the window's handlers take, and the close. Its rules, in one place:
// - One handler at a time. While a handler runs (a box is up, a file is digested) input cannot
//   reach the window, but a button can still be pressed past it by a screen reader's press
//   action: such a press is refused, not run inside the handler.
// - Files dropped while a handler runs wait their turn, in the order they came, and are taken up
//   one drop at a time once the handler has ended, from the event loop: never from inside the
//   handler that made them wait.
// - A close while a handler runs is held: the window cancels the file being digested, and closes
//   once the handler has ended.
// - A close ends it all: drops that wait are dropped, later drops too, and no handler runs.
// The window asks this part what may happen; this part knows nothing of what the handlers do.
#pragma once

#include <deque>
#include <optional>

#include "Shell.h"

class HandlerTurns {
  public:
    enum class State {
        Idle,     // no handler runs
        Running,  // a handler runs
        Closing,  // a handler runs, and the window closes once it has ended
        Closed,
    };
    // What the window does next, from its event loop, once a handler has ended.
    enum class Next { Nothing, TakeWaitingDrop, Close };

    State state() const { return state_; }
    bool Busy() const { return state_ == State::Running || state_ == State::Closing; }

    // A handler may run: true, and it runs until End(). False, and it must not run, while
    // another runs or once the window closes.
    bool Begin();
    Next End();

    // A drop waits its turn, behind those that came before it; once closing, it is dropped.
    void Queue(DroppedFiles drop);
    // The drop whose turn it is, when no handler runs.
    std::optional<DroppedFiles> TakeWaitingDrop();

    // A close request: true when the window may close now; false when it is held until the
    // running handler has ended.
    bool RequestClose();

  private:
    State state_ = State::Idle;
    std::deque<DroppedFiles> waitingDrops_;
};
