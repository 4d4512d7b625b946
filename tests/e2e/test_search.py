"""The search of every song on a real X display, under the styles a desktop may give it: Fusion,
and GNOME's Adwaita and Adwaita-Dark (adwaita-qt6). The rows are read off the screen: each is
drawn whole, and every text in a selected and an unselected row reads against what is behind
it, before and after the list has the focus (PageDown from the field takes it there)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import wait_for  # noqa: E402
from test_dark import contrast, luminance  # noqa: E402

SEARCH = "Поиск по всем песням"
WORD = "ночь"
# The least a text may have against its background.
MIN_CONTRAST = 4.5
# Antialiasing and rounding between the screen's 8 bits and the colours' aim.
CONTRAST_SLACK = 0.2
# A row is read in slices this wide. A slice whose ink is lower than this share of the row holds
# no letter, only dots (an ellipsis, a full stop) or a dash, whose few pixels antialiasing never
# fills: it is not measured.
SLICE = 24
MIN_INK_HEIGHT = 0.4
INK_CONTRAST = 1.5
# Left out at either end of a row: its frame, and what the style leaves unfilled.
EDGE = 4
# A text drawn whole spans at least this many pixels a character; one cut after its first
# letter, a dozen in all.
MIN_PIXELS_PER_CHARACTER = 3


def setUpModule():
    desktop.start_module_session(desktop.X11Session(name="search"))


def tearDownModule():
    desktop.end_module_session()


def most_common(image):
    return max(image.getcolors(maxcolors=1 << 20))[1]


def read_row(image):
    """The weakest text of a row's picture, as (contrast, where), and how far its ink spans."""
    # Inside the row's border and focus frame, and the few pixels the row's accessible box
    # has beyond what the style fills.
    image = image.crop((EDGE, 2, image.size[0] - EDGE, image.size[1] - 2))
    width, height = image.size
    band = image
    weakest = (float("inf"), None)
    left, right = None, None
    for x0 in range(0, width, SLICE):
        piece = band.crop((x0, 0, min(x0 + SLICE, width), band.size[1]))
        background = most_common(piece)
        ink = [(x, y, contrast(piece.getpixel((x, y)), background))
               for x in range(piece.size[0]) for y in range(piece.size[1])]
        ink = [(x, y, c) for x, y, c in ink if c >= INK_CONTRAST]
        if not ink:
            continue
        left = x0 + min(x for x, _, _ in ink) if left is None else left
        right = x0 + max(x for x, _, _ in ink)
        if len({y for _, y, _ in ink}) < MIN_INK_HEIGHT * piece.size[1]:
            continue
        strongest = max(c for _, _, c in ink)
        weakest = min(weakest, (strongest, f"x={x0} on {background}"))
    return weakest, (right - left + 1) if left is not None else 0


class SearchRows(desktop.SongbookCase):
    style = None

    def type_word(self, field):
        """Types with real keys; xdotool now and then drops a letter, so what arrived is read
        back and typed again if need be."""
        for _ in range(3):
            self.session.key("ctrl+a", "BackSpace")
            self.session.xdotool("type", "--delay", "60", WORD)
            try:
                wait_for(lambda: desktop.text_of(field) == WORD, f"{WORD!r} in the field",
                         timeout=3)
                return
            except TimeoutError:
                continue
        self.fail(f"could not type {WORD!r}: the field has {desktop.text_of(field)!r}")

    def row_pictures(self, hits, count=2):
        """The first rows of the list as the screen shows them, once the list stays the same."""
        x, y, w, h = desktop.extents(hits)
        last = [None]

        def settled():
            shot = self.session.screenshot((x, y, x + w, y + h))
            same = last[0] is not None and shot.tobytes() == last[0].tobytes()
            last[0] = shot
            return shot if same else None

        wait_for(settled, "the list to be drawn")
        pictures = []
        for i in range(count):
            rx, ry, rw, rh = desktop.extents(hits.getChildAtIndex(i))
            pictures.append((hits.getChildAtIndex(i).name,
                             self.session.screenshot((rx, ry, rx + rw, ry + rh))))
        return pictures

    def check_rows(self, hits, when):
        for i, (name, picture) in enumerate(self.row_pictures(hits)):
            which = f"{self.style}, {when}, row {i + 1} ({'selected' if i == 0 else 'not'})"
            picture.save(self.session.path(f"{self.style}-{when.replace(' ', '-')}-{i + 1}.png"))
            (weakest, where), span = read_row(picture)
            self.assertGreaterEqual(weakest, MIN_CONTRAST - CONTRAST_SLACK,
                                    f"{which}: text at {weakest:.2f}:1, {where}")
            self.assertGreaterEqual(span, min(MIN_PIXELS_PER_CHARACTER * len(name),
                                              picture.size[0] * 0.6),
                                    f"{which}: the text spans {span} px of {name!r}")

    def test_rows_read_whole_and_readable(self):
        self.session.key("ctrl+shift+f")
        dialog = self.app.find(role="dialog", name=SEARCH, showing=True)
        field = self.app.wait_focused("Что искать во всех песнях", "text")
        self.type_word(field)
        hits = self.app.find(role="list", name="Найденные строки", root=dialog)
        wait_for(lambda: hits.childCount > 2, "hits in the list")
        if self.style == "Adwaita-Dark":
            _, picture = self.row_pictures(hits)[1]
            self.assertLess(luminance(most_common(picture)), 0.1, "the dark style's list is dark")
        self.check_rows(hits, "typing")

        # PageDown takes the focus into the list, on the first hit.
        self.session.key("Page_Down")
        row = self.app.wait_focused(hits.getChildAtIndex(0).name, "list item")
        self.assertIn(WORD, row.name.lower())
        self.check_rows(hits, "in the list")


class Fusion(SearchRows):
    style = "Fusion"
    env = {"QT_STYLE_OVERRIDE": style}


class Adwaita(SearchRows):
    style = "Adwaita"
    env = {"QT_STYLE_OVERRIDE": style}


class AdwaitaDark(SearchRows):
    style = "Adwaita-Dark"
    env = {"QT_STYLE_OVERRIDE": style}


del SearchRows  # a base, not a test of its own

if __name__ == "__main__":
    desktop.main()
