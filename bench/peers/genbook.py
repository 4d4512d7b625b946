#!/usr/bin/env python3
"""Writes an RTF book of about SIZE bytes made of the data set's songs, as a simple word
processor writes Cyrillic: a \\fcharset204 font, \\'hh escapes, a bold centred coloured title,
the refrain in italics written with \\uN escapes.

usage: genbook.py SIZE_IN_MB OUT.rtf"""
import glob, os, sys

here = os.path.dirname(os.path.abspath(__file__))
tools = os.path.join(here, "..", "..", "tools")
lyrics = os.path.join(tools, "lyrics")
sys.path.insert(0, tools)
from mkdata import escape_1251  # noqa: E402  the data set's own escaping
from mkdata import escape_unicode  # noqa: E402


def song_rtf(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    title, body = lines[0], lines[2:]
    parts = ["\\pard\\qc\\sb240\\sa120\\b\\f0\\fs32\\cf1 " + escape_1251(title) + "\\b0\\fs24\\cf0\\par\n"]
    refrain = False
    for line in body:
        if line == "[Припев]":
            refrain = True
            continue
        if not line:
            refrain = False
            parts.append("\\pard\\par\n")
            continue
        if refrain:
            parts.append("\\pard\\li360\\f1\\i " + escape_unicode(line, False) + "\\i0\\par\n")
        else:
            parts.append("\\pard\\f1 " + escape_1251(line) + "\\par\n")
    return "".join(parts)


def main():
    size = float(sys.argv[1]) * 1024 * 1024
    songs = [song_rtf(p) for p in sorted(glob.glob(os.path.join(lyrics, "*", "*.txt")))]
    header = ("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
              "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\froman\\fcharset204 Times New Roman;}}"
              "{\\colortbl;\\red128\\green0\\blue0;}\n")
    written = len(header)
    with open(sys.argv[2], "w", encoding="ascii") as out:
        out.write(header)
        i = 0
        while written < size:
            s = songs[i % len(songs)]
            out.write(s)
            written += len(s)
            i += 1
        out.write("}\n")


if __name__ == "__main__":
    main()
