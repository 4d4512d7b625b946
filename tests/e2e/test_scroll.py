"""Singing along on an X display with a window manager: the zoom said on the pane, the pane
scrolling by itself at a pace set by keys, and what is kept from one run to the next, driven with
real keys and read back through the accessibility tree and the screen."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import atspi, wait_for  # noqa: E402

# "Тексты", the first album, its eighth song.
SONG = "data/text/1989brumvel/8.rtf"
SONG_KEYS = ["Right", "Right", "Down", "Right"] + ["Down"] * 7 + ["Return"]
STATUS = "Поситите наш сайт в Интернет: http:\\\\songbook.brumvel.example.org"
PAUSED = "Прокрутка остановлена"
END = "Прокрутка: конец текста"
# About a second on the pane: gone well within this, also on a loaded machine.
INDICATOR_GONE = 5

session = None


def setUpModule():
    global session
    session = desktop.start_module_session(desktop.X11Session(name="scroll"))


def tearDownModule():
    desktop.end_module_session()


def speed(lines):
    word = "строк"
    if lines % 10 == 1 and lines % 100 != 11:
        word = "строка"
    elif 2 <= lines % 10 <= 4 and not 12 <= lines % 100 <= 14:
        word = "строки"
    return f"Прокрутка: {lines} {word} в минуту"


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


class Scroll(desktop.SongbookCase):
    def open_song(self):
        self.menu_keys(*SONG_KEYS)
        self.wait_pane_text(desktop.song_text(SONG))
        self.wait_no_popup()
        self.app.wait_focused(desktop.PANE_NAME, "text")

    def indicator(self, text):
        """The word on the pane, over its viewport, and the same word to a screen reader."""
        label = self.app.find(role="label", name=text, showing=True)
        self.assertTrue(inside(desktop.extents(label), desktop.extents(self.app.pane())),
                        f"{text!r} at {desktop.extents(label)}, the pane at "
                        f"{desktop.extents(self.app.pane())}")
        self.app.find(role="notification", name=text)
        return label

    def wait_indicator_gone(self):
        wait_for(lambda: not self.app.find_now(role="label", name=None, showing=True,
                                               predicate=lambda n: n.name.endswith(" %")
                                               or n.name.startswith("Прокрутка")),
                 "the word on the pane to go", INDICATOR_GONE)

    def bar(self):
        """The pane's vertical scroll bar, through its value."""
        pane = self.app.pane()
        bars = [n for n in self.app.walk(pane) if n.getRoleName() == "scroll bar"]
        vertical = [b for b in bars if desktop.extents(b)[3] > desktop.extents(b)[2]]
        self.assertTrue(vertical, "the pane has a vertical scroll bar")
        return vertical[0].queryValue()

    def assert_still(self, value, seconds=1.0):
        before = value.currentValue
        time.sleep(seconds)
        self.assertEqual(value.currentValue, before, "the pane stands still")

    def status_is_kept(self):
        self.assertEqual(self.app.status_text(), STATUS)

    def test_zoom_is_said_on_the_pane_and_from_the_find_and_search_windows(self):
        self.open_song()
        before = session.screenshot()
        session.key("ctrl+equal")
        label = self.indicator("110 %")
        shot = session.screenshot()
        shot.save(session.path("zoom-indicator.png"))
        # Drawn where it says it is: the picture there changed.
        x, y, w, h = desktop.extents(label)
        box = (x, y, x + w, y + h)
        self.assertNotEqual(shot.crop(box).tobytes(), before.crop(box).tobytes())
        self.status_is_kept()
        self.wait_indicator_gone()
        session.key("ctrl+minus", "ctrl+minus")
        self.indicator("90 %")

        # The find window has the keyboard: the zoom keys still zoom the pane, and say so there.
        session.key("ctrl+f")
        field = self.app.wait_focused("Что искать", "text")
        session.key("ctrl+equal")
        self.indicator("100 %")
        self.assertEqual(desktop.text_of(field), "")
        self.app.wait_focused("Что искать", "text")
        session.key("Escape")
        wait_for(lambda: not self.app.find_now(role="dialog", name="Найти", showing=True),
                 "the find window to close")

        # So does the search of every song.
        session.key("ctrl+shift+f")
        self.app.wait_focused("Что искать во всех песнях", "text")
        session.key("ctrl+equal")
        self.indicator("110 %")
        session.key("ctrl+0")
        self.indicator("100 %")
        self.app.wait_focused("Что искать во всех песнях", "text")
        self.status_is_kept()
        session.key("Escape")

    def test_space_scrolls_the_song_to_its_end(self):
        self.open_song()
        # Large enough that the song is taller than the window.
        session.key(*["ctrl+equal"] * 6)
        self.indicator("250 %")
        value = self.bar()
        wait_for(lambda: value.maximumValue > 300, "a song taller than the pane")
        self.assertEqual(value.currentValue, 0)

        session.key("space")
        self.indicator(speed(12))
        wait_for(lambda: value.currentValue >= 3, "the pane to scroll by itself")
        first = value.currentValue
        wait_for(lambda: value.currentValue >= first + 3, "the pane to go on scrolling")
        session.screenshot().save(session.path("scrolling.png"))
        # The pace: faster and slower, said on the pane.
        session.key("plus", "plus", "plus")
        self.indicator(speed(15))
        session.key("minus")
        self.indicator(speed(14))
        self.status_is_kept()

        # Space pauses it; Space again goes on.
        session.key("space")
        self.indicator(PAUSED)
        self.assert_still(value)
        session.key("space")
        self.indicator(speed(14))
        stood = value.currentValue
        wait_for(lambda: value.currentValue > stood, "the pane to scroll again")

        # The wheel is the user scrolling: it pauses.
        x, y, w, h = desktop.extents(self.app.pane())
        session.xdotool("mousemove", "--sync", x + w // 2, y + h // 2, "click", "5")
        self.indicator(PAUSED)
        self.assert_still(value)

        # From near the end at the fastest pace, it runs to the end and stops there.
        session.key(*["plus"] * 30)
        self.indicator(speed(60))
        # To the last line (the view shows it, not yet the margin below), and on to the end.
        session.key("ctrl+End")
        session.xdotool("click", "--repeat", "2", "5")
        wait_for(lambda: value.currentValue == value.maximumValue, "the end of the song")
        session.xdotool("click", "4")
        wait_for(lambda: value.currentValue < value.maximumValue, "a little above the end")
        session.key("space")
        self.indicator(END)
        self.assertEqual(value.currentValue, value.maximumValue)
        self.assertEqual(self.pane_text(), desktop.song_text(SONG))
        self.status_is_kept()

    def test_zoom_speed_and_find_options_are_kept_across_runs(self):
        session.key("ctrl+equal", "ctrl+equal")
        self.indicator("125 %")
        session.key("plus", "plus")
        self.indicator(speed(14))
        session.key("ctrl+f")
        whole = self.app.find(role="check box", name="Только слово целиком", showing=True)
        self.click_on(whole)
        wait_for(lambda: whole.getState().contains(atspi().STATE_CHECKED), "the box checked")
        # Written at each change: the next run finds them, however this one ends.
        self.app.kill()

        self.app = self.session.start_songbook(name=self.app.name)
        self.window = self.app.window()
        self.app.frame()
        session.key("ctrl+equal")
        self.indicator("150 %")
        session.key("plus")
        self.indicator(speed(15))
        session.key("ctrl+f")
        whole = self.app.find(role="check box", name="Только слово целиком", showing=True)
        self.assertTrue(whole.getState().contains(atspi().STATE_CHECKED))
        match_case = self.app.find(role="check box", name="Учитывать регистр", showing=True)
        self.assertFalse(match_case.getState().contains(atspi().STATE_CHECKED))

    def test_a_bad_settings_file_means_defaults_and_no_box(self):
        self.app.kill()
        for name, spoil in (("garbage", "file"), ("folder-for-file", "folder")):
            path = session.path("config", name, "brumvel", "songbook.ini")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if spoil == "file":
                with open(path, "wb") as f:
                    f.write(b"\x00\xff[[[pane\nzoom==\x80\x01\n[autoScroll\nspeed=\xfe\n")
            else:
                os.makedirs(path)
            self.app = self.session.start_songbook(name=name)
            self.window = self.app.window()
            self.app.frame()
            wait_for(lambda: "MAXIMIZED_HORZ" in session.window_state(self.window),
                     "the window to open maximised")
            self.assertEqual(self.app.find_all(role="alert", showing=True), [])
            self.assertEqual(self.app.find_all(role="dialog", showing=True), [])
            session.key("ctrl+equal")
            self.indicator("110 %")
            session.key("plus")
            self.indicator(speed(13))
            self.status_is_kept()
            self.assertTrue(self.app.running())
            self.app.kill()

    def click_on(self, node):
        session.click_on(node)


if __name__ == "__main__":
    desktop.main()
