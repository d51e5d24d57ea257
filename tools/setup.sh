# Shared by tools/run.sh and tools/test.sh: installs missing Debian packages and builds.
# Packages come from apt-get, as root or through sudo; nothing is installed twice.

RUN_PACKAGES=(cmake ninja-build g++ qt6-base-dev fonts-dejavu-core)
TEST_PACKAGES=(libgtest-dev libssl-dev xvfb xauth xdotool clang libclang-rt-14-dev
               desktop-file-utils appstream openssl coreutils)

ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Installing packages needs root or sudo." >&2; exit 1; }
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build DIR [cmake options...]: configures once, then builds what changed.
build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
}
