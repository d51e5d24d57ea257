// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "HandlerTurns.h"

// Decides when a handler may run, a queued drop may start and the window may close, all from one
// state. Begin() and End() bracket each handler, and End() tells the caller what comes next. A
// close during a handler only marks the state, and End() completes it.
bool HandlerTurns::Begin() {
    if (state_ != State::Idle) return false;
    state_ = State::Running;
    return true;
}

HandlerTurns::Next HandlerTurns::End() {
    if (state_ == State::Closing) {
        state_ = State::Closed;
        return Next::Close;
    }
    state_ = State::Idle;
    // Only reports the drop, which stays queued until TakeWaitingDrop(); another handler may begin
    // before that.
    return waitingDrops_.empty() ? Next::Nothing : Next::TakeWaitingDrop;
}

void HandlerTurns::Queue(DroppedFiles drop) {
    if (state_ == State::Closing || state_ == State::Closed) return;
    waitingDrops_.push_back(std::move(drop));
}

std::optional<DroppedFiles> HandlerTurns::TakeWaitingDrop() {
    if (state_ != State::Idle || waitingDrops_.empty()) return std::nullopt;
    DroppedFiles drop = std::move(waitingDrops_.front());
    waitingDrops_.pop_front();
    return drop;
}

bool HandlerTurns::RequestClose() {
    waitingDrops_.clear();
    switch (state_) {
        case State::Idle:
        case State::Closed:
            state_ = State::Closed;
            return true;
        case State::Running:
        case State::Closing:
            state_ = State::Closing;
            return false;
    }
    return false;
}
