#!/usr/bin/env bash
# Builds the songbook and starts it from the repository root, where data/text/ lies.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build -G Ninja -DBRUMVEL_BENCH=OFF >/dev/null
cmake --build build --target Songbook
exec build/bin/Songbook
