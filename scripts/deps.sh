#!/usr/bin/env bash
# Installs the Debian packages the songbook needs, only those missing, quietly.
#   scripts/deps.sh run    what building and running the songbook needs
#   scripts/deps.sh test   that and everything the test suite, fuzzers and benchmarks need
#   scripts/deps.sh bench  that and the peers the benchmarks measure against (LibreOffice)
set -euo pipefail

run_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
          libjpeg62-turbo-dev libpng-dev libcups2-dev libxcb1-dev libqpdf-dev libqt6gui6
          qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core fonts-liberation2)
test_pkgs=(clang clang-format-14 libclang-rt-14-dev libbenchmark-dev cups cups-daemon cups-client cups-bsd cups-filters
           printer-driver-cups-pdf poppler-utils xvfb xauth python3 unrtf hyperfine
           qt6-svg-dev appstream desktop-file-utils lintian dpkg-dev man-db
           # the end-to-end tests: display servers, input, the accessibility tree, a screen reader
           openbox xdotool xclip x11-utils x11-xserver-utils dbus-daemon dbus-bin at-spi2-core python3-gi
           gir1.2-atspi-2.0 python3-pyatspi python3-pil orca speech-dispatcher
           speech-dispatcher-audio-plugins libao4 weston qt6-wayland
           # a dark desktop style
           adwaita-qt6)

# The book's benchmark converts the same texts with LibreOffice: large, so not for every test run.
bench_pkgs=(libreoffice-writer-nogui)

pkgs=("${run_pkgs[@]}")
case "${1:-run}" in
test) pkgs+=("${test_pkgs[@]}") ;;
bench) pkgs+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
esac

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
