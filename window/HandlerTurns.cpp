// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/HandlerTurns.h"

// Only Idle lets a handler in, so each true result is paired with one End(). A refused caller must
// not call End(), which would end the turn of the handler still running.
bool HandlerTurns::Begin() {
    if (state_ != State::Idle) return false;
    state_ = State::Running;
    return true;
}

HandlerTurns::Next HandlerTurns::End() {
    switch (state_) {
        case State::Running:
        case State::Digesting:  // a handler that ended without saying that its file did
            state_ = State::Idle;
            // The drop itself stays queued; with the state already Idle, TakeWaitingDrop() can
            // hand it out later.
            return waitingDrops_.empty() ? Next::Nothing : Next::TakeWaitingDrop;
        case State::Closing:
            state_ = State::Closed;
            return Next::Close;
        case State::Idle:
        case State::Closed:
            break;
    }
    return Next::Nothing;
}

bool HandlerTurns::StartFile() {
    if (state_ != State::Running) return false;
    state_ = State::Digesting;
    return true;
}

void HandlerTurns::FileEnded() {
    // A close during the digest has already made the state Closing, which must stay: back at
    // Running, End() would not answer Close.
    if (state_ == State::Digesting) state_ = State::Running;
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

HandlerTurns::CloseStep HandlerTurns::RequestClose() {
    waitingDrops_.clear();
    const State before = state_;
    switch (before) {
        case State::Idle:
        case State::Closed:
            state_ = State::Closed;
            return CloseStep::CloseNow;
        case State::Running:
        case State::Closing:
            // Also reached by a second close request during a digest: the first answers
            // CancelTheFile, later ones only wait.
            state_ = State::Closing;
            return CloseStep::WaitForTheHandler;
        case State::Digesting:
            state_ = State::Closing;
            return CloseStep::CancelTheFile;
    }
    return CloseStep::CloseNow;
}
