#!/usr/bin/env bash
# The whole songbook (every text of the data set) as one PDF, beside LibreOffice converting the
# same RTF files to PDF in one run, and the book's peak memory beside that of a book of one
# text (the album 1999Ulbrek, whose one text is its note). Prints the median of RUNS runs of each
# and the ratios.
#   bench/book/run.sh [BUILD_DIR, default build] [RUNS, default 5]
# Needs soffice (libreoffice-writer-nogui): `scripts/deps.sh bench` installs it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-5}
cmake --build "$build" --target brumvel-data >/dev/null
tool=$(realpath "$build/bin/brumvel-data")
command -v soffice >/dev/null || { echo "soffice is missing: scripts/deps.sh bench" >&2; exit 1; }

work=$(mktemp -d /tmp/songbook-bench-book.XXXXXX)
trap 'rm -rf "$work"' EXIT
mapfile -t paths < <("$tool" paths | cut -f5)
# Files of different albums share names; LibreOffice gets each under a name of its own, so its
# 156 PDFs do not overwrite each other.
mkdir "$work/in"
texts=()
for path in "${paths[@]}"; do
    name=$(echo "$path" | cut -d/ -f3- | tr / _)
    ln -s "$PWD/$path" "$work/in/$name"
    texts+=("$work/in/$name")
done

# Seconds and peak kilobytes of one run of a command, from GNU time.
measure() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1
    cat "$work/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

book_s=() book_kb=() one_kb=() office_s=()
# LibreOffice's profile is made once, before timing, as a user's would already exist.
profile="file://$work/profile"
soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$work/warm" \
    "${texts[0]}" >/dev/null 2>&1
for ((i = 0; i < runs; i++)); do
    read -r s kb < <(measure "$tool" book "$work/book.pdf")
    book_s+=("$s") book_kb+=("$kb")
    read -r _ kb < <(measure "$tool" book "$work/one.pdf" 1999Ulbrek)
    one_kb+=("$kb")
    rm -rf "$work/office"
    read -r s _ < <(measure soffice -env:UserInstallation="$profile" --headless \
        --convert-to pdf --outdir "$work/office" "${texts[@]}")
    office_s+=("$s")
done
converted=$(find "$work/office" -name '*.pdf' | wc -l)
pages=$(pdfinfo "$work/book.pdf" | awk '/^Pages:/ {print $2}')

bs=$(printf '%s\n' "${book_s[@]}" | median)
bk=$(printf '%s\n' "${book_kb[@]}" | median)
ok=$(printf '%s\n' "${one_kb[@]}" | median)
os=$(printf '%s\n' "${office_s[@]}" | median)
echo "texts: ${#texts[@]}, book pages: $pages, LibreOffice PDFs: $converted, runs: $runs, cores: $(nproc)"
echo "whole book:            $bs s, peak $((bk / 1024)) MB"
echo "book of one text:      peak $((ok / 1024)) MB"
echo "LibreOffice, 156 RTF:  $os s"
awk -v b="$bs" -v o="$os" -v bk="$bk" -v ok="$ok" 'BEGIN {
    printf "LibreOffice / book:   %.1f times the time\n", o / b
    printf "book / one text:      %.2f times the peak memory\n", bk / ok }'
