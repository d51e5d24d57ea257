#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build, once more
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh

ensure_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

echo "== Build and tests"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERITAB_WERROR=ON
ctest --test-dir build --output-on-failure

echo "== Build and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DVERITAB_SANITIZE=ON -DVERITAB_BENCH=OFF -DVERITAB_WERROR=ON
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure
