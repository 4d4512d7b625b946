#!/usr/bin/env bash
# Times printing a 100-page document to a PDF printer and, through a scheduler of its own (the
# one the tests use), to a PDF queue. Prints the median of seven runs of each.
#   bench/print/run.sh [BUILD_DIR, default build]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" --target bench_print >/dev/null
dir=$(mktemp -d /tmp/songbook-bench-cupsd.XXXXXX)
trap 'tests/print/cupsd-stop.sh "$dir"' EXIT
tests/print/cupsd-start.sh "$dir" >/dev/null
export CUPS_SERVER=$dir/cups.sock CUPS_SERVERROOT=$dir/conf HOME=$dir/home QT_QPA_PLATFORM=offscreen \
       BRUMVEL_CUPSD_DIR=$dir
unset LPDEST PRINTER
"$build/bin/bench_print" 2>/dev/null | grep -E '^(BM_|Benchmark|-)'
