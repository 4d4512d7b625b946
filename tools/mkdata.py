#!/usr/bin/env python3
"""Turn the UTF-8 song sources under tools/lyrics/ into the RTF files under data/text/.

    python3 tools/mkdata.py          regenerate every file that has a source
    python3 tools/mkdata.py --check  compare the committed files with what would be written
    python3 tools/mkdata.py --check --complete
                                     also fail when a catalogue entry has no source yet

A source is tools/lyrics/<folder>/<number>.txt. A song: the title on line 1, an empty line,
then stanzas separated by one empty line; a refrain is introduced by a line "[Припев]" directly
above its first line, and a stanza made of that line alone repeats the refrain. A note about an
album: "Об альбоме «<title>» (<year>)" on line 1, then paragraphs separated by one empty line;
a line starting with "- " is a list item, every other line of a paragraph a paragraph of its own
that needs the empty line before the next one.

The compilation's songs (albums with a repeats list in the catalogue) have no sources of their
own: their files are written from the originals' sources, each in its own file layout.

The files imitate two kinds of writer: most as a simple word processor saves them (code page
1251, \\'hh escapes, CRLF after \\par), some as an office suite does (\\uN escapes, a
stylesheet, a colour table, \\pard\\plain per paragraph, generator and info groups). Which file
gets which layout, and which extras (a centred title, a refrain in italics or colour, \\line or
\\par inside a stanza), follows from a checksum of its folder and number, so every run writes the
same bytes. A note's list items are laid out alike in both kinds of file: a dash, a tab and the
text on a hanging indent.
"""

import argparse
import re
import sys
import zlib
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CATALOGUE = ROOT / "catalogue" / "tsongcatalogue.cpp"
SOURCES = ROOT / "tools" / "lyrics"
OUTPUT = ROOT / "data" / "text"

REFRAIN = "[Припев]"
NOTE_PREFIX = "Об альбоме "
FORBIDDEN = set("&\\{}")


# ----------------------------------------------------------------------------------------------
# The catalogue, read from the C++ table so the two cannot drift apart.

@dataclass
class Entry:
    number: int
    kind: str              # "song" or "note"
    title: str             # a song's title; for a note the album's title
    remark: str | None = None
    origin: tuple[str, int] | None = None  # (folder, number) a compilation track repeats


@dataclass
class Album:
    title: str
    year: str
    folder: str | None
    entries: list[Entry] = field(default_factory=list)


