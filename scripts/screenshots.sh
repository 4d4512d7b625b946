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

# The printed book's pictures: a contents page of the whole book, and a song's page ("Серый кот",
# the third text of the first album: page 5 of that album's book, after the title, the contents
# and two texts of a page each).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bin/brumvel-data book "$work/book.pdf"
build/bin/brumvel-data book "$work/album.pdf" 1989brumvel
pdftoppm -png -r 60 -f 2 -l 2 -singlefile "$work/book.pdf" docs/book-contents
pdftoppm -png -r 60 -f 5 -l 5 -singlefile "$work/album.pdf" docs/book-song
