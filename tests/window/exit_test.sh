#!/usr/bin/env bash
# Starts the real program under a virtual X server, clicks Exit where the layout puts it and
# checks that the program ends with exit code 0.
set -u
program=$1
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Veritab\$" | head -n 1)
    if [ -z "$window" ]; then echo "no Veritab window appeared"; kill $pid; exit 1; fi
    sleep 0.3
    xdotool mousemove --window "$window" 253 148 click 1   # the Exit button
    for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then echo "still running after Exit"; kill $pid; exit 1; fi
    wait $pid
    code=$?
    echo "Veritab exited with code $code"
    [ $code -eq 0 ]
' exit_test "$program"