def _tokens(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    for m in re.finditer(r'"((?:[^"\\]|\\.)*)"|(-?\d+)|([A-Za-z_]\w*)|([{},])|(\S)', text):
        if m.group(1) is not None:
            yield ("str", m.group(1))
        elif m.group(2) is not None:
            yield ("int", int(m.group(2)))
        elif m.group(3) is not None:
            yield ("id", m.group(3))
        elif m.group(4) is not None:
            yield (m.group(4), m.group(4))
        else:
            yield ("other", m.group(5))


def _parse_list(tokens, pos):
    """Parse a braced initializer starting at tokens[pos] == '{'; return (items, next pos)."""
    assert tokens[pos][0] == "{"
    pos += 1
    items = []
    while tokens[pos][0] != "}":
        kind, value = tokens[pos]
        if kind == "{":
            value, pos = _parse_list(tokens, pos)
        elif kind in ("str", "int", "id"):
            pos += 1
        else:
            raise ValueError(f"unexpected token {value!r} in the album table")
        items.append(value)
        if tokens[pos][0] == ",":
            pos += 1
    return items, pos + 1


def read_catalogue(path=CATALOGUE):
    text = path.read_text(encoding="utf-8")
    start = text.index("kAlbums[]")
    tokens = list(_tokens(text[start:]))
    pos = next(i for i, t in enumerate(tokens) if t[0] == "{")
    raw, _ = _parse_list(tokens, pos)
    albums = []
    for item in raw:
        title, year, _dash, folder, _blank, songs = item[:6]
        repeats = item[6] if len(item) > 6 else []
        has_note = item[7] != "false" if len(item) > 7 else True
        albums.append(Album(title, year, None if folder == "nullptr" else folder))
        albums[-1].raw = (songs, repeats, has_note)
    for album in albums:
        songs, repeats, has_note = album.raw
        del album.raw
        number = 0
        for song in songs:
            number += 1
            album.entries.append(Entry(number, "song", song[0], song[1] if len(song) > 1 else None))
        for a, s in repeats:
            number += 1
            orig = albums[a - 1]
            orig_songs = orig_raw_titles(raw[a - 1])
            title, remark = orig_songs[s - 1]
            album.entries.append(Entry(number, "song", title, remark, (orig.folder, s)))
        if has_note and album.folder:
            number += 1
            album.entries.append(Entry(number, "note", album.title))
    return albums


def orig_raw_titles(item):
    return [(s[0], s[1] if len(s) > 1 else None) for s in item[5]]


# ----------------------------------------------------------------------------------------------
# The sources.

class SourceError(Exception):
    pass


@dataclass
class Song:
    title: str
    stanzas: list[tuple[bool, list[str]]]   # (is refrain, lines), repeats already expanded


@dataclass
class Note:
    caption: str
    paragraphs: list[list[str]]


def _split_blocks(lines, where):
    blocks, current = [], []
    for i, line in enumerate(lines):
        if line == "":
            if not current:
                raise SourceError(f"{where}: line {i + 3}: two empty lines in a row")
            blocks.append(current)
            current = []
        else:
            current.append(line)
    if current:
        blocks.append(current)
    return blocks


def read_source(path, entry, album):
    where = str(path.relative_to(ROOT))
    data = path.read_bytes()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise SourceError(f"{where}: not UTF-8 ({e})")
    if text.startswith("\ufeff"):
        raise SourceError(f"{where}: starts with a byte order mark")
    if "\r" in text or "\t" in text:
        raise SourceError(f"{where}: carriage return or tab in the text")
    if not text.endswith("\n") or text.endswith("\n\n"):
        raise SourceError(f"{where}: must end with exactly one newline")
    bad = FORBIDDEN.intersection(text)
    if bad:
        raise SourceError(f"{where}: characters {''.join(sorted(bad))!r} are not allowed")
    lines = text[:-1].split("\n")
    for i, line in enumerate(lines):
        if line != line.rstrip() or line != line.lstrip(" "):
            raise SourceError(f"{where}: line {i + 1}: leading or trailing blank")
    if len(lines) < 3 or lines[1] != "":
        raise SourceError(f"{where}: line 1 is the title, line 2 must be empty")
    head, blocks = lines[0], _split_blocks(lines[2:], where)
    if not blocks:
        raise SourceError(f"{where}: no text after the title")

    if entry.kind == "note":
        expected = f"{NOTE_PREFIX}«{album.title}» ({album.year})"
        if head != expected:
            raise SourceError(f"{where}: line 1 must be {expected!r}, not {head!r}")
        for block in blocks:
            for a, b in zip(block, block[1:]):
                # Two prose lines in a row would be written one line break apart, not as two
                # paragraphs with the empty one between them.
                if not a.startswith("- ") and not b.startswith("- "):
                    raise SourceError(f"{where}: an empty line must separate the paragraph "
                                      f"{b[:40]!r}... from the one before it")
        return Note(head, blocks)

    if head != entry.title:
        raise SourceError(f"{where}: title {head!r} differs from the catalogue's {entry.title!r}")
    refrain, stanzas = None, []
    for block in blocks:
        if REFRAIN in block[1:]:
            raise SourceError(f"{where}: {REFRAIN} must stand above the refrain's first line")
        if block[0] != REFRAIN:
            stanzas.append((False, block))
        elif len(block) > 1:
            if refrain is not None and block[1:] != refrain:
                raise SourceError(f"{where}: a second, different refrain")
            refrain = block[1:]
            stanzas.append((True, refrain))
        else:
            if refrain is None:
                raise SourceError(f"{where}: {REFRAIN} repeated before the refrain is written out")
            stanzas.append((True, refrain))
    if len(stanzas) < 3:
        raise SourceError(f"{where}: fewer than three stanzas")
    return Song(head, stanzas)


# ----------------------------------------------------------------------------------------------
# The RTF writers.

# A note's list item, in every layout: indented this far (twips), its dash hanging this far
# to the left of the text, which a tab reaches.
LIST_INDENT = 567
LIST_HANG = 283

AUTHORS = ["Вера Лыткина", "Глеб Сотников", "Нина Ершова", "Фан-клуб «Брумвель»"]
COLOURS = [(128, 0, 0), (0, 0, 128), (0, 96, 64)]


@dataclass
class Layout:
    office: bool        # office suite (\uN) rather than a simple word processor (\'hh)
    line_breaks: bool   # \line inside a stanza rather than \par
    centred: bool       # the title centred
    refrain: str        # "", "italic" or "colour"
    fallback_hex: bool  # office files: \'hh rather than ? after \uN
    colour: int
    author: str


def layout_for(folder, number):
    h = zlib.crc32(f"{folder}/{number}".encode("ascii"))
    refrain = ""
    if (h >> 8) % 10 == 0:
        refrain = "italic"
    elif (h >> 8) % 10 == 1:
        refrain = "colour"
    return Layout(
        office=h % 4 == 0,
        line_breaks=(h >> 3) & 1 == 1,
        centred=(h >> 5) % 6 == 0,
        refrain=refrain,
        fallback_hex=(h >> 12) & 1 == 1,
        colour=(h >> 14) % len(COLOURS),
        author=AUTHORS[(h >> 17) % len(AUTHORS)],
    )


def escape_1251(text):
    out = []
    for ch in text:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ord(ch) < 128:
            out.append(ch)
        else:
            try:
                b = ch.encode("cp1251")
            except UnicodeEncodeError:
                out.append(f"\\u{_signed(ord(ch))}?")
                continue
            out.append(f"\\'{b[0]:02x}")
    return "".join(out)


def escape_unicode(text, hex_fallback):
    out = []
    for ch in text:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ord(ch) < 128:
            out.append(ch)
        else:
            fallback = "?"
            if hex_fallback:
                try:
                    fallback = f"\\'{ch.encode('cp1251')[0]:02x}"
                except UnicodeEncodeError:
                    pass
            out.append(f"\\u{_signed(ord(ch))}{fallback}")
    return "".join(out)


def _signed(code):
    if code > 0xFFFF:
        raise SourceError(f"character U+{code:X} is outside the basic plane")
    return code - 0x10000 if code > 32767 else code


def _stanzas_of(item):
    """The text as (kind, lines) blocks: kind is 'verse', 'refrain', 'prose' or 'list'."""
    if isinstance(item, Song):
        return [("refrain" if r else "verse", lines) for r, lines in item.stanzas]
    blocks = []
    for para in item.paragraphs:
        # A paragraph may mix lines and list items; keep each run together.
        run_kind, run = None, []
        for line in para:
            kind = "list" if line.startswith("- ") else "prose"
            if kind != run_kind and run:
                blocks.append((run_kind, run, False))
                run = []
            run_kind = kind
            run.append(line[2:] if kind == "list" else line)
        blocks.append((run_kind, run, True))
    return blocks


def _note_blocks(note):
    """A note's paragraphs as lists of (kind, lines, ends the paragraph)."""
    return _stanzas_of(note)


def write_simple(item, remark, lay):
    enc = escape_1251
    nl = "\r\n"
    colour = lay.refrain == "colour" and isinstance(item, Song)
    out = ["{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
           "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}" + nl]
    if colour:
        r, g, b = COLOURS[lay.colour]
        out.append(f"{{\\colortbl ;\\red{r}\\green{g}\\blue{b};}}" + nl)
    out.append("\\viewkind4\\uc1\\pard")
    if lay.centred:
        out.append("\\qc")
    title = item.title if isinstance(item, Song) else item.caption
    out.append(f"\\b\\f0\\fs32 {enc(title)}\\b0\\fs24\\par" + nl)
    if lay.centred:
        out.append("\\pard ")
    if remark:
        out.append(f"\\fs18 ({enc(remark)})\\fs24\\par" + nl)
    out.append("\\par" + nl)

    def lines_out(lines, sep):
        return sep.join(enc(line) for line in lines)

    if isinstance(item, Song):
        for i, (kind, lines) in enumerate(_stanzas_of(item)):
            if i:
                out.append("\\par" + nl)
            sep = "\\line " if lay.line_breaks else "\\par" + nl
            body = lines_out(lines, sep)
            if kind == "refrain" and lay.refrain == "italic":
                body = "\\i " + body + "\\i0"
            elif kind == "refrain" and colour:
                body = "\\cf1 " + body + "\\cf0"
            out.append(body + "\\par" + nl)
    else:
        blocks = _note_blocks(item)
        for i, (kind, lines, _ends) in enumerate(blocks):
            if i and blocks[i - 1][2]:
                out.append("\\par" + nl)  # the empty paragraph between two paragraphs
            if kind == "list":
                # The same hanging indent as the office suite's list style: the dash, a tab,
                # and the item's text on the left indent, wrapped lines aligned with it.
                out.append(f"\\pard\\li{LIST_INDENT}\\fi-{LIST_HANG} ")
                out.extend("\\'96\\tab " + enc(line) + "\\par" + nl for line in lines)
                if i + 1 < len(blocks):
                    out.append("\\pard ")
            else:
                sep = "\\line " if lay.line_breaks else "\\par" + nl
                out.append(lines_out(lines, sep) + "\\par" + nl)
    out.append("}" + nl)
    return "".join(out)


GENERATORS = ["Korall Office/4.1.2", "Korall Office/3.6.0", "Listok Writer 2.0"]


def write_office(item, remark, lay, folder, number):
    def enc(text):
        return escape_unicode(text, lay.fallback_hex)

    nl = "\n"
    song = isinstance(item, Song)
    title = item.title if song else item.caption
    gen = GENERATORS[(number + len(folder)) % len(GENERATORS)]
    out = ["{\\rtf1\\ansi\\deff0\\adeflang1025\\uc1" + nl,
           "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset204 Times New Roman;}"
           "{\\f1\\fswiss\\fprq2\\fcharset204 Arial;}"
           "{\\f2\\fnil\\fprq2\\fcharset0 Mincho Sans;}}" + nl]
    colours = "".join(f"\\red{r}\\green{g}\\blue{b};" for r, g, b in COLOURS)
    out.append("{\\colortbl;\\red0\\green0\\blue0;" + colours + "}" + nl)
    out.append(
        "{\\stylesheet{\\s0\\snext0\\widctlpar\\hyphpar0\\cf1\\kerning1\\dbch\\af2\\afs24"
        "\\alang1081\\loch\\f0\\fs24\\lang1049 Normal;}" + nl
        + "{\\s1\\sbasedon0\\snext2\\sb240\\sa120\\keepn\\b\\dbch\\af2\\afs32\\loch\\f1\\fs32"
        " Heading 1;}" + nl
        + "{\\s2\\sbasedon0\\snext2\\sl276\\slmult1\\sb0\\sa0 Text Body;}" + nl
        + f"{{\\s3\\sbasedon2\\snext3\\li{LIST_INDENT}\\fi-{LIST_HANG} List;}}" + nl
        + "}{\\*\\generator " + gen + ";}"
        + "{\\info{\\title " + enc(title) + "}{\\author " + enc(lay.author) + "}"
        + f"{{\\creatim\\yr2001\\mo{1 + number % 12}\\dy{1 + len(folder) % 28}"
        + f"\\hr{number % 24}\\min{(number * 7) % 60}}}}}" + nl)
    out.append("\\deftab709" + nl + "\\viewscale100" + nl
               + "\\paperh16838\\paperw11906\\margl1134\\margr1134\\margt1134\\margb1134"
               "\\sectd\\sbknone\\pgndec\\sftnnar\\saftnnrlc\\sectunlocked1\\pgwsxn11906"
               "\\pghsxn16838\\marglsxn1134\\margrsxn1134\\margtsxn1134\\margbsxn1134" + nl)

    body = "\\pard\\plain \\s2\\sl276\\slmult1\\sb0\\sa0\\loch\\f0\\fs24\\lang1049 "
    listpara = f"\\pard\\plain \\s3\\li{LIST_INDENT}\\fi-{LIST_HANG}\\loch\\f0\\fs24\\lang1049 "
    paras = []
    head = "\\pard\\plain \\s1\\sb240\\sa120\\keepn"
    if lay.centred:
        head += "\\qc"
    paras.append(head + "\\b\\loch\\f1\\fs32\\lang1049 {\\loch " + enc(title) + "}")
    if remark:
        paras.append(body + "{\\fs18\\loch (" + enc(remark) + ")}")

    def runs(lines, extra=""):
        return ("\\line " if lay.line_breaks else "").join(
            "{" + extra + "\\loch " + enc(line) + "}" for line in lines)

    blocks = _stanzas_of(item) if song else _note_blocks(item)
    for i, block in enumerate(blocks):
        kind, lines = block[0], block[1]
        if song or i == 0 or blocks[i - 1][2]:
            paras.append(body)  # the empty paragraph before a stanza or paragraph
        extra = ""
        if kind == "refrain" and lay.refrain == "italic":
            extra = "\\i"
        elif kind == "refrain" and lay.refrain == "colour":
            extra = f"\\cf{2 + lay.colour}"
        if kind == "list":
            for line in lines:
                paras.append(listpara + "{\\loch \\u8211\\'96\\tab " + enc(line) + "}")
        elif lay.line_breaks:
            paras.append(body + runs(lines, extra))
        else:
            paras.extend(body + runs([line], extra) for line in lines)
    out.append((nl + "\\par ").join(paras) + nl + "\\par }")
    return "".join(out)


def render(item, entry, folder):
    lay = layout_for(folder, entry.number)
    remark = entry.remark if entry.kind == "song" else None
    if lay.office:
        text = write_office(item, remark, lay, folder, entry.number)
    else:
        text = write_simple(item, remark, lay)
    data = text.encode("ascii")
    got = plain_text(text)
    want = expected_text(item, remark)
    if got != want:
        raise SourceError(f"the RTF written for it does not read back as its text "
                          f"({got!r} != {want!r})")
    return data


# ----------------------------------------------------------------------------------------------
# A small reader for what the writers produce, so every file is read back and compared with its
# source before it is written: a slip in an escape cannot reach data/text unnoticed.

SKIPPED = {"fonttbl", "colortbl", "stylesheet", "info", "listtable", "listoverridetable"}


def plain_text(rtf):
    """The text of an RTF file as paragraphs joined by newlines; \\line counts as a newline."""
    out, stack = [], []
    skip, uc, pending = False, 1, 0
    i, n = 0, len(rtf)
    while i < n:
        c = rtf[i]
        if c == "{":
            stack.append((skip, uc))
            i += 1
            if rtf.startswith("\\*", i):
                skip = True
        elif c == "}":
            skip, uc = stack.pop()
            i += 1
        elif c == "\\":
            m = re.compile(r"\\(?:([a-z]+)(-?\d+)? ?|'([0-9a-f]{2})|(.))").match(rtf, i)
            i = m.end()
            word, arg, hexa, sym = m.groups()
            if hexa is not None:
                if pending:
                    pending -= 1
                elif not skip:
                    out.append(bytes([int(hexa, 16)]).decode("cp1251"))
            elif sym is not None:
                if not skip:
                    out.append(sym if sym in "\\{}" else "")
            elif word in SKIPPED:
                skip = True
            elif word == "uc":
                uc = int(arg)
            elif word == "u":
                if not skip:
                    out.append(chr(int(arg) % 0x10000))
                pending = uc
            elif word in ("par", "line") and not skip:
                out.append("\n")
            elif word == "tab" and not skip:
                out.append("\t")
        elif c in "\r\n":
            i += 1
        else:
            if pending:
                pending -= 1
            elif not skip:
                out.append(c)
            i += 1
    return "".join(out)


def expected_text(item, remark):
    """What plain_text() must return for a file written from item."""
    lines = [item.title if isinstance(item, Song) else item.caption]
    if remark:
        lines.append(f"({remark})")
    lines.append("")
    if isinstance(item, Song):
        for i, (_r, stanza) in enumerate(item.stanzas):
            lines += ([""] if i else []) + stanza
    else:
        for i, para in enumerate(item.paragraphs):
            lines += ([""] if i else []) + ["\u2013\t" + l[2:] if l.startswith("- ") else l
                                            for l in para]
    return "\n".join(lines) + "\n"


# ----------------------------------------------------------------------------------------------

def build(albums, errors, warnings):
    """Return {relative output path: bytes} for every entry that has a source."""
    outputs = {}
    known_sources = set()
    by_folder = {a.folder: a for a in albums if a.folder}
    parsed = {}

    def parse(folder, number):
        key = (folder, number)
        if key not in parsed:
            album = by_folder[folder]
            entry = next(e for e in album.entries if e.number == number)
            path = SOURCES / folder / f"{number}.txt"
            if not path.exists():
                parsed[key] = None
            else:
                try:
                    parsed[key] = read_source(path, entry, album)
                except SourceError as e:
                    errors.append(str(e))
                    parsed[key] = None
        return parsed[key]

    missing = []
    for album in albums:
        if not album.folder:
            continue
        for entry in album.entries:
            if entry.origin:
                known_sources.add(f"{album.folder}/{entry.number}.txt#derived")
                item = parse(*entry.origin)
                src = f"{entry.origin[0]}/{entry.origin[1]}"
            else:
                known_sources.add(f"{album.folder}/{entry.number}.txt")
                item = parse(album.folder, entry.number)
                src = f"{album.folder}/{entry.number}"
            if item is None:
                if not (SOURCES / f"{src}.txt").exists():
                    missing.append(f"{album.folder}/{entry.number}")
                continue
            try:
                outputs[f"{album.folder}/{entry.number}.rtf"] = render(item, entry, album.folder)
            except SourceError as e:
                errors.append(f"tools/lyrics/{src}.txt: {e}")

    if SOURCES.exists():
        for path in sorted(SOURCES.rglob("*")):
            if path.is_dir():
                continue
            rel = path.relative_to(SOURCES).as_posix()
            if rel not in known_sources:
                if f"{rel}#derived" in known_sources:
                    errors.append(f"tools/lyrics/{rel}: this compilation track is written from "
                                  "the original song's source; remove the copy")
                else:
                    errors.append(f"tools/lyrics/{rel}: no such text entry in the catalogue")
    if missing:
        warnings.append(f"{len(missing)} catalogue entries have no source yet: "
                        + ", ".join(missing[:8]) + (" ..." if len(missing) > 8 else ""))
    return outputs, missing


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail if a committed file differs or has no source")
    parser.add_argument("--complete", action="store_true",
                        help="also fail if a catalogue entry has no source")
    args = parser.parse_args(argv)

    errors, warnings = [], []
    albums = read_catalogue()
    outputs, missing = build(albums, errors, warnings)

    existing = set()
    if OUTPUT.exists():
        existing = {p.relative_to(OUTPUT).as_posix() for p in OUTPUT.rglob("*") if p.is_file()}
    stray = sorted(existing - outputs.keys())
    for rel in stray:
        errors.append(f"data/text/{rel}: no source writes this file")

    changed = 0
    for rel, data in sorted(outputs.items()):
        path = OUTPUT / rel
        current = path.read_bytes() if path.exists() else None
        if current == data:
            continue
        if args.check:
            errors.append(f"data/text/{rel}: "
                          + ("missing" if current is None else "differs from its source"))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
            changed += 1

    if args.complete and missing:
        errors.append(f"{len(missing)} catalogue entries have no source")
    for w in warnings:
        print(f"mkdata: warning: {w}", file=sys.stderr)
    for e in errors:
        print(f"mkdata: error: {e}", file=sys.stderr)
    if not args.check:
        print(f"mkdata: {len(outputs)} files from sources, {changed} written")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
