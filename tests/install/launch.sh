# Sourced by the install tests: start an installed songbook from its desktop file, as a desktop
# would, and check the song it shows. Needs SONGBOOK_PROBE_DIR (the probe plugin's folder).

fail() { echo "FAIL: $*" >&2; exit 1; }

# The value of KEY in the [Desktop Entry] group of FILE.
desktop_value() {
    awk -F= -v key="$2" '
        /^\[/ { group = $0 }
        group == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# check_song ROOT DESKTOP_FILE: ROOT is what the install's absolute paths are below ("" for a
# real install). Runs Exec= in Path= with the install's bin/ first on PATH, chooses the first
# album's third song through the probe, and compares the pane with `brumvel-data text`.
check_song() {
    local root=$1 desktop=$2
    local exec path bindir out
    exec=$(desktop_value "$desktop" Exec)
    path=$(desktop_value "$desktop" Path)
    [ -n "$exec" ] || fail "$desktop has no Exec="
    [ -n "$path" ] || fail "$desktop has no Path="
    [ -d "$root$path" ] || fail "Path=$path is not a folder of the install"
    read -r -a argv <<<"${exec//%[fFuUik]/}"
    bindir=$(dirname "$(dirname "$path")")/bin # Path is PREFIX/share/NAME
    [ -x "$root$bindir/${argv[0]}" ] || fail "Exec=$exec is not in $bindir"
    out=$(mktemp -d)
    # shellcheck disable=SC2064
    trap "rm -rf '$out'" RETURN

    local song want status=0
    song=$(cd "$root$path" && "$root$bindir/brumvel-data" paths |
           awk -F'\t' '$1 == 1 && $4 == "song" && ++n == 3 { print $5 }')
    [ -n "$song" ] || fail "brumvel-data paths lists no third song of the first album"
    want=$(cd "$root$path" && "$root$bindir/brumvel-data" text "$song") ||
        fail "brumvel-data text $song failed"

    (cd "$root$path" &&
     PATH="$root$bindir:$PATH" QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$SONGBOOK_PROBE_DIR" \
     QT_QPA_GENERIC_PLUGINS="songbookprobe:album=1&song=3&out=$out/pane" \
     timeout 60 "${argv[@]}") || status=$?
    [ ! -e "$out/pane.error" ] || fail "the songbook showed an error: $(cat "$out/pane.error")"
    [ "$status" -eq 0 ] || fail "the songbook exited with $status"
    [ -f "$out/pane" ] || fail "the probe wrote no pane text"
    [ "$(cat "$out/pane")" = "$want" ] ||
        { diff -u <(echo "$want") "$out/pane" >&2; fail "the pane does not show $song"; }
    echo "started $exec in $path: the pane shows $song ($(wc -l <"$out/pane") lines)," \
         "caption $(cat "$out/pane.title")"
}
