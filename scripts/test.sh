#!/usr/bin/env bash
# Builds everything and runs the whole suite headless: the format check, the normal build and its
# tests, a second build with clang (both with warnings as errors), the same suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzers for a bounded time.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=${JOBS:-$(nproc)} # JOBS=N on a shared machine
export QT_QPA_PLATFORM=offscreen

# First, as it takes a second: files clang-format-14 would change, listed; nothing is changed.
echo "== format"
scripts/check-format.sh

echo "== build"
cmake -S . -B build -G Ninja -DBRUMVEL_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
(cd build && ctest --output-on-failure -j "$jobs")

# clang sees what gcc does not (an unused lambda capture, for one).
echo "== build with clang"
CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DBRUMVEL_WERROR=ON >/dev/null
cmake --build build-clang -j "$jobs"

# A plain configure must work where Google Benchmark is not installed.
echo "== configure without Google Benchmark"
cmake -S . -B build-nobench -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null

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
