#!/usr/bin/env bash
# The auto-scroll's frames over a whole song, on the offscreen platform and on a private X server
# (Xvfb), one after the other.
#   bench/scroll/run.sh [ZOOM, default 150] [SPEED...] (default 12 30 60)
set -euo pipefail
cd "$(dirname "$0")/../.."
zoom=${1:-150}
shift || true
cmake --build build --target bench_autoscroll >/dev/null
bin="$(pwd)/build/bin/bench_autoscroll"
song=data/text/1993vomik/4.rtf
echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$bin" "$song" "$zoom" "$@"

work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
mkdir -m 700 "$work/runtime"
echo
echo "== Xvfb"
DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
    "$bin" "$song" "$zoom" "$@"
