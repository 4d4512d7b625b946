#!/usr/bin/env bash
# install-tree.sh BUILD_DIR SCRATCH prefix|destdir
#   prefix:  cmake --install BUILD_DIR --prefix "SCRATCH/tree's copy"
#   destdir: DESTDIR=SCRATCH/stage cmake --install BUILD_DIR --prefix /usr
# Either way the tree holds everything, under that prefix alone, and works from there: its
# bin/Songbook, started from any folder, shows a song.
set -euo pipefail
build=$1 scratch=$2 mode=$3
source "$(dirname "$0")/launch.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
case $mode in
prefix) root="" prefix="$scratch/tree's copy" ;; # a path the launcher must quote
destdir) root=$scratch/stage prefix=/usr ;;
*) fail "unknown mode $mode" ;;
esac
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
touch "$scratch/stamp"
sleep 1 # -newer compares whole seconds on some file systems

DESTDIR=${root} cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }

# Everything installed lies below the tree: by the manifest (which leaves DESTDIR out) and by
# what was reported.
tree=$root$prefix
[ -d "$tree" ] || fail "nothing was installed into $tree"
while read -r file; do
    case $file in "$prefix"/*) ;; *) fail "installed outside $prefix: $file" ;; esac
done <"$build/install_manifest.txt"
sed -n 's/^-- \(Installing\|Up-to-date\): //p' "$scratch/install.log" | while read -r file; do
    case $file in "$tree"/*) ;; *) fail "installed outside $tree: $file" ;; esac
done
# Nor did anything of ours appear where the build was configured to install, or in the prefix
# itself when staging.
for dir in "$configured" ${root:+"$prefix"}; do
    [ -d "$dir" ] || continue
    new=$(find "$dir" \( -iname '*brumvel*' -o -iname '*songbook*' \) -newer "$scratch/stamp" \
          -print -quit 2>/dev/null || true)
    [ -z "$new" ] || fail "the install wrote $new outside $tree"
done

# The pieces a desktop needs, under the prefix.
for f in bin/Songbook bin/brumvel-data libexec/brumvel-songbook/Songbook; do
    [ -x "$tree/$f" ] || fail "$f is missing"
done
# bin/Songbook is the launcher; the program itself is out of PATH.
[ "$(head -c 2 "$tree/bin/Songbook")" = "#!" ] || fail "bin/Songbook is not the launcher script"
for size in 16 24 32 48 64 128 256; do
    f=share/icons/hicolor/${size}x$size/apps/org.example.songbook.png
    [ -f "$tree/$f" ] || fail "$f is missing"
done
[ -f "$tree/share/icons/hicolor/scalable/apps/org.example.songbook.svg" ] ||
    fail "the scalable icon is missing"
for f in share/man/man1/Songbook.1.gz share/man/man1/brumvel-data.1.gz \
         share/metainfo/org.example.songbook.metainfo.xml \
         share/doc/brumvel-songbook/copyright share/doc/brumvel-songbook/changelog.gz; do
    [ -f "$tree/$f" ] || fail "$f is missing"
done
desktop=$tree/share/applications/org.example.songbook.desktop
[ -f "$desktop" ] || fail "no desktop file"

# The whole data set came along, and reads as the maintainers check it.
source_dir=$(sed -n 's/^Brumvel_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
want=$(cd "$source_dir/data/text" && find . -type f | sort)
have=$(cd "$tree/share/brumvel-songbook/data/text" && find . -type f | sort)
[ "$want" = "$have" ] || fail "the installed texts differ from data/text"
QT_QPA_PLATFORM=offscreen "$tree/bin/brumvel-data" check "$tree/share/brumvel-songbook" \
    >/dev/null || fail "brumvel-data check fails on the installed data set"

check_song "$root" "$prefix" "$desktop"
echo "$mode install: $(wc -l <"$build/install_manifest.txt") files under $tree"
