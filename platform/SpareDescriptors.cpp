// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SpareDescriptors.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <array>

namespace {

// How many a dialog needs at once, and then some: the shared memory of its picture, a plugin's
// file and the dynamic loader's look at it, a font.
constexpr std::size_t kSpare = 3;

// The spare descriptors, -1 where none is held; only the window's thread touches them.
std::array<int, kSpare> spare = {-1, -1, -1};
bool taken = false;  // Take() was called
int lent = 0;        // Lent objects alive (a dialog over a dialog)

void Hold() {
    // An eventfd needs no file system (not even /dev/null, which a sandbox may lack), and is
    // closed on exec, so no program started from here inherits it.
    for (int& fd : spare)
        if (fd < 0) fd = ::eventfd(0, EFD_CLOEXEC);
}

}  // namespace

namespace SpareDescriptors {

bool Available(int count) {
    std::array<int, 16> probe{};
    probe.fill(-1);
    bool all = count <= static_cast<int>(probe.size());
    for (int i = 0; all && i < count; ++i) all = (probe[i] = ::eventfd(0, EFD_CLOEXEC)) >= 0;
    for (int fd : probe)
        if (fd >= 0) ::close(fd);
    return all;
}

void Take() {
    if (taken) return;
    taken = true;
    Hold();
}

Lent::Lent() {
    if (lent++ > 0) return;
    for (int& fd : spare)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

Lent::~Lent() {
    if (--lent == 0 && taken) Hold();
}

}  // namespace SpareDescriptors
