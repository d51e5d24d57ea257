#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program under a virtual X server with GTK's platform theme, so that Select
# File shows GTK's own file chooser, and checks that the chooser carries the title "Open"
# (GTK shows none of its own). Esc then closes it and Exit ends the program.
#   open_dialog_title_test.sh PROGRAM
set -u
program=$1
export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Veritab\$" | head -n 1)
    if [ -z "$window" ]; then echo "no Veritab window appeared"; kill $pid; exit 1; fi
    sleep 0.3
    before=$(xdotool search --onlyvisible --name "" | sort)
    xdotool mousemove --window "$window" 173 100 click 1   # Select File
    chooser=""
    for _ in $(seq 100); do
        chooser=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name "" | sort) | head -n 1)
        [ -n "$chooser" ] && break
        sleep 0.1
    done
    if [ -z "$chooser" ]; then echo "no file chooser appeared"; kill $pid; exit 1; fi
    title=$(xdotool getwindowname "$chooser")
    echo "the file chooser is titled \"$title\""
    xdotool key --window "$chooser" Escape
    sleep 0.5
    xdotool mousemove --window "$window" 253 148 click 1   # Exit
    for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill $pid 2>/dev/null
    [ "$title" = Open ]
' open_dialog_title_test "$program"
