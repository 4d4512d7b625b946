#!/usr/bin/env bash
# The reader's speed before and after a change, in one run: builds bench_rtfreader in build-old/
# from the working tree with the reader (rtf/) of an older commit, and in build/ from the working
# tree, then runs the two alternately, round after round, so that both see the same load, and
# prints each benchmark's median and the ratio. Only the reader differs: the benchmark, the build
# flags and the rest are the same on both sides.
#   bench/compare.sh OLD_COMMIT [ROUNDS, default 8] [FILTER, default the reader's three stages]
set -euo pipefail
cd "$(dirname "$0")/.."
old=$1
rounds=${2:-8}
filter=${3:-'BM_(Tokenizer|ReaderNullSink|ReaderDocument)/(1|20)$'}

rm -rf build-old/src
mkdir -p build-old/src
git ls-files -z | xargs -0 cp --parents -t build-old/src
rm -rf build-old/src/rtf
git archive "$old" rtf | tar -x -m -C build-old/src  # -m: fresh times, so ninja rebuilds
cmake -S build-old/src -B build-old -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-old --target bench_rtfreader >/dev/null
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target bench_rtfreader >/dev/null

export QT_QPA_PLATFORM=offscreen
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for round in $(seq "$rounds"); do
    for side in old new; do
        bin=build/bin/bench_rtfreader
        [ "$side" = old ] && bin=build-old/bin/bench_rtfreader
        "$bin" --benchmark_filter="$filter" --benchmark_min_time=0.5 --benchmark_format=csv \
            2>/dev/null | grep '^"BM_' >>"$results/$side"
    done
done

python3 - "$results" "$old" "$rounds" <<'PY'
import collections, csv, statistics, sys
results, old, rounds = sys.argv[1:4]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
times = {}
for side in ("old", "new"):
    t = collections.defaultdict(list)
    for row in csv.reader(open(f"{results}/{side}")):
        t[row[0]].append(float(row[2]) * scale[row[4]])  # real time, in ms
    times[side] = t
print(f"median wall time of {rounds} alternating rounds; old = {old}, new = working tree")
print(f"{'benchmark':24} {'old ms':>10} {'new ms':>10} {'new/old':>8}   range old | new")
for name, runs in times["old"].items():
    a, b = statistics.median(runs), statistics.median(times["new"][name])
    print(f"{name:24} {a:10.3f} {b:10.3f} {b / a:8.3f}   "
          f"{min(runs):.3f}-{max(runs):.3f} | "
          f"{min(times['new'][name]):.3f}-{max(times['new'][name]):.3f}")
PY
