# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by tools/run.sh and tools/test.sh: installs missing Debian packages and builds.
# Packages come from apt-get, as root or through sudo; nothing is installed twice.

RUN_PACKAGES=(cmake ninja-build g++ qt6-base-dev fonts-dejavu-core)
# Names that Debian 12 and Debian 13 both have: the versionless ones (libclang-rt-dev, clang,
# clang-format) follow each release's own clang. FUSE: the tests' own file system. sway, wtype,
# grim, qt6-wayland and libwayland-dev: the tests natively on Wayland. x11-utils: xprop reads the
# icon that the real program hands the X server. fonts-noto-core and fonts-liberation: fonts that
# take Tahoma's place on Debian desktops, in which the window tests show every caption whole.
# qt6-base-private-dev: the window tests turn accessibility on as a screen reader does, through
# Qt's platform bridge. qt6ct: the window tests set the desktop's font as a user does with it.
# dbus, at-spi2-core and openbox: what a screen reader hears is recorded through the real AT-SPI
# bus, on a desktop with a window manager that activates windows.
TEST_PACKAGES=(git libgtest-dev libssl-dev libxcb1-dev xvfb xauth xdotool x11-utils clang
               libclang-rt-dev clang-format desktop-file-utils appstream openssl coreutils reuse
               lintian man-db dpkg-dev qt6-gtk-platformtheme libfuse3-dev fuse3 pkgconf
               sway wtype grim qt6-wayland libwayland-dev fonts-noto-core fonts-liberation
               qt6-base-private-dev qt6ct dbus at-spi2-core openbox)
# KDE's Breeze style for Qt 6, which the window tests try too: Debian 13 has it, Debian 12's
# kde-style-breeze is for Qt 5 only.
if ! grep -qs '^VERSION_CODENAME=bookworm$' /etc/os-release; then
    TEST_PACKAGES+=(kde-style-breeze)
fi

ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    export DEBIAN_FRONTEND=noninteractive
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        apt-get update -q
        apt-get install -y -q --no-install-recommends "${missing[@]}"
        return 0
    fi
    command -v sudo >/dev/null || tell_missing "${missing[@]}"
    echo "Installing with sudo: ${missing[*]}"
    { sudo apt-get update -q && sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; } ||
        tell_missing "${missing[@]}"
}

# tell_missing PACKAGE...: for a user who cannot install, the command to hand to root.
tell_missing() {
    echo "Missing Debian packages: $*" >&2
    echo "Install them as root, then run this again:" >&2
    echo "    apt-get update && apt-get install -y --no-install-recommends $*" >&2
    exit 1
}

# build DIR [cmake options...]: configures once, then builds what changed.
build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
}
