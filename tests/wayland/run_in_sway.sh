#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test natively on Wayland, under a headless sway of its own that ends with it:
#   run_in_sway.sh [--refresh HZ] [--with FILE]... PROGRAM [ARGS...]
# Each FILE (the test's helper programs) is copied beside PROGRAM. The output shows 60 frames a
# second, or HZ. sway refuses to run as root, so
# as root the compositor and the test run as the user nobody: the programs are copied where that
# user can read them, and the compositor gets a runtime folder of its own, made afresh for each
# run. With WAYLAND_DEBUG set, only the test's connections log the protocol, and the log lines are
# dropped from its output; the rest of it (Qt's messages, an assertion) still shows.
# Exits with 77, which ctest counts as skipped, when sway is not installed or cannot start.
set -u
skip() {
    echo "SKIP: $*"
    exit 77
}

refresh=60
helpers=()
while true; do
    case "${1:-}" in
        --refresh) refresh=$2 ;;
        --with) helpers+=("$2") ;;
        *) break ;;
    esac
    shift 2
done
program=$1
shift

command -v sway >/dev/null || skip "sway is not installed, so nothing runs natively on Wayland"

scratch=$(mktemp -d)
sway_pid=""
test_pid=""
cleanup() {
    # Whatever the test left running (it may have aborted) is in its process group.
    [ -n "$test_pid" ] && kill -- -"$test_pid" 2>/dev/null
    if [ -n "$sway_pid" ]; then
        kill "$sway_pid" 2>/dev/null
        wait "$sway_pid" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
chmod 755 "$scratch"
mkdir "$scratch/bin" "$scratch/home" "$scratch/runtime"
cp "$program" "${helpers[@]}" "$scratch/bin/"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    id nobody >/dev/null 2>&1 || skip "sway refuses to run as root and there is no user nobody"
    command -v setpriv >/dev/null || skip "setpriv (util-linux) is needed to run sway as nobody"
    chown nobody "$scratch/home" "$scratch/runtime"
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --inh-caps=-all)
fi
chmod 700 "$scratch/runtime"

# One output of a fixed size. Windows take no focus from the pointer, so that keys go to the
# window that the test gave them to, and have no title bars, which a press meant for a window
# could hit while the compositor still lays it out.
cat >"$scratch/sway.config" <<EOF
output HEADLESS-1 mode --custom 1024x768@${refresh}Hz position 0 0
focus_follows_mouse no
default_border none
default_floating_border none
xwayland disable
EOF

session=(env -u DISPLAY -u XAUTHORITY -u WAYLAND_DISPLAY -u WAYLAND_DEBUG -u SWAYSOCK
         -u DBUS_SESSION_BUS_ADDRESS HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_SESSION_TYPE=wayland)
"${as_user[@]}" "${session[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "$scratch/sway.config" >"$scratch/sway.log" 2>&1 &
sway_pid=$!
display=""
for _ in $(seq 100); do
    display=$(cd "$scratch/runtime" && ls wayland-? 2>/dev/null | head -n 1)
    socket=$(ls "$scratch/runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    [ -n "$display" ] && [ -n "$socket" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$display" ] || [ -z "$socket" ]; then
    reason=$(grep -v '^Fontconfig' "$scratch/sway.log" | tail -n 1)
    skip "the headless compositor (sway) did not start${reason:+: $reason}"
fi

test_env=("${session[@]}" WAYLAND_DISPLAY="$display" SWAYSOCK="$socket"
          PATH="$scratch/bin:$PATH")
filter_pid=""
if [ -n "${WAYLAND_DEBUG:-}" ]; then
    test_env+=(WAYLAND_DEBUG="$WAYLAND_DEBUG")
    mkfifo "$scratch/errors"
    grep -v -E '^\[ *[0-9]+\.[0-9]+\] ' <"$scratch/errors" >&2 &
    filter_pid=$!
    exec 4>"$scratch/errors"
else
    exec 4>&2
fi
set -m  # the test in a process group of its own
cd "$scratch/home"
"${as_user[@]}" "${test_env[@]}" "$scratch/bin/$(basename "$program")" "$@" 2>&4 &
test_pid=$!
exec 4>&-
wait "$test_pid"
code=$?
kill -- -"$test_pid" 2>/dev/null
[ -n "$filter_pid" ] && wait "$filter_pid"
exit $code
