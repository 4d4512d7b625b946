#!/usr/bin/env bash
# package.sh BUILD_DIR SCRATCH
# Builds the Debian package with CPack, twice, and finds the same bytes; checks what it says and
# holds, runs lintian on it, then unpacks it into a scratch root and starts the songbook from the
# unpacked desktop file.
#
# With BRUMVEL_TEST_INSTALL_DEB=1, as root, the package is also installed for real with apt-get,
# started from /usr, and purged again. Only a throwaway machine should ask for that: it changes
# the system, so a developer's machine never does it unasked.
set -euo pipefail
build=$1 scratch=$2
source "$(dirname "$0")/launch.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
# package DIR: the .deb cpack makes in DIR, as a packager makes it who sets no SOURCE_DATE_EPOCH.
package() {
    (cd "$build" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$1" >"$1.log" 2>&1) ||
        { cat "$1.log"; fail "cpack -G DEB failed"; }
    local debs=("$1"/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
    echo "${debs[0]}"
}
deb=$(package "$scratch/first")
field() { dpkg-deb -f "$deb" "$1"; }

# Reproducible: a second build, seconds later, is the same file, and its time stamps are those
# of the source's last commit (the release's date outside a checkout).
sleep 1 # time stamps are whole seconds
again=$(package "$scratch/second")
cmp "$deb" "$again" || fail "two builds of the same source give different packages"
source_dir=$(sed -n 's/^Brumvel_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$source_dir" ]; then
    epoch=$(git -C "$source_dir" log -1 --format=%ct)
else
    epoch=$(sed -n 's/^set(CPACK_BRUMVEL_RELEASE_EPOCH "\([0-9]*\)")$/\1/p' "$build/CPackConfig.cmake")
fi
stamps=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --numeric-owner --full-time |
         awk '{ print $4 " " $5 }' | sort -u)
[ "$stamps" = "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" ] ||
    fail "the package's files are stamped $stamps, not as the last commit, $(date -u -d "@$epoch")"

# The control fields: dependencies found by dpkg-shlibdeps, and a real description.
[ "$(field Package)" = brumvel-songbook ] || fail "package name $(field Package)"
depends=$(field Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libpng16-16 libcups2 libqpdf29 \
           libstdc++6 libc6; do
    # ">=" from a library's symbols file, ">>" from its shlibs file (libqpdf's).
    [[ ", $depends" == *", $lib (>"[=\>]" "* ]] || fail "Depends lacks $lib with a version: $depends"
done
[[ ", $depends," == *", qt6-qpa-plugins,"* ]] || fail "Depends lacks qt6-qpa-plugins"
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 8 ] || fail "the extended description is short"

# lintian: no error and no warning; what else it says goes to the log.
lintian --fail-on error,warning --info --display-experimental --pedantic "$deb" \
    >"$scratch/lintian.log" 2>&1 || { cat "$scratch/lintian.log"; fail "lintian complains"; }
grep -E '^[A-Z]: ' "$scratch/lintian.log" || echo "lintian: no tags"

# Unpacked: every file as its checksum says, binaries stripped, the notices in place.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$scratch/control"
(cd "$root" && md5sum --quiet -c "$scratch/control/md5sums") || fail "md5sums do not match"
files=$(cd "$root" && find . -type f | wc -l)
[ "$files" -eq "$(wc -l <"$scratch/control/md5sums")" ] || fail "md5sums does not list every file"
elves=("$root"/usr/bin/brumvel-data "$root"/usr/libexec/brumvel-songbook/Songbook)
for elf in "${elves[@]}"; do
    [ "$(head -c 4 "$elf" | tr -d '\177')" = ELF ] || fail "$elf is not a program"
    sections=$(readelf -SW "$elf")
    if grep -qE ' \.(symtab|debug_[a-z]+|comment) ' <<<"$sections"; then
        fail "$elf is not stripped"
    fi
done
doc=$root/usr/share/doc/brumvel-songbook
[ -f "$doc/copyright" ] || fail "no copyright file"
[ "$(zcat "$doc/changelog.gz" | head -1)" = "brumvel-songbook ($(field Version)) unstable; urgency=medium" ] ||
    fail "the changelog's first entry is not version $(field Version)"
for page in Songbook brumvel-data; do
    man -l "$root/usr/share/man/man1/$page.1.gz" >/dev/null 2>&1 || fail "no man page for $page"
done

check_song "$root" /usr "$root/usr/share/applications/org.example.songbook.desktop"

# apt would take it: every dependency can be met here.
apt-get -s -o Debug::NoLocking=1 install --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
    { cat "$scratch/apt.log"; fail "apt-get cannot install the package"; }

if [ "${BRUMVEL_TEST_INSTALL_DEB:-}" = 1 ]; then
    [ "$(id -u)" -eq 0 ] || fail "BRUMVEL_TEST_INSTALL_DEB=1 needs root"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
        { cat "$scratch/apt.log"; fail "apt-get install failed"; }
    status=0
    (check_song "" /usr /usr/share/applications/org.example.songbook.desktop) || status=$?
    apt-get purge -y -qq brumvel-songbook >>"$scratch/apt.log" 2>&1 || fail "apt-get purge failed"
    [ "$status" -eq 0 ] || fail "the installed package does not show a song"
    [ ! -e /usr/bin/Songbook ] || fail "purging left /usr/bin/Songbook"
    echo "installed with apt-get, started from /usr, purged"
fi
echo "$(basename "$deb"): $(wc -c <"$deb") bytes, $files files"
