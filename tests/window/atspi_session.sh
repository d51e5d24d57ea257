#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program (the first argument, with the rest as its arguments) on the desktop a
# screen reader's user has: an X server with a window manager that activates windows, a session
# bus on which the AT-SPI bus starts when asked for, and a screen reader announced as running,
# as Orca announces itself. Exits 77 (a skip) where one of them cannot be had, saying why.
set -euo pipefail

skip() {
    echo "SKIP: $*"
    exit 77
}
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed (Debian's xvfb)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (Debian's dbus)"
command -v openbox >/dev/null || skip "no window manager: Debian's openbox is the one used here"
command -v xprop >/dev/null || skip "xprop is not installed (Debian's x11-utils)"
command -v xdotool >/dev/null || skip "xdotool is not installed"
[ -f /usr/share/dbus-1/services/org.a11y.Bus.service ] ||
    skip "the AT-SPI bus cannot be started here (Debian's at-spi2-core)"

export VERITAB_ATSPI_SESSION=1
exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
    set -euo pipefail
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    # The window manager is up once it has marked the root window as managed.
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        kill -0 $wm 2>/dev/null || { echo "the window manager ended"; exit 1; }
        sleep 0.05
    done
    # What Orca does as it starts: the AT-SPI bus (started on demand) hears that a screen
    # reader runs, and Qt turns its accessibility on.
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
        string:ScreenReaderEnabled variant:boolean:true >/dev/null
    status=0
    QT_QPA_PLATFORM=xcb "$@" || status=$?
    kill $wm 2>/dev/null || true
    exit $status
' session "$@"
