#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up time (until the window is mapped) and resident memory once shown, of Veritab and of
# GtkHash, alternated over several rounds in the same environment: Xvfb, a window manager and a
# session bus. Prints medians and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
ensure_packages "${RUN_PACKAGES[@]}" libssl-dev libx11-dev xvfb xauth openbox dbus gtkhash
build build-run -DCMAKE_BUILD_TYPE=Release -DVERITAB_TESTS=OFF -DVERITAB_BENCH=ON

rounds=${ROUNDS:-7}
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
set -u
openbox >/dev/null 2>&1 &
sleep 1
measure() { build-run/startup_timer "$@" 2>/dev/null; }
# The two take turns, and the one that goes first changes from round to round.
for round in $(seq "$ROUNDS"); do
    if ((round % 2)); then
        echo "veritab $(measure build-run/veritab)"
        echo "gtkhash $(measure gtkhash)"
    else
        echo "gtkhash $(measure gtkhash)"
        echo "veritab $(measure build-run/veritab)"
    fi
done
INNER
ROUNDS=$rounds xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash "$inner" |
    awk '
    { t[$1] = t[$1] " " $2; m[$1] = m[$1] " " $3; last[$1] = $2 }
    # A round ends when both have run: its ratio pairs two starts made close together.
    last["veritab"] != "" && last["gtkhash"] != "" {
        r = r " " last["veritab"] / last["gtkhash"]; delete last
    }
    function median(list,   a, n, i, j, x) {
        n = split(list, a, " ")
        for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
        return a[int((n + 1) / 2)]
    }
    END {
        vt = median(t["veritab"]); gt = median(t["gtkhash"]); vm = median(m["veritab"]); gm = median(m["gtkhash"])
        printf "start to window shown: Veritab %d ms, GtkHash %d ms, ratio %.2f; median of the rounds\x27 ratios %.2f\n", vt, gt, vt / gt, median(r)
        printf "resident memory once shown: Veritab %.1f MB, GtkHash %.1f MB, ratio %.2f\n", vm / 1024, gm / 1024, vm / gm
    }'
