// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window's wait for a file digest that runs on the job's own thread.
#pragma once

#include <system_error>

class FileHashJob;
class QWidget;

// How long a digest runs before its progress dialog shows, and how often the dialog then follows
// it. A short file finishes before the dialog would show.
inline constexpr int kProgressDelayMs = 500;
inline constexpr int kProgressUpdateMs = 100;

// Returns once `job` has finished or been abandoned, with its result. Meanwhile `window` keeps
// painting and its close requests still arrive, but it takes no input; after kProgressDelayMs the
// progress dialog shows over it: its Cancel cancels the job, and files dropped onto it go to the
// window as if dropped there. Before returning it waits for the dialog's last frame, so that a
// compositor never shows a dialog that is gone.
std::error_code WaitForFile(QWidget& window, FileHashJob& job);
