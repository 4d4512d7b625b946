#!/usr/bin/env bash
# Start-up to the first paint of the songbook against a bare Qt window, and against a bare window
# with one line of text, on a private X server with a session bus of its own.
#   bench/startup/run.sh [RUNS] [BUILD_DIR, default build]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-30}
build=${2:-build}
cmake --build "$build" --target Songbook bench_startup bench_bare_window bench_bare_label \
    bench_firstpaint_hook >/dev/null
bin="$(cd "$build" && pwd)/bin"
hook="$(cd "$build" && pwd)/bench/startup/libbench_firstpaint_hook.so"
work=$(mktemp -d)
exec 3>"$work/display"
# -noreset: as on a desktop, where other clients stay; else the server resets (and recompiles
# its keymap) each time the last client leaves, and each start waits for that.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
mkdir -m 700 "$work/runtime"
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
unset WAYLAND_DISPLAY
cd "$work" # the songbook reads nothing at start-up; nothing of it lands in the tree
# A session bus, as every desktop has: without one each start would launch its own.
dbus-run-session -- sh -c "'$bin/bench_startup' '$bin/Songbook' '$bin/bench_bare_window' '$hook' $runs &&
    echo && '$bin/bench_startup' '$bin/Songbook' '$bin/bench_bare_label' '$hook' $runs"
