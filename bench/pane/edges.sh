#!/usr/bin/env bash
# Hostile texts, each in processes of its own: brumvel-data text as a whole process (median of
# RUNS, default 3), the reader into a bare document and Qt's floor for the same blocks and cells,
# and the pane: the longest event while the text loads and shows, and its memory against the
# floor laid out at the pane's width.
#   bench/pane/edges.sh [FAMILY ...]     (default: all; see the list below)
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target brumvel-data bench_edges >/dev/null
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$PWD/build/bin"

# The families: a file each, written by Python into $work.
python3 - "$work" <<'PY'
import os, sys
d = sys.argv[1]
def w(name, data):
    open(os.path.join(d, name), 'wb').write(data)
w('empty.rtf', b'{\\rtf1 x}')  # what each process costs before any text
w('plain-line-1mb.txt', b'a' * (1 << 20))
w('nul-1mb.txt', b'\0' * (1 << 20))
for n in (250, 5000):
    w(f'itap1000-{n}.rtf', b'{\\rtf1 \\trowd\\cellx1000 \\itap1000 ' + b'x\\nestcell ' * n
      + b'{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}' * n + b'}')
w('itap-ramp.rtf', b'{\\rtf1 ' + b''.join(
    b'\\trowd\\cellx1000 \\itap%d x\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}'
    b'\\cell\\row\n' % i for i in range(1, 1001)) + b'}')
w('par-200k.rtf', b'{\\rtf1 ' + b'x\\par\n' * 200000 + b'}')
w('paragraph-10mb.rtf', b'{\\rtf1 ' + b'a' * (10 << 20) + b'}')
row = b'\\trowd\\cellx1000\\intbl x\\cell\\row\n'
w('rows-10mb.rtf', b'{\\rtf1 ' + row * ((10 << 20) // len(row)) + b'}')
PY
python3 bench/peers/genbook.py 20 "$work/book-20mb.rtf" >/dev/null

families=("$@")
[ ${#families[@]} -gt 0 ] || families=(empty.rtf plain-line-1mb.txt nul-1mb.txt itap1000-250.rtf \
    itap1000-5000.rtf itap-ramp.rtf par-200k.rtf paragraph-10mb.rtf rows-10mb.rtf book-20mb.rtf)

field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

printf '| %-18s | %8s | %9s | %9s | %9s | %8s | %8s | %9s | %9s | %8s |\n' input size \
    "text (s)" "read MB" "floor MB" "load ms" "longest" "pane MB" "floor MB" "to end"
printf '|%s|\n' "---|---|---|---|---|---|---|---|---|---"
for f in "${families[@]}"; do
    file="$work/$f"
    size=$(stat -c %s "$file")
    times=()
    for _ in $(seq "$runs"); do
        s=$(date +%s.%N)
        "$bin/brumvel-data" text "$file" >/dev/null
        times+=("$(python3 -c "import sys; print($(date +%s.%N) - $s)")")
    done
    text=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
    read=$("$bin/bench_edges" read "$file")
    "$bin/bench_edges" shape "$file" "$work/shape"
    floor=$("$bin/bench_edges" floor "$work/shape")
    pane=$("$bin/bench_edges" pane "$file")
    floorPane=$("$bin/bench_edges" floor "$work/shape" 980)
    printf '| %-18s | %6.1f MB | %9.3f | %9s | %9s | %8s | %8s | %9s | %9s | %8s |\n' "$f" \
        "$(python3 -c "print($size / 1048576)")" "$text" "$(field peak_mb "$read")" \
        "$(field peak_mb "$floor")" "$(field load_ms "$pane")" \
        "$(field longest_event_ms "$pane")" "$(field peak_mb "$pane")" \
        "$(field peak_mb "$floorPane")" "$(field scroll_to_end_ms "$pane")"
done
