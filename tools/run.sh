#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Veritab and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

# Said before anything is installed or built, so nobody waits a minute to learn it.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Veritab is a desktop program and there is no display here (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    echo "Start it from a graphical session, or under a virtual one: xvfb-run -a bash tools/run.sh" >&2
    exit 1
fi
ensure_packages "${RUN_PACKAGES[@]}"
build build-run -DCMAKE_BUILD_TYPE=Release -DVERITAB_TESTS=OFF -DVERITAB_BENCH=OFF
exec build-run/veritab
