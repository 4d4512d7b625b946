#!/usr/bin/env bash
# Memory given back: for each big text, a shown pane alternates between a two-line song and the
# text (read, laid out to its end, scrolled back), and bench_memory reports the resident size
# with the song before any big text, at the peak of each alternation and with the song after it.
#   bench/pane/memory.sh [ALTERNATIONS, default 4] [FAMILY ...]    (BUILD=DIR, default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
cmake --build "$build" --target bench_memory >/dev/null
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
alternations=${1:-4}
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$build/bin"

python3 - "$work" <<'PY'
import os, sys
d = sys.argv[1]
def w(name, data):
    open(os.path.join(d, name), 'wb').write(data)
w('song.rtf', b'{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 A short first line\\par And a second\\par}')
w('par-2m.rtf', b'{\\rtf1 ' + b'\\par' * 2000000 + b'}')  # 8 MB of empty paragraphs
w('plain-line-1mb.txt', b'a' * (1 << 20))
w('paragraph-10mb.rtf', b'{\\rtf1 ' + b'a' * (10 << 20) + b'}')
row = b'\\trowd\\cellx1000\\intbl x\\cell\\row\n'
w('rows-10mb.rtf', b'{\\rtf1 ' + row * ((10 << 20) // len(row)) + b'}')
w('itap1000-5000.rtf', b'{\\rtf1 \\trowd\\cellx1000 \\itap1000 ' + b'x\\nestcell ' * 5000
  + b'{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}' * 5000 + b'}')
PY
python3 bench/peers/genbook.py 20 "$work/book-20mb.rtf" >/dev/null

families=("$@")
[ ${#families[@]} -gt 0 ] || families=(par-2m.rtf book-20mb.rtf rows-10mb.rtf paragraph-10mb.rtf \
    itap1000-5000.rtf plain-line-1mb.txt)

field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

printf '| %-18s | %9s | %9s | %-40s | %-28s | %s |\n' input size "before MB" "peak MB, each alternation" \
    "after MB, each alternation" "worst after / before"
printf '|%s|\n' "---|---|---|---|---|---"
for f in "${families[@]}"; do
    out=$("$bin/bench_memory" "$work/$f" "$work/song.rtf" "$alternations")
    peaks=() afters=()
    for i in $(seq "$alternations"); do
        peaks+=("$(field "peak$i" "$out")")
        afters+=("$(field "after$i" "$out")")
    done
    printf '| %-18s | %6.1f MB | %9s | %-40s | %-28s | %s |\n' "$f" \
        "$(python3 -c "print($(stat -c %s "$work/$f") / 1048576)")" "$(field before "$out")" \
        "${peaks[*]}" "${afters[*]}" "$(field worst_after_ratio "$out")"
done
