// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program and reports how long it took until one of its windows was mapped, and its
// resident memory a second later, then ends it. Polls the X server over one connection, so the
// measuring costs the measured program next to nothing.
//   startup_timer PROGRAM [ARGS...]   prints "MILLISECONDS KIB"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Forks the program, then walks the window tree from the root about every 2 ms until a viewable
// window carries the child's process id in _NET_WM_PID. The walk is depth first and goes below
// windows that don't match, so a window nested inside another client's frame is found too. A child
// that ends first stops the run without figures.
bool HasMappedWindowOf(Display* display, Window window, Atom pidAtom, pid_t pid) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        // Xlib hands over 32-bit property items as an array of long, which is 8 bytes wide on
        // 64-bit Linux, hence the cast.
        const bool ours =
            count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        XWindowAttributes attributes;
        if (ours && XGetWindowAttributes(display, window, &attributes) &&
            attributes.map_state == IsViewable)
            return true;
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i)
        found = HasMappedWindowOf(display, children[i], pidAtom, pid);
    if (children) XFree(children);
    return found;
}

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // "VmRSS:   5124 kB" gives 5124: stol skips the blanks and stops before the unit. Without such
    // a line the result is -1.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_timer PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_timer: no X display\n");
        return 1;
    }
    // False creates the atom if no client has used it yet, so the id is valid before the program
    // starts.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    while (!HasMappedWindowOf(display, DefaultRootWindow(display), pidAtom, pid)) {
        // WNOHANG returns 0 while the child still runs, so the polling goes on.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "startup_timer: %s ended without a window\n", argv[1]);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Taken before the one-second pause, so the pause is not in the startup time.
    const auto shown = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("%lld %ld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(shown - start).count()),
                ResidentKiB(pid));
    kill(pid, SIGTERM);
    // Blocks until the child has ended and reaps it.
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
