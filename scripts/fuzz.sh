#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan, UBSan and LeakSanitizer on) in build-fuzz/ and
# runs each for a bounded time, from the corpus it grew on earlier runs, seeded with the data
# set, every test fixture (the hostile ones in tests/fixtures/fuzz/ among them) and, if present,
# the shared corpus.
#   scripts/fuzz.sh [SECONDS per target, default 50]
# A crash, hang, leak or memory blow-up stops the run with its input saved under
# build-fuzz/crashes/ (crash-*, timeout-*, leak-*, oom-*); keep it as a fixture in
# tests/fixtures/fuzz/ once fixed. Leaks that third-party caches keep to the end are suppressed
# in fuzz/lsan.supp, and nothing else.
# AddressSanitizer keeps the stack of every allocation and free for its reports, and never frees
# one it has seen. Qt and the system libraries keep no frame pointers, so past the function that
# called malloc the unwinder reads whatever the stack holds, and the stacks are new on nearly
# every call: 207 inputs replayed three times left 5.9 million of them (338 MB), and a run grew
# past its memory limit in minutes while its live heap stayed under 100 MB. Two frames keep the
# allocating function, and the stack of the faulting access itself is always whole; for deeper
# allocation stacks replay the finding: ASAN_OPTIONS=malloc_context_size=30 build-fuzz/bin/T FILE
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-50}
export QT_QPA_PLATFORM=offscreen
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DBRUMVEL_FUZZ=ON -DBRUMVEL_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzz_rtfreader fuzz_load

seeds=(data/text tests/fixtures)
[ -d ../shared/rtf-corpus ] && seeds+=(../shared/rtf-corpus)
mkdir -p build-fuzz/crashes
for target in fuzz_rtfreader fuzz_load; do
    corpus=build-fuzz/corpus-$target
    log=build-fuzz/$target.log
    mkdir -p "$corpus"
    before=$(ls build-fuzz/crashes | wc -l)
    echo "== $target for ${secs}s"
    status=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=2 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=fuzz/lsan.supp:print_suppressions=0 \
    build-fuzz/bin/$target -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
        -max_len=262144 -dict=fuzz/rtf.dict -print_final_stats=1 \
        -artifact_prefix=build-fuzz/crashes/$target- "$corpus" "${seeds[@]}" >"$log" 2>&1 ||
        status=$?
    grep -E "^#[0-9]+ *(DONE|INITED)|ERROR|SUMMARY|stat::number_of_executed_units|Test unit written" \
        "$log" || true
    # Only what this run found counts; older finds stay for whoever is fixing them. A leak that
    # shows only at exit leaves no input behind, just the exit status.
    if [ "$(ls build-fuzz/crashes | wc -l)" -gt "$before" ]; then
        echo "$target found a crash, hang or leak: see the newest files in build-fuzz/crashes/"
        exit 1
    fi
    if [ "$status" -ne 0 ]; then
        echo "$target failed (exit $status): see $log"
        exit 1
    fi
done
echo "== fuzzing found nothing"
