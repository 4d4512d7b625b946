#!/usr/bin/env bash
# Builds everything and runs the whole suite headless: the normal build, the same suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzers for a bounded time.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build"
cmake -S . -B build -G Ninja -DBRUMVEL_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== tests under ASan and UBSan"
cmake -S . -B build-asan -G Ninja -DBRUMVEL_WERROR=ON -DBRUMVEL_SANITIZE=ON \
      -DBRUMVEL_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j "$jobs")

if [ -x scripts/fuzz.sh ]; then
    echo "== fuzzing"
    scripts/fuzz.sh
fi
echo "== all tests passed"
