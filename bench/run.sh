#!/usr/bin/env bash
# Runs each benchmark of the RTF reader in its own process, so each peak_MB is that stage's own
# high-water mark (the generated books included), and prints one line per stage.
#   bench/run.sh [BUILD_DIR, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target bench_rtfreader >/dev/null
export QT_QPA_PLATFORM=offscreen
for filter in 'BM_ByteClassCount/1$' 'BM_ByteClassCount/20$' 'BM_ByteClassScan/1$' \
              'BM_ByteClassScan/20$' 'BM_TokenCallFloor/1$' 'BM_TokenCallFloor/20$' \
              'BM_Tokenizer/1$' 'BM_Tokenizer/20$' 'BM_ReaderNullSink/1$' 'BM_ReaderNullSink/20$' \
              'BM_ReaderDocument/1$' 'BM_ReaderDocument/20$' 'BM_BareInsertion/1$' \
              'BM_BareInsertion/20$' 'BM_Layout/1/' 'BM_Layout/20/' 'BM_SongRead' 'BM_SongToLayout'; do
    "$build/bin/bench_rtfreader" --benchmark_filter="$filter" 2>/dev/null | grep '^BM_'
done
