# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by tools/run.sh and tools/test.sh: installs missing Debian packages and builds.
# Packages come from apt-get, as root or through sudo; nothing is installed twice.

# The packages are listed once, in tools/needs.cmake, each beside what it brings; CMake checks
# the same list. needs_packages FOR...: the packages of the veritab_need lines for FOR (run, tests,
# bench, script) that this Debian release has, each once.
needs_packages() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    awk -v wanted=" $* " -v codename="$codename" '
        /^veritab_need\(/ {
            sub(/^veritab_need\(/, ""); sub(/\).*$/, "")
            i = 3
            if ($3 == "NOT_ON") { if ($4 == codename) next; i = 5 }
            if (index(wanted, " " $i " ") && !seen[$2]++) print $2
        }' tools/needs.cmake
}
mapfile -t RUN_PACKAGES < <(needs_packages run)
mapfile -t TEST_PACKAGES < <(needs_packages tests bench script)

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
