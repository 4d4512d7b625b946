#!/usr/bin/env bash
# Takes the README's pictures, docs/screenshot-main.png and docs/screenshot-about.png, on a real
# X display of their own (Xvfb with openbox), with the end-to-end test that also checks them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target Songbook brumvel-data
mkdir -p docs
E2E_SCREENSHOT_DIR="$PWD/docs" SONGBOOK="$PWD/build/bin/Songbook" \
    BRUMVEL_DATA="$PWD/build/bin/brumvel-data" BRUMVEL_SOURCE_DIR="$PWD" \
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 tests/e2e/test_x11.py Screenshots
