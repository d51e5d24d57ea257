// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A few file descriptors kept back for the dialogs. A window needs descriptors of its own to show
// (on X11 the shared memory of its picture, the image plugins its icon loads): where the program
// has used up every one it may open (a low RLIMIT_NOFILE), the box that says so would show black,
// or the X connection would break. So a few are taken at the start, where their numbers are low
// (a descriptor's number must be below the limit), and handed back while a dialog is up.
#pragma once

namespace SpareDescriptors {

// Takes the spare descriptors, once; best called first thing, while the low numbers are free.
void Take();

// Whether `count` more descriptors can be had now (they are given back at once).
bool Available(int count);

// Hands the spare descriptors back while it lives, and takes them again at its end (as many as
// can be had then). Nothing where none were taken.
class Lent {
  public:
    Lent();
    ~Lent();
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
};

}  // namespace SpareDescriptors
