#!/usr/bin/env bash
# brumvel-data text as a whole process against unrtf --text, in one run: a 3 KB song of the data
# set, and the data set's 156 small texts one process each (plus every *.rtf under each DIR
# given). Beside them the floors: a process that only starts Qt Core, or Qt Gui with a one-line
# QTextDocument, and writes one line. Then each corpus read by one brumvel-data process, all its
# files given at once, against the same loop of unrtf. Median of RUNS (default 20 for the song,
# 5 for a corpus).
#   bench/tool/run.sh [DIR ...]          (RUNS=N to change the number of runs)
set -euo pipefail
dirs=()
for d in "$@"; do dirs+=("$(cd "$d" && pwd)"); done
cd "$(dirname "$0")/../.."
scripts/deps.sh test
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target brumvel-data bench_floor_core bench_floor_gui >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool="$PWD/build/bin/brumvel-data"
song="$PWD/data/text/1989brumvel/14.rtf"

# One process per file, in order; every command gets the same loop.
cat >"$work/each.sh" <<'SH'
#!/bin/sh
list=$1; shift
while IFS= read -r f; do "$@" "$f" >/dev/null 2>&1 || true; done <"$list"
SH
# One process for all the files, as many as the command line takes.
cat >"$work/all.sh" <<'SH'
#!/bin/sh
list=$1; shift
xargs -d '\n' "$@" <"$list" >/dev/null 2>&1 || true
SH
chmod +x "$work/each.sh" "$work/all.sh"
ls "$PWD"/data/text/*/*.rtf >"$work/dataset.list"
floors=("$PWD/build/bin/bench_floor_gui" "$PWD/build/bin/bench_floor_core")
# unrtf writes the pictures it meets into the working directory.
mkdir "$work/run"
cd "$work/run"

median() {
    python3 -c "import json,sys; print('%.2f' % (1000 * json.load(open(sys.argv[1]))['results'][0]['median']))" "$1"
}

# label, runs, then the commands: brumvel-data first, unrtf second, the floors after.
compare() {
    local label=$1 runs=$2; shift 2
    hyperfine -N --runs "$runs" --warmup 2 --export-json "$work/r.json" --output=null "$@" \
        >/dev/null 2>&1
    python3 - "$work/r.json" "$label" <<'PY'
import json, sys
res = json.load(open(sys.argv[1]))["results"]
names = ["brumvel-data text", "unrtf --text", "floor: Qt Gui", "floor: Qt Core"]
unrtf = res[1]["median"]
for name, r in zip(names, res):
    print("%-22s %-20s %10.2f ms %7.2fx unrtf" % (sys.argv[2], name, 1000 * r["median"],
                                                    r["median"] / unrtf))
PY
}

# label, runs, then brumvel-data given every file at once, and unrtf in a loop.
compare_one() {
    local label=$1 runs=$2; shift 2
    hyperfine -N --runs "$runs" --warmup 2 --export-json "$work/r.json" --output=null "$@" \
        >/dev/null 2>&1
    python3 - "$work/r.json" "$label" <<'PY'
import json, sys
res = json.load(open(sys.argv[1]))["results"]
unrtf = res[1]["median"]
for name, r in zip(["text FILE... (one)", "unrtf --text (loop)"], res):
    print("%-22s %-20s %10.2f ms %7.2fx unrtf" % (sys.argv[2], name, 1000 * r["median"],
                                                    r["median"] / unrtf))
PY
}

printf '%-22s %-20s %13s %13s\n' input command median ratio
compare "song 3 KB" "${RUNS:-20}" "$tool text $song" "unrtf --text $song" \
    "${floors[0]} $song" "${floors[1]} $song"
compare "data set, 156 files" "${RUNS:-5}" \
    "$work/each.sh $work/dataset.list $tool text" "$work/each.sh $work/dataset.list unrtf --text" \
    "$work/each.sh $work/dataset.list ${floors[0]}" "$work/each.sh $work/dataset.list ${floors[1]}"
for dir in "${dirs[@]}"; do
    find "$dir" -name '*.rtf' | sort >"$work/dir.list"
    compare "$(basename "$dir"), $(wc -l <"$work/dir.list") files" "${RUNS:-5}" \
        "$work/each.sh $work/dir.list $tool text" "$work/each.sh $work/dir.list unrtf --text" \
        "$work/each.sh $work/dir.list ${floors[0]}" "$work/each.sh $work/dir.list ${floors[1]}"
done
compare_one "data set, 156 files" "${RUNS:-5}" "$work/all.sh $work/dataset.list $tool text" \
    "$work/each.sh $work/dataset.list unrtf --text"
for dir in "${dirs[@]}"; do
    find "$dir" -name '*.rtf' | sort >"$work/dir.list"
    compare_one "$(basename "$dir"), $(wc -l <"$work/dir.list") files" "${RUNS:-5}" \
        "$work/all.sh $work/dir.list $tool text" "$work/each.sh $work/dir.list unrtf --text"
done
