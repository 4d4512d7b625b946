#!/usr/bin/env bash
# Times whole processes turning the same RTF books into plain text: brumvel-data text against
# unrtf, pandoc, AbiWord and LibreOffice's headless conversion. Installs what is missing, builds
# brumvel-data, generates 1 MB and 20 MB books, prints median seconds and each peer's ratio.
#   bench/peers/run.sh [RUNS]        (default 3 runs a tool and file)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
scripts/deps.sh run
peers=(unrtf pandoc abiword libreoffice-writer-nogui hyperfine python3)
missing=()
for p in "${peers[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target brumvel-data >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$work/home"
mkdir -p "$HOME" "$work/lo"
tool="$PWD/build/bin/brumvel-data"

printf '%-8s %-12s %10s %8s\n' file tool median_s ratio
for mb in 1 20; do
    book="$work/book$mb.rtf"
    python3 bench/peers/genbook.py "$mb" "$book"
    declare -A cmd=(
        [brumvel]="$tool text $book"
        [unrtf]="unrtf --text $book"
        [pandoc]="pandoc -f rtf -t plain $book"
        [abiword]="abiword --to=txt -o $work/abi.txt $book"
        [libreoffice]="soffice --headless --convert-to txt:Text --outdir $work/lo $book"
    )
    ours=""
    for name in brumvel unrtf pandoc abiword libreoffice; do
        hyperfine -N --runs "$runs" --warmup 1 --export-json "$work/$name.json" \
            --output=null "${cmd[$name]}" >/dev/null 2>&1 || { printf '%-8s %-12s %10s\n' "${mb}MB" "$name" failed; continue; }
        median=$(python3 -c "import json,sys; print('%.3f' % json.load(open(sys.argv[1]))['results'][0]['median'])" "$work/$name.json")
        [ -z "$ours" ] && ours=$median
        ratio=$(python3 -c "print('%.1fx' % ($median / $ours))")
        printf '%-8s %-12s %10s %8s\n' "${mb}MB" "$name" "$median" "$ratio"
    done
    unset cmd
done
