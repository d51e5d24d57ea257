#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the README's test command in a fresh Debian root of another release, as a newcomer on that
# release would: a minimal system (mmdebstrap, variant minbase) with git and sudo, the working tree
# copied in, and `bash tools/test.sh` run by a user with sudo.
#
#     bash .ci/debian-root.sh trixie         # Debian 13; also bookworm, forky (testing)
#     bash .ci/debian-root.sh trixie root    # the same, run as root
#
# Needs root. The bare root is made from the Debian archive that apt already uses here and kept
# as a tarball under /var/cache/veritab-ci, made anew when older than a week; every run unpacks a
# fresh copy and deletes it afterwards. /proc, /sys, /dev, /dev/pts and /dev/shm are mounted in
# the copy while it runs and always unmounted at the end, whatever failed; the copy is deleted
# only once nothing is mounted in it. A copy left behind by a run that was killed (no trap runs
# then) is cleaned up by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

suite=${1:?usage: debian-root.sh SUITE [root]}
as_root=${2:-}
[ -z "$as_root" ] || [ "$as_root" = root ] || { echo "usage: debian-root.sh SUITE [root]" >&2; exit 2; }
cache=/var/cache/veritab-ci
user=veritab

[ "$(id -u)" -eq 0 ] || { echo "debian-root.sh needs root (it mounts and chroots)" >&2; exit 1; }
ensure_packages mmdebstrap

# The archive apt uses here: the first URI of a source that is not the security archive, and the
# security archive's, from the deb822 sources or the one-line sources.list.
archive_uris() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
             { uris = ""; suites = ""; deb = 0
               for (i = 1; i <= NF; i++) {
                   if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs:[ \t]*/, "", uris) }
                   if ($i ~ /^Suites:/) { suites = $i; sub(/^Suites:[ \t]*/, "", suites) }
                   if ($i ~ /^Types:.*(^|[ \t])deb([ \t]|$)/) deb = 1
               }
               split(uris, u, /[ \t]+/)
               if (deb && u[1] != "") print (suites ~ /-security/ ? "security" : "main"), u[1] }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" { i = 2
                           if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }  # [options]
                           print ($(i + 1) ~ /-security/ ? "security" : "main"), $i }' "$file"
    done
}
mirror=$(archive_uris | awk '$1 == "main" { print $2; exit }')
security=$(archive_uris | awk '$1 == "security" { print $2; exit }')
[ -n "$mirror" ] || { echo "No Debian archive found in apt's sources" >&2; exit 1; }
sources=("deb $mirror $suite main")
options=()
case $suite in
    # Released: its updates and security archive too.
    trixie | bookworm | bullseye)
        sources+=("deb $mirror $suite-updates main")
        [ -z "$security" ] || sources+=("deb $security $suite-security main")
        ;;
    # Testing: a mirror that is not kept up to the day serves its Release file past the date
    # until which it is valid, and apt refuses that. Its signature is still checked.
    *) options+=(--aptopt='Acquire::Check-Valid-Until "false"') ;;
esac

# The bare root, kept between runs and made anew after a week.
mkdir -p "$cache"
bare=$cache/$suite.tar
if [ -z "$(find "$bare" -mtime -7 2>/dev/null)" ]; then
    echo "== Making a bare Debian $suite root from $mirror"
    rm -f "$cache/$suite.new.tar"
    mmdebstrap --quiet --variant=minbase --include=sudo,git,ca-certificates "${options[@]}" \
        "$suite" "$cache/$suite.new.tar" "${sources[@]}"
    mv "$cache/$suite.new.tar" "$bare"
    echo "Made in $SECONDS s"
fi

# What is mounted in a root, innermost first.
mounts_in() {
    findmnt --list --noheadings --output TARGET | awk -v root="$1/" 'index($0, root) == 1' |
        sort -r
}
# Ends what runs in a root, unmounts it and deletes it; a root that stays mounted is kept.
remove_root() {
    local root=$1 proc target
    # Whatever the tests left running in the root (started here, in the chroot) ends first.
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill -KILL "${proc#/proc/}" 2>/dev/null
    done
    # A lazy unmount where a process that the tests left behind still holds the mount.
    for target in $(mounts_in "$root"); do umount "$target" 2>/dev/null || umount -l "$target"; done
    if [ -n "$(mounts_in "$root")" ]; then
        echo "Still mounted in $root, so it is left in place:" >&2
        mounts_in "$root" >&2
        return 1
    fi
    rm -rf --one-file-system "$root" "$root.pid"
}

# Each copy's owner is named in a file beside it; a copy whose owner has gone was left by a
# killed run. Another run at the same time keeps its copy.
for pid_file in /var/tmp/veritab-*.pid; do
    [ -f "$pid_file" ] || continue
    owner=$(cat "$pid_file")
    if ! kill -0 "$owner" 2>/dev/null; then
        echo "== Removing ${pid_file%.pid}, left by a run that was killed"
        remove_root "${pid_file%.pid}" || true
    fi
done

root=$(mktemp -d "/var/tmp/veritab-$suite.XXXXXX")
echo $$ >"$root.pid"
cleanup() {
    local status=$?
    set +e
    remove_root "$root" || exit 1
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

tar -xf "$bare" -C "$root"
mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
cp /etc/resolv.conf /etc/hosts "$root/etc/"  # names as here: the archive, this machine

# A user with sudo, as a contributor is; the test command runs apt-get through it. Or root.
if [ -n "$as_root" ]; then
    user=root
    home=/root
else
    chroot "$root" useradd --create-home --shell /bin/bash "$user"
    echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
    chmod 0440 "$root/etc/sudoers.d/$user"
    home=/home/$user
fi

# The working tree as it is, committed or not, without the build folders (ignored files).
git clone --quiet --no-hardlinks . "$root$home/veritab"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -c | tar -x -C "$root$home/veritab"
git -C "$root$home/veritab" add -A
chroot "$root" chown -R "$user:$user" "$home/veritab"

echo "== Debian $suite ($(cat "$root/etc/debian_version")), as $user: bash tools/test.sh"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    /usr/bin/sudo -u "$user" -H bash -c 'cd ~/veritab && bash tools/test.sh' </dev/null
