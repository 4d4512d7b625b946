#!/usr/bin/env bash
# metadata.sh BUILD_DIR SCRATCH
# The installed desktop file and AppStream metainfo pass their validators with no error and no
# warning, name each other, the icon and the screenshots; and broken copies of them fail, each
# for its own reason, so the validation itself can fail.
set -euo pipefail
build=$1 scratch=$2
source "$(dirname "$0")/launch.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
tree=$scratch/tree
cmake --install "$build" --prefix "$tree" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
desktop=$tree/share/applications/org.example.songbook.desktop
metainfo=$tree/share/metainfo/org.example.songbook.metainfo.xml
[ -f "$desktop" ] && [ -f "$metainfo" ] || fail "desktop file or metainfo not installed"

# Passes: no output from desktop-file-validate; no error or warning from appstreamcli, on the
# file and on the tree (which also finds the desktop file the metainfo launches).
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
for check in "validate --no-net --pedantic $metainfo" "validate-tree --no-net $tree"; do
    # shellcheck disable=SC2086
    out=$(appstreamcli $check 2>&1) || { echo "$out"; fail "appstreamcli ${check%% *} failed"; }
    if grep -qE '^ *[EW]: ' <<<"$out"; then echo "$out"; fail "appstreamcli ${check%% *} complains"; fi
done

# What the two say of each other and of the pictures.
python3 - "$metainfo" "$desktop" "$tree" <<'PY' || fail "metainfo and desktop file disagree"
import configparser, os, sys
import xml.etree.ElementTree as ET
metainfo, desktop, tree = sys.argv[1:]
lang = '{http://www.w3.org/XML/1998/namespace}lang'
root = ET.parse(metainfo).getroot()
entry = configparser.RawConfigParser(interpolation=None)
entry.optionxform = str
entry.read(desktop, encoding='utf-8')
entry = entry['Desktop Entry']
problems = []
def want(ok, what):
    if not ok:
        problems.append(what)
app_id = root.findtext('id')
want(os.path.basename(desktop) == app_id + '.desktop', 'the desktop file is named after the id')
want(root.findtext('launchable[@type="desktop-id"]') == app_id + '.desktop', 'launchable')
want(entry.get('Icon') == app_id, 'Icon= is the id')
for size in ('16x16', '24x24', '32x32', '48x48', '64x64', '128x128', '256x256'):
    want(os.path.isfile(f'{tree}/share/icons/hicolor/{size}/apps/{app_id}.png'), f'{size} icon')
want(os.path.isfile(f'{tree}/share/icons/hicolor/scalable/apps/{app_id}.svg'), 'scalable icon')
for tag in ('name', 'summary'):
    langs = {e.get(lang) for e in root.findall(tag)}
    want(langs == {None, 'ru'}, f'{tag} in English and Russian, not {langs}')
langs = {e.get(lang) for e in root.find('description').iter() if e.tag in ('p', 'li')}
want(langs == {None, 'ru'}, f'description in English and Russian, not {langs}')
shots = [i.text for i in root.iter('image')]
want([s.rsplit('/', 2)[-2:] for s in shots] == [['docs', 'screenshot-main.png'],
                                                ['docs', 'screenshot-about.png']],
     f'screenshots are docs/screenshot-main.png and docs/screenshot-about.png: {shots}')
want(root.find('screenshots/screenshot[@type="default"]/image').text == shots[0],
     'the main window is the default screenshot')
want(root.find('content_rating').get('type') == 'oars-1.1', 'OARS rating')
developers = root.findall('developer')
want(len(developers) == 1 and developers[0].get('id') and developers[0].findtext('name'),
     'one developer, with an id and a name')
want([e.text for e in root.findall('developer_name')] == [developers[0].findtext('name')],
     'the older developer_name names the same developer')
want(sorted(e.text for e in root.findall('supports/control')) == ['keyboard', 'pointing'],
     'works with the keyboard and with a pointer')
want([e.text for e in root.findall('languages/lang')] == ['ru'], 'the language is Russian')
urls = {e.get('type'): e.text for e in root.findall('url')}
want(sorted(urls) == ['bugtracker', 'homepage', 'vcs-browser'], f'links: {sorted(urls)}')
from urllib.parse import urlsplit
for kind, url in urls.items():
    parts = urlsplit(url)
    want(parts.scheme == 'https' and (parts.hostname or '').split('.')[-2:] in
         (['example', 'org'], ['example', 'com'], ['example', 'net']),
         f'{kind} {url} is on an example domain, over https')
want(len(root.findall('releases/release')) == 1, 'one release')
for p in problems:
    print('metainfo:', p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

# Each broken copy fails, and says why.
broken() { # SED_EXPRESSION TAG
    sed "$1" "$metainfo" >"$scratch/broken.metainfo.xml"
    cmp -s "$metainfo" "$scratch/broken.metainfo.xml" && fail "'$1' changes nothing"
    if out=$(appstreamcli validate --no-net "$scratch/broken.metainfo.xml" 2>&1); then
        fail "a metainfo broken by '$1' passes"
    fi
    grep -q "$2" <<<"$out" || { echo "$out"; fail "'$1' fails, but not for $2"; }
}
broken 's|</component>||' xml-markup-invalid
broken 's|<id>org.example.songbook</id>|<id>org.example.song book</id>|' cid-invalid-character
broken '/<summary/d' component-summary-missing
broken 's|<image>https://[^<]*/|<image>|' web-url-expected
broken 's|date="[0-9-]*"|date="2026-13-45"|' invalid-iso8601-date # a warning fails too
broken 's|<control>pointing</control>|<control>pointer</control>|' relation-control-value-invalid
broken 's|<url type="bugtracker">|<url type="bugs">|' url-invalid-type
sed 's/^Type=Application$/Type=Applicaton/' "$desktop" >"$scratch/broken.desktop"
cmp -s "$desktop" "$scratch/broken.desktop" && fail "the desktop file has no Type=Application"
if desktop-file-validate "$scratch/broken.desktop" >/dev/null 2>&1; then
    fail "a desktop file with a misspelt Type= passes"
fi
echo "desktop file and metainfo valid; 8 broken copies rejected"
