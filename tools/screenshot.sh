#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's screenshots from the real program under a virtual X server:
# docs/screenshot.png at scale 1 and docs/screenshot-scale2.png at scale factor 2.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
ensure_packages "${RUN_PACKAGES[@]}" xvfb xauth xdotool imagemagick
build build-run -DCMAKE_BUILD_TYPE=Release -DVERITAB_TESTS=OFF -DVERITAB_BENCH=OFF
mkdir -p docs

shoot() {  # scale output
    QT_SCALE_FACTOR=$1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        build-run/veritab &
        pid=$!
        window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Veritab\$" | head -n 1)
        sleep 0.5
        # Calculate, at its place in the layout, scaled.
        xdotool mousemove --window "$window" $((250 * $1)) $((52 * $1)) click 1
        sleep 0.5
        import -window "$window" "$2"
        kill $pid
    ' shoot "$1" "$2"
    echo "wrote $2"
}
shoot 1 docs/screenshot.png
shoot 2 docs/screenshot-scale2.png
