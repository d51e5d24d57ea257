#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the formatting, builds, and runs every test: once in a
# normal build, once more with AddressSanitizer and UndefinedBehaviorSanitizer; the file service's
# and the file job's tests once more with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

# Each step's time, printed at the end (also after a failure).
step_names=() step_starts=()
step() {
    echo "== $1"
    step_names+=("$1") step_starts+=("$SECONDS")
}
step_times() {
    local i end
    echo "== Times"
    for i in "${!step_names[@]}"; do
        end=${step_starts[i + 1]:-$SECONDS}
        printf '%4d s  %s\n' $((end - step_starts[i])) "${step_names[i]}"
    done
}
trap step_times EXIT

# The four builds of this command, each named once: its folder and its cmake options.
declare -A OPTIONS=(
    [build]="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERITAB_TESTS=ON -DVERITAB_BENCH=ON -DVERITAB_WERROR=ON"
    [build-asan]="-DCMAKE_BUILD_TYPE=Debug -DVERITAB_SANITIZE=ON -DVERITAB_TESTS=ON -DVERITAB_BENCH=OFF -DVERITAB_WERROR=ON"
    [build-tsan]="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERITAB_TSAN=ON -DVERITAB_TESTS=ON -DVERITAB_BENCH=OFF -DVERITAB_WERROR=ON"
    [build-fuzz]="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERITAB_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++"
)
# build_named FOLDER [TARGET...]: configures that build and builds what changed (or TARGETs).
build_named() {
    local dir=$1
    shift
    # shellcheck disable=SC2086  # the options are words
    cmake -S . -B "$dir" -G Ninja ${OPTIONS[$dir]} >/dev/null
    if [ $# -gt 0 ]; then cmake --build "$dir" --target "$@"; else cmake --build "$dir"; fi
}

step "Debian packages (apt-get, only those missing)"
ensure_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

step "Formatting (.clang-format)"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror || {
    echo "Format them with: git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
    exit 1
}

step "Licence information of every file (reuse lint)"
reuse lint >/dev/null || { reuse lint; exit 1; }

step "Build and tests"
build_named build
# The normal build also digests a sparse file larger than 4 GiB against md5sum.
VERITAB_SLOW_TESTS=1 ctest --test-dir build --output-on-failure

step "Build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
build_named build-asan
# Full unwinding: Qt and the libraries beneath it have no frame pointers, so a fast unwind
# stops inside them, before the functions that tests/lsan.supp names.
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure

step "The file service and the file job with ThreadSanitizer"
# A file's digest runs on three threads: the window's (here the test's), the job's and the
# service's reader. tests/tsan.supp names what is reported inside Qt, which cannot be seen into.
build_named build-tsan filehash_tests filehash_changerule_tests filehash_reader_tests \
    filehashjob_tests
TSAN_OPTIONS=halt_on_error=1:suppressions=$PWD/tests/tsan.supp \
    ctest --test-dir build-tsan -R '^(filehash|filehash_changerule|filehash_reader|filehashjob)$' \
    --output-on-failure

step "Differential fuzzing of the MD5 unit against OpenSSL (libFuzzer, 30 seconds)"
build_named build-fuzz
corpus=$(mktemp -d)
build-fuzz/md5_fuzz -max_total_time=30 -print_final_stats=0 "$corpus" 2>&1 | tail -n 1
rm -rf "$corpus"
