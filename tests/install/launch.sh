# Sourced by the install tests: start an installed songbook from its desktop file, as a desktop
# would, and check the song it shows. Needs SONGBOOK_PROBE_DIR (the probe plugin's folder).

fail() { echo "FAIL: $*" >&2; exit 1; }

# The value of KEY in the [Desktop Entry] group of FILE.
desktop_value() {
    awk -F= -v key="$2" '
        /^\[/ { group = $0 }
        group == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# check_song ROOT PREFIX DESKTOP_FILE: ROOT is what the install's absolute paths are below (""
# for a real install), PREFIX the prefix it was installed for. Runs Exec= from a folder that is
# not the data set's, with the install's bin/ first on PATH and awkward arguments after it;
# chooses the first album's third song through the probe, and compares the pane with
# `brumvel-data text`, the program's arguments with those given, and the application's desktop
# file name with the desktop file's.
check_song() {
    local root=$1 prefix=$2 desktop=$3
    local exec bindir data out
    exec=$(desktop_value "$desktop" Exec)
    [ -n "$exec" ] || fail "$desktop has no Exec="
    read -r -a argv <<<"${exec//%[fFuUik]/}"
    bindir=$prefix/bin data=$prefix/share/brumvel-songbook
    [ -x "$root$bindir/${argv[0]}" ] || fail "Exec=$exec is not in $bindir"
    out=$(mktemp -d)
    # shellcheck disable=SC2064
    trap "rm -rf '$out'" RETURN

    local song want status=0
    song=$(cd "$root$data" && "$root$bindir/brumvel-data" paths |
           awk -F'\t' '$1 == 1 && $4 == "song" && ++n == 3 { print $5 }')
    [ -n "$song" ] || fail "brumvel-data paths lists no third song of the first album"
    want=$(cd "$root$data" && "$root$bindir/brumvel-data" text "$song") ||
        fail "brumvel-data text $song failed"

    # Typed in a terminal anywhere: the launcher finds the texts itself.
    local elsewhere=$out/elsewhere
    local extra=("two words" "*" '$(touch injected)' "")
    mkdir "$elsewhere"
    touch "$elsewhere/a-file-for-the-star"
    (cd "$elsewhere" &&
     PATH="$root$bindir:$PATH" QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$SONGBOOK_PROBE_DIR" \
     XDG_CONFIG_HOME="$out/config" \
     QT_QPA_GENERIC_PLUGINS="songbookprobe:album=1&song=3&out=$out/pane" \
     timeout 60 "${argv[@]}" "${extra[@]}") || status=$?
    [ ! -e "$out/pane.error" ] || fail "the songbook showed an error: $(cat "$out/pane.error")"
    [ "$status" -eq 0 ] || fail "the songbook exited with $status"
    [ -f "$out/pane" ] || fail "the probe wrote no pane text"
    [ "$(cat "$out/pane")" = "$want" ] ||
        { diff -u <(echo "$want") "$out/pane" >&2; fail "the pane does not show $song"; }

    # The arguments arrived one by one, as given: not split, expanded or run.
    local args
    mapfile -t args <"$out/pane.args"
    [ "${args[0]##*/}" = Songbook ] || fail "the program started is ${args[0]}"
    [ "${args[0]}" != "$root$bindir/Songbook" ] || fail "the launcher is not between"
    local i same=$(( ${#args[@]} == ${#extra[@]} + 1 ))
    for i in "${!extra[@]}"; do
        [ "${args[i + 1]-}" = "${extra[i]}" ] || same=0
    done
    [ "$same" = 1 ] || fail "the program got the arguments $(printf '[%s] ' "${args[@]:1}")"
    [ ! -e "$elsewhere/injected" ] && [ ! -e "$root$data/injected" ] ||
        fail "an argument was run as a command"
    local appid
    appid=$(cat "$out/pane.appid")
    [ "$appid.desktop" = "$(basename "$desktop")" ] ||
        fail "the application calls its desktop file $appid, not $(basename "$desktop" .desktop)"
    echo "started $exec from $elsewhere: the pane shows $song ($(wc -l <"$out/pane") lines)," \
         "caption $(cat "$out/pane.title"), desktop file $appid"
}
