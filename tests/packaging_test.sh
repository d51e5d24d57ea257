#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop files pass their validators and the install tree holds everything in place.
set -euo pipefail
build=$1
app_id=$2
status=0
check() { if "$@"; then echo "ok: $*"; else echo "FAILED: $*"; status=1; fi; }

check desktop-file-validate "$build/resources/$app_id.desktop"
check appstreamcli validate --no-net "$build/resources/$app_id.metainfo.xml"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/veritab \
            share/applications/$app_id.desktop \
            share/metainfo/$app_id.metainfo.xml \
            share/icons/hicolor/32x32/apps/$app_id.png \
            share/icons/hicolor/64x64/apps/$app_id.png \
            share/icons/hicolor/128x128/apps/$app_id.png; do
    check test -s "$prefix/$file"
done
check grep -q "^Exec=veritab$" "$prefix/share/applications/$app_id.desktop"
check grep -q "^Icon=$app_id$" "$prefix/share/applications/$app_id.desktop"
# The Debian package takes its Maintainer field, which must read "Name <e-mail>", from here.
check grep -Eq '^set\(CPACK_PACKAGE_CONTACT "[^"<]+ <[^@<> ]+@[^@<> ]+>"\)$' "$build/CPackConfig.cmake"
exit $status
