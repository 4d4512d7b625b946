"""Reading comfort on an X display with a window manager: the pane zoomed from the keyboard and
the wheel, the find window and the search over every song, driven with real keys and read back
through the accessibility tree."""

import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import atspi, extents, wait_for  # noqa: E402

# "Тексты", the first album, its eighth song; and the first song of the same album.
SONG = "data/text/1989brumvel/8.rtf"
SONG_KEYS = ["Right", "Right", "Down", "Right"] + ["Down"] * 7 + ["Return"]
OTHER_SONG = "data/text/1989brumvel/1.rtf"
OTHER_KEYS = ["Right", "Right", "Down", "Right", "Return"]
FIND = "Найти"
SEARCH = "Поиск по всем песням"

session = None


def setUpModule():
    global session
    session = desktop.start_module_session(desktop.X11Session(name="comfort"))


def tearDownModule():
    desktop.end_module_session()


def folded(text):
    return text.lower().replace("ё", "е")


def repeated_word(text):
    """A word of four letters or more that the text has at least twice, as find matches it."""
    words = re.findall(r"\w{4,}", folded(text))
    counts = collections.Counter(words)
    return next(w for w in words if counts[w] >= 2)


def longest_line(text):
    """Where the text's longest line starts."""
    lines = text.split("\n")
    longest = max(range(len(lines)), key=lambda i: len(lines[i]))
    return sum(len(line) + 1 for line in lines[:longest])


def background(image, box):
    """The colour most of a character box shows: its background, under the glyph's strokes."""
    x, y, w, h = box
    inner = image.crop((x + 1, y + 1, x + max(w - 1, 2), y + max(h - 1, 2))).convert("RGB")
    return collections.Counter(inner.getdata()).most_common(1)[0][0]


