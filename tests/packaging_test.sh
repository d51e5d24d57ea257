#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop files pass their validators, the install tree holds everything in place, and the
# Debian package that cpack builds passes lintian with no error and no warning.
set -euo pipefail
build=$1
app_id=$2
status=0
check() { if "$@"; then echo "ok: $*"; else echo "FAILED: $*"; status=1; fi; }

check desktop-file-validate "$build/resources/$app_id.desktop"
check appstreamcli validate --no-net "$build/resources/$app_id.metainfo.xml"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/install
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/veritab \
            share/applications/$app_id.desktop \
            share/metainfo/$app_id.metainfo.xml \
            share/icons/hicolor/scalable/apps/$app_id.svg \
            share/man/man1/veritab.1.gz \
            share/doc/veritab/copyright \
            share/doc/veritab/changelog.gz; do
    check test -s "$prefix/$file"
done
# The metainfo gives each screenshot the size the picture in docs/ has.
docs=$(dirname "$0")/../docs
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
for picture in screenshot.png:veritab.png screenshot-scale2.png:veritab-scale2.png; do
    size=$(od -An -tu4 --endian=big -j16 -N8 "$docs/${picture%%:*}" | awk '{ print $1 " " $2 }')
    check grep -Eq "width=\"${size% *}\" height=\"${size#* }\"[^>]*>[^<]*/${picture#*:}<" "$metainfo"
done
check grep -q '<developer id="[a-z0-9.]*">' "$metainfo"

# The icon theme gets a PNG of each size whose folder says so, and the scalable drawing.
png_size() { od -An -tu4 --endian=big -j16 -N8 "$1" | awk '{ print $1 "x" $2 }'; }  # its header's
for size in 16 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png
    check test "$(png_size "$png" 2>/dev/null)" = "${size}x$size"
done
check grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"
check grep -q "^Exec=veritab$" "$prefix/share/applications/$app_id.desktop"
check grep -q "^Icon=$app_id$" "$prefix/share/applications/$app_id.desktop"
# Qt ends the launch feedback when the window shows (X11 and Wayland alike).
check grep -q "^StartupNotify=true$" "$prefix/share/applications/$app_id.desktop"
# The Debian package takes its Maintainer field, which must read "Name <e-mail>", from here.
check grep -Eq '^set\(CPACK_PACKAGE_CONTACT "[^"<]+ <[^@<> ]+@[^@<> ]+>"\)$' "$build/CPackConfig.cmake"

# The manual page gives man no warning, asked the way lintian asks.
man_warnings() {
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null | grep . && return 1
    return 0
}
check man_warnings "$prefix/share/man/man1/veritab.1.gz"
check zgrep -q '^\.SH SYNOPSIS$' "$prefix/share/man/man1/veritab.1.gz"

# The copyright file parses as Debian's machine-readable format: a header naming the format,
# Files paragraphs with a copyright and a licence, and the text of every licence they name.
dep5_valid() {
    perl -MDpkg::Control::HashCore -e '
        open(my $fh, "<", $ARGV[0]) or die "$!\n";
        my @paragraphs;
        while (1) {
            my $paragraph = Dpkg::Control::HashCore->new;
            last unless $paragraph->parse($fh, $ARGV[0]);
            push @paragraphs, $paragraph;
        }
        my $header = shift @paragraphs;
        $header->{Format} eq "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
            or die "the header does not name the format, version 1.0\n";
        my (%named, %written);
        for my $paragraph (@paragraphs) {
            my $license = $paragraph->{License} // die "a paragraph without License\n";
            my ($name, $text) = split /\n/, $license, 2;
            if (exists $paragraph->{Files}) {
                $paragraph->{Copyright} or die "Files: $paragraph->{Files} without Copyright\n";
                $named{$name} = 1;
            } elsif (!defined $text) {
                die "License: $name without its text\n";
            }
            $written{$name} = 1 if defined $text;
        }
        $written{$_} or die "License: $_ is named but not written out\n" for keys %named;
        $paragraphs[0]{Files} eq "*" && $paragraphs[0]{License} eq "GPL-3.0-or-later"
            or die "the first Files paragraph is not * under GPL-3.0-or-later\n";
    ' "$1"
}
check dep5_valid "$prefix/share/doc/veritab/copyright"
check grep -q '"/usr/share/common-licenses/GPL-3"' "$prefix/share/doc/veritab/copyright"

# The package, built into a folder of its own so that the build folder keeps no stray .deb.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >/dev/null
deb=$(find "$work/deb" -maxdepth 1 -name 'veritab_*.deb')
check test -s "$deb"
# Compressed as Debian's own packages are; the Wayland plugin recommended (Debian 12's Qt does
# not bring it).
check grep -qx data.tar.xz <(ar t "$deb")
check test "$(dpkg-deb --field "$deb" Recommends)" = qt6-wayland
# As root, lintian only says that it is not recommended.
check lintian --fail-on error,warning --display-info --pedantic --display-experimental "$deb"

# The changelog's first entry is this version, by the package's maintainer, on the release date
# the metainfo gives.
field() { dpkg-deb --field "$deb" "$1"; }
zcat "$prefix/share/doc/veritab/changelog.gz" >"$work/changelog"
entry() { dpkg-parsechangelog --file "$work/changelog" --show-field "$1"; }
release_date=$(sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' \
               "$prefix/share/metainfo/$app_id.metainfo.xml")
check test "$(entry Version)" = "$(field Version)"
check test "$(entry Maintainer)" = "$(field Maintainer)"
check test "$(date -u -d "$(entry Date)" +%F)" = "$release_date"

# The package's long description is the metainfo's text, word for word and paragraph for paragraph.
metainfo_text=$(perl -0777 -ne 'm{<description>(.*?)</description>}s or die; $_ = $1;
    s{\s*</p>\s*<p>\s*}{ . }g; s{</?p>}{}g; s{\s+}{ }g; s{^ | $}{}g; print' \
    "$prefix/share/metainfo/$app_id.metainfo.xml")
package_text=$(field Description | perl -0777 -ne 's{^.*?\n}{}; s{\s+}{ }g; s{^ | $}{}g; print')
check test "$package_text" = "$metainfo_text"
exit $status
