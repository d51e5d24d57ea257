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
#   exit_test.sh PROGRAM --icon  the window hands the window manager its icon at every size, 16
#     to 256 pixels (its first show has the 32-pixel picture; the others follow its first paint).
#   exit_test.sh PROGRAM --stuck-read FUSE_FILES DRAG_SOURCE CLOSE_REQUEST
#     a file whose read never returns (on a FUSE file system that takes no more requests) is
#     dragged onto the window; then the window is closed as a window manager closes it, and the
#     program must end, with code 0, a moment later.
#   exit_test.sh PROGRAM --few-descriptors DRAG_SOURCE
#     once the window shows, the program may open no more than 8 descriptors (prlimit, as a user
#     lowers a running program's limit); a 5 MB file is dragged onto the window. The box "Too many
#     open files" must come up and go on Return (without a descriptor for its picture's shared
#     memory it would show black and take no key), and then Exit ends the program.
set -u
program=$1
mode=${2:-}
scratch=$(mktemp -d)
fuse=""
cleanup() {
    if [ -n "$fuse" ]; then
        kill -CONT "$fuse" 2>/dev/null
        kill -KILL "$fuse" 2>/dev/null
        wait "$fuse" 2>/dev/null
        umount -l "$scratch/fuse" 2>/dev/null || fusermount3 -uz "$scratch/fuse" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
options=()
if [ "$mode" = --qt-options ]; then
    mkfifo "$scratch/style.qss"
    options=(-stylesheet "$scratch/style.qss" -reverse -style windows)
fi
if [ "$mode" = --gtk-dialog ]; then
    export QT_QPA_PLATFORMTHEME=gtk3 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
fi
if [ "$mode" = --few-descriptors ]; then
    export DRAG_SOURCE=$3 DROPPED=$scratch/five.bin SAID=$scratch/said
    head -c 5000000 /dev/zero >"$DROPPED"
fi
if [ "$mode" = --stuck-read ]; then
    export DRAG_SOURCE=$4 CLOSE_REQUEST=$5 STUCK_FILE=$scratch/fuse/blocking SAID=$scratch/said
    mkdir "$scratch/fuse"
    "$3" "$scratch/fuse" &
    fuse=$!
    for _ in $(seq 200); do
        [ "$(stat -c %d "$scratch/fuse")" != "$(stat -c %d "$scratch")" ] && break
        kill -0 "$fuse" 2>/dev/null || break
        sleep 0.05
    done
    if [ "$(stat -c %d "$scratch/fuse")" = "$(stat -c %d "$scratch")" ]; then
        echo "skipped: no FUSE file system can be mounted here"
        exit 77
    fi
    # It takes no more requests: a read of its files waits in the kernel, where a program that
    # ends is still let go (a request that the file system has taken holds its program).
    kill -STOP "$fuse"
fi
export QT_QPA_PLATFORM=xcb MODE=$mode
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$@" &
    pid=$!
    # within SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds, for at
    # most SECONDS.
    within() {
        local tries=$(($1 * 10))
        shift
        for _ in $(seq $tries); do "$@" && return 0; sleep 0.1; done
        return 1
    }
    ended() { ! kill -0 $pid 2>/dev/null; }
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Veritab\$" | head -n 1)
    if [ -z "$window" ]; then echo "no Veritab window appeared"; kill $pid; exit 1; fi
    presses=1
    if [ "$MODE" = --icon ]; then
        # The sizes in the window'"'"'s _NET_WM_ICON: a width, a height, then that many pixels,
        # in turn.
        icon_sizes() {
            local property words i=0 sizes=""
            property=$(xprop -len 4000000 -id "$window" -notype 32c _NET_WM_ICON)
            [[ $property == *=* ]] || return 0
            words=(${property#*=})
            words=(${words[@]//,/})
            while [ $((i + 1)) -lt ${#words[@]} ]; do
                sizes+="${words[i]}x${words[i + 1]} "
                i=$((i + 2 + words[i] * words[i + 1]))
            done
            echo $sizes
        }
        every_size() { [ "$(icon_sizes)" = "16x16 24x24 32x32 48x48 64x64 128x128 256x256" ]; }
        if ! within 20 every_size; then
            echo "the window'"'"'s icon has the sizes: $(icon_sizes)"
            kill $pid
            exit 1
        fi
        echo "the window'"'"'s icon has every size: $(icon_sizes)"
    fi
    if [ "$MODE" = --gtk-dialog ]; then
        before=$(xdotool search --onlyvisible --name "" | sort)
        xdotool mousemove --window "$window" 173 100 click 1   # Select File
        new_window() {
            chooser=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name "" | sort) |
                      head -n 1)
            [ -n "$chooser" ]
        }
        if ! within 20 new_window; then echo "no file chooser appeared"; kill $pid; exit 1; fi
        title=$(xdotool getwindowname "$chooser" 2>/dev/null)
        echo "the file chooser is titled \"$title\""
        if [ "$title" != Open ]; then kill $pid; exit 1; fi
        xdotool key --window "$chooser" Escape
        chooser_gone() { ! xdotool search --onlyvisible --name "" | grep -qx "$chooser"; }
        if ! within 20 chooser_gone; then
            echo "the file chooser stayed after Esc"
            kill $pid
            exit 1
        fi
        # Select File may still be ending its turn, and a press on Exit meanwhile is refused:
        # Exit is pressed again each second until the program ends.
        presses=20
    fi
    said() { grep -qx "$1" "$SAID"; }
    until_said() {  # LINE [COMMAND...]: runs COMMAND every 50 ms until the source says LINE
        local line=$1
        shift
        for _ in $(seq 200); do said "$line" && return 0; "$@"; sleep 0.05; done
        echo "the drag source never said \"$line\""
        return 1
    }
    drag() {  # FILE: drags FILE from the drag source onto the window
        "$DRAG_SOURCE" "$1" >"$SAID" &
        source=$!
        until_said ready true || return 1
        xdotool mousemove 50 50 mousedown 1
        until_said dragging true || return 1
        eval "$(xdotool getwindowgeometry --shell "$window")"
        step=0
        move() { step=$((1 - step)); xdotool mousemove $((X + 150 + step)) $((Y + 60)); }
        until_said accepted move || return 1
        xdotool mouseup 1
        wait $source || { echo "the window refused the drop"; return 1; }
    }
    if [ "$MODE" = --few-descriptors ]; then
        box=""
        box_shown() {
            box=$(xdotool search --onlyvisible --name "^Veritab\$" | grep -vx "$window" | head -n 1)
            [ -n "$box" ]
        }
        box_gone() { ! xdotool search --onlyvisible --name "^Veritab\$" | grep -qx "$box"; }
        answer_box() {  # WHAT: a box shows for WHAT, and goes on Return; the program goes on
            if ! within 20 box_shown; then
                ended && { echo "the program ended at $1"; wait $pid; exit 1; }
                echo "no box showed for $1"
                kill $pid
                exit 1
            fi
            local answered=0
            for _ in $(seq 10); do
                ended && break
                xdotool key Return
                within 1 box_gone && { answered=1; break; }
            done
            if ended; then echo "the program ended at $1"; wait $pid; exit 1; fi
            if [ $answered = 0 ]; then echo "the box for $1 stayed after Return"; kill $pid; exit 1; fi
            echo "the box for $1 came up and went on Return"
        }
        prlimit --pid $pid --nofile=8: || { kill $pid; exit 1; }
        drag "$DROPPED" || { kill $pid; exit 1; }
        answer_box "the file that could not be opened"
        # Select File: its dialog needs descriptors for threads of its own, and where none are
        # left a box says so, instead of the program ending.
        xdotool mousemove --window "$window" 173 100 click 1
        answer_box "Select File"
        # A press that comes just after the box went is kept off for a moment: Exit is pressed
        # again each second until the program ends.
        presses=20
    fi
    if [ "$MODE" = --stuck-read ]; then
        drag "$STUCK_FILE" || { kill $pid; exit 1; }
        # The digest has begun once its progress dialog shows beside the window.
        progress_shown() {
            [ "$(xdotool search --onlyvisible --name "^Veritab\$" | wc -l)" -ge 2 ]
        }
        if ! within 20 progress_shown; then
            echo "no progress dialog showed for the file whose read waits"
            kill $pid
            exit 1
        fi
        echo "closing the window while its read waits"
        "$CLOSE_REQUEST" "$window" || { kill $pid; exit 1; }
        if ! within 10 ended; then
            echo "still running 10 seconds after the close"
            kill -KILL $pid
            exit 1
        fi
        wait $pid
        code=$?
        echo "Veritab exited with code $code"
        exit $code
    fi
    pressed=0
    for _ in $(seq $presses); do
        xdotool mousemove --window "$window" 253 148 click 1   # the Exit button
        pressed=$((pressed + 1))
        within $((20 / presses)) ended && break
    done
    if ! ended; then echo "still running after Exit"; kill $pid; exit 1; fi
    wait $pid
    code=$?
    echo "Veritab exited with code $code, Exit pressed $pressed time(s)"
    [ $code -eq 0 ]
' exit_test "$program" "${options[@]}"