def overlap(a, b):
    """Whether two boxes (x, y, width, height) share any pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def occurrences(text, word):
    """Where word starts in text, as find matches it (any case, ё as е)."""
    return [m.start() for m in re.finditer(re.escape(word), folded(text))]


class Comfort(desktop.SongbookCase):
    def open_song(self, keys, path):
        self.menu_keys(*keys)
        expected = desktop.song_text(path)
        self.wait_pane_text(expected)
        self.wait_no_popup()
        self.app.wait_focused(desktop.PANE_NAME, "text")
        return expected

    def type_into(self, field, text):
        """Types text into a focused field with real keys. xdotool types letters the keyboard
        map lacks through a borrowed key, and now and then drops one when the same letter
        comes twice: what arrived is read back, and the typing done again if it is not the
        text."""
        for _ in range(3):
            session.key("ctrl+a", "BackSpace")
            session.xdotool("type", "--delay", "60", text)
            try:
                wait_for(lambda: desktop.text_of(field) == text, f"{text!r} in the field",
                         timeout=3)
                return
            except TimeoutError:
                continue
        self.fail(f"could not type {text!r}: the field has {desktop.text_of(field)!r}")

    def span(self, offset):
        """How wide the nine characters from offset are on screen (the accessible character
        boxes are placed by the zoomed layout; their own size comes from the unzoomed font)."""
        text = self.app.pane().queryText()
        first = text.getCharacterExtents(offset, atspi().DESKTOP_COORDS)
        last = text.getCharacterExtents(offset + 9, atspi().DESKTOP_COORDS)
        return last[0] - first[0]

    def selection(self):
        text = self.app.pane().queryText()
        return text.getSelection(0) if text.getNSelections() else None

    def test_zoom_by_keys_and_wheel_stays_across_songs(self):
        text = self.open_song(SONG_KEYS, SONG)
        body = longest_line(text)
        plain = self.span(body)
        self.assertGreater(plain, 0)
        before = session.screenshot()

        # Ctrl and "=" three times: 110, 125, 150 %.
        session.key("ctrl+equal", "ctrl+equal", "ctrl+equal")
        wait_for(lambda: abs(self.span(body) / plain - 1.5) < 0.12,
                 "the text at 150 %", timeout=5)
        self.assertNotEqual(session.screenshot().tobytes(), before.tobytes())
        # Ctrl and "-" one step down, then Ctrl and the wheel one step up again.
        session.key("ctrl+minus")
        wait_for(lambda: abs(self.span(body) / plain - 1.25) < 0.12,
                 "the text at 125 %", timeout=5)
        x, y, w, h = desktop.extents(self.app.pane())
        session.xdotool("mousemove", "--sync", x + w // 2, y + h // 2,
                        "keydown", "ctrl", "click", "4", "keyup", "ctrl")
        wait_for(lambda: abs(self.span(body) / plain - 1.5) < 0.12,
                 "the text at 150 % after the wheel", timeout=5)
        zoomed = session.screenshot()
        zoomed.save(session.path("zoom-150.png"))

        # Another song keeps the zoom: Ctrl and "0" takes it back to its own size.
        other = self.open_song(OTHER_KEYS, OTHER_SONG)
        mark = longest_line(other)
        at150 = self.span(mark)
        session.key("ctrl+0")
        wait_for(lambda: self.span(mark) < at150, "the text back at 100 %", timeout=5)
        self.assertAlmostEqual(at150 / self.span(mark), 1.5, delta=0.12)
        # The caption and the status bar have not changed.
        self.assertEqual(session.window_name(self.window), desktop.CAPTION)

    def char_box(self, offset):
        text = self.app.pane().queryText()
        return tuple(text.getCharacterExtents(offset, atspi().DESKTOP_COORDS))

    def test_find_window_marks_counts_wraps_and_says_not_found(self):
        text = self.open_song(SONG_KEYS, SONG)
        word = repeated_word(text)
        starts = occurrences(text, word)
        self.assertGreaterEqual(len(starts), 2)
        plain = background(session.screenshot(), self.char_box(starts[1]))

        session.key("ctrl+f")
        dialog = self.app.find(role="dialog", name=FIND, showing=True)
        field = self.app.wait_focused("Что искать", "text")
        # Tab: the options, then the direction that is checked, heard as checked.
        session.key("Tab", "Tab", "Tab")
        down = self.app.wait_focused("Вниз", "radio button")
        self.assertTrue(down.getState().contains(atspi().STATE_CHECKED))
        session.key("shift+Tab", "shift+Tab", "shift+Tab")
        self.app.wait_focused("Что искать", "text")
        self.type_into(field, word)
        session.key("Return")
        wait_for(lambda: self.selection() == (starts[0], starts[0] + len(word)),
                 "the first hit selected")
        self.app.find(role="label", name=f"1 из {len(starts)}", root=dialog, showing=True)
        announced = f"1 из {len(starts)}: "
        wait_for(lambda: any(n.name.startswith(announced)
                             for n in self.app.find_all(role="notification")),
                 f"{announced!r} announced")
        # Every other hit tinted alike, the current one otherwise, the rest of the text not.
        shot = session.screenshot()
        shot.save(session.path("find-marks.png"))
        current = background(shot, self.char_box(starts[0]))
        tints = {background(shot, self.char_box(at)) for at in starts[1:]
                 if self.char_box(at)[1] < shot.height}
        self.assertEqual(len(tints), 1, tints)
        self.assertNotIn(plain, tints | {current})
        self.assertNotIn(current, tints)

        # F3 in the window goes on; past the last hit, on from the start, and it says so.
        for number, start in enumerate(starts[1:] + starts[:1], 2):
            session.key("F3")
            wait_for(lambda: self.selection() == (start, start + len(word)),
                     f"the hit at {start} selected")
            number = (number - 1) % len(starts) + 1
            self.app.find(role="label", name=f"{number} из {len(starts)}", root=dialog)
            # Never over the hit it found.
            frame = extents(dialog)
            self.assertFalse(overlap(frame, self.char_box(start)),
                             f"the window {frame} covers the hit at {start}")
        wrapped = self.app.find(role="label", name="Поиск продолжен с начала текста.",
                                root=dialog, showing=True)
        self.assertIsNotNone(wrapped)
        # Shift+F3 goes back, from the first to the last.
        session.key("shift+F3")
        wait_for(lambda: self.selection() == (starts[-1], starts[-1] + len(word)),
                 "the last hit selected")

        # Put over the first hit, the window moves off it when that is found.
        window = session.windows_of(self.app.process.pid, FIND)[0]
        x, y, _, _ = self.char_box(starts[0])
        session.xdotool("windowmove", "--sync", window, max(x - 40, 0), max(y - 40, 0))
        wait_for(lambda: overlap(extents(dialog), self.char_box(starts[0])),
                 "the window over the first hit")
        session.key("F3")
        wait_for(lambda: self.selection() == (starts[0], starts[0] + len(word)),
                 "the first hit selected again")
        wait_for(lambda: not overlap(extents(dialog), self.char_box(starts[0])),
                 "the window to move off the hit")
        session.screenshot().save(session.path("find.png"))

        # A word the song does not have: said in the window, no box, nothing selected.
        self.type_into(field, "щщщщ")
        session.key("Return")
        self.app.find(role="label", name='Текст "щщщщ" не найден.', root=dialog, showing=True)
        self.assertEqual(self.app.find_all(role="alert", showing=True), [])
        wait_for(lambda: self.selection() is None, "no selection after nothing was found")
        session.key("Escape")
        wait_for(lambda: not self.app.find_now(role="dialog", name=FIND, showing=True),
                 "the find window to close")
        # Closed, the marks are gone; F3 says over the pane that nothing is found.
        wait_for(lambda: background(session.screenshot(), self.char_box(starts[1])) == plain,
                 "the marks to go with the window")
        session.key("F3")
        self.app.find(role="label", name='Текст "щщщщ" не найден.', root=self.app.frame(),
                      showing=True)

    def test_search_lists_hits_and_opens_one(self):
        text = desktop.song_text(SONG)
        word = repeated_word(text)
        session.key("ctrl+shift+f")
        dialog = self.app.find(role="dialog", name=SEARCH, showing=True)
        field = self.app.wait_focused("Что искать во всех песнях", "text")
        self.type_into(field, word)
        hits = self.app.find(role="list", name="Найденные строки", root=dialog)
        wait_for(lambda: hits.childCount > 0, "hits in the list")
        # Down: into the list; the hit the focus lands on is read whole.
        session.key("Down")
        item = wait_for(
            lambda: next((n for n in self.app.focused() if n.getRoleName() == "list item"), None),
            "a hit to have the focus")
        self.assertIn(" → ", item.name)
        self.assertIn(word, folded(item.name))
        # Enter opens it through the menus' own load, the hit selected.
        session.key("Return")
        wait_for(lambda: self.pane_text() != "", "a song in the pane")
        selected = wait_for(self.selection, "the hit selected in the pane")
        shown = self.pane_text()
        self.assertEqual(folded(shown[selected[0]:selected[1]]), word)
        session.key("Escape")
        wait_for(lambda: not self.app.find_now(role="dialog", name=SEARCH, showing=True),
                 "the search window to close")
        # F3 repeats the word the search of every song searched, from where it is.
        hits = occurrences(shown, word)
        if len(hits) > 1:
            after = next((at for at in hits if at > selected[0]), hits[0])
            self.app.wait_focused(desktop.PANE_NAME, "text")
            session.key("F3")
            wait_for(lambda: self.selection() == (after, after + len(word)),
                     f"F3 to find {word!r} at {after}")


if __name__ == "__main__":
    desktop.main()
