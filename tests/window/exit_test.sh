#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program under a virtual X server, clicks Exit where the layout puts it and
# checks that the program ends with exit code 0.
#   exit_test.sh PROGRAM               as a user starts it
#   exit_test.sh PROGRAM --qt-options  with options Qt would act on, which must be ignored:
#     -stylesheet names a FIFO, whose opening would block until a writer comes, so the window
#     would never show; -reverse would mirror the layout, so Exit would not be where it is.
#   exit_test.sh PROGRAM --gtk-dialog  with GTK's platform theme: Select File first shows GTK's
#     own file chooser, which must carry the title "Open" (GTK gives it none); Esc closes it.
set -u
program=$1
mode=${2:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
options=()
if [ "$mode" = --qt-options ]; then
    mkfifo "$scratch/style.qss"
    options=(-stylesheet "$scratch/style.qss" -reverse -style windows)
fi
if [ "$mode" = --gtk-dialog ]; then
    export QT_QPA_PLATFORMTHEME=gtk3 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
fi
export QT_QPA_PLATFORM=xcb MODE=$mode
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$@" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Veritab\$" | head -n 1)
    if [ -z "$window" ]; then echo "no Veritab window appeared"; kill $pid; exit 1; fi
    sleep 0.3
    if [ "$MODE" = --gtk-dialog ]; then
        before=$(xdotool search --onlyvisible --name "" | sort)
        xdotool mousemove --window "$window" 173 100 click 1   # Select File
        chooser=""
        for _ in $(seq 100); do
            chooser=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name "" | sort) |
                      head -n 1)
            [ -n "$chooser" ] && break
            sleep 0.1
        done
        title=$(xdotool getwindowname "$chooser" 2>/dev/null)
        echo "the file chooser is titled \"$title\""
        if [ "$title" != Open ]; then kill $pid; exit 1; fi
        xdotool key --window "$chooser" Escape
        sleep 0.5
    fi
    xdotool mousemove --window "$window" 253 148 click 1   # the Exit button
    for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then echo "still running after Exit"; kill $pid; exit 1; fi
    wait $pid
    code=$?
    echo "Veritab exited with code $code"
    [ $code -eq 0 ]
' exit_test "$program" "${options[@]}"
