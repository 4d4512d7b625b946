"""Reading on from song to song and the reading view, on an X display of two monitors side by side
(a desk and a music stand or projector) with a window manager: real keys, what shows read
through the accessibility tree and the window system, and screenshots."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import ABOUT, CAPTION, PANE_NAME, atspi, text_of, wait_for  # noqa: E402

# "Тексты", the first album, its third song, "Серый кот"; the remix album's note, the last text.
GREY_CAT = ["Right", "Right", "Down", "Right", "Down", "Down", "Return"]
LAST_TEXT = ["Right", "Right"] + ["Down"] * 15 + ["Right", "Return"]
ALBUM = '"Брумвель" - 1989'
# Long enough for a queued command to have run, had a key been taken.
SETTLE = 1.0

session = None


def setUpModule():
    global session
    session = desktop.start_module_session(desktop.X11Session(name="reading", monitors=2))


def tearDownModule():
    desktop.end_module_session()


def path(album, number):
    return f"data/text/{album}/{number}.rtf"


def song(title):
    """A song of the first album, as it is announced and the reading view is titled."""
    return f'"{title}", альбом {ALBUM}'


class ReadingCase(desktop.SongbookCase):
    def main_pane(self):
        return self.app.find(role="text", name=PANE_NAME, root=self.app.frame())

    def open_by_menu(self, keys, file):
        self.menu_keys(*keys)
        text = self.wait_text(file)
        self.wait_no_popup()
        self.app.wait_focused(PANE_NAME, "text")
        return text

    def wait_text(self, file, pane=None):
        expected = desktop.song_text(file)
        node = pane or self.main_pane()
        wait_for(lambda: text_of(node) == expected, f"{file} in the pane")
        return expected

    def heard(self, message):
        """Waits for the notification a screen reader is to speak."""
        return self.app.find(role="notification", name=message)

    def ctrl(self, key):
        session.key(f"ctrl+{key}")


class SongToSong(ReadingCase):
    def test_keys_read_on_over_album_ends_and_stop_at_the_ends(self):
        self.open_by_menu(GREY_CAT, path("1989brumvel", 3))
        self.heard(song("Серый кот"))
        self.ctrl("Next")
        self.wait_text(path("1989brumvel", 4))
        self.heard(song("Брумвель"))
        pane = self.main_pane()
        self.assertEqual(pane.description, song("Брумвель"))
        self.assertEqual(pane.name, PANE_NAME)
        self.app.wait_focused(PANE_NAME, "text")
        session.screenshot().save(session.path("next-song.png"))
        for number in (3, 2, 1):
            self.ctrl("Prior")
            self.wait_text(path("1989brumvel", number))
        # The first text: nothing before it.
        self.ctrl("Prior")
        time.sleep(SETTLE)
        self.wait_text(path("1989brumvel", 1))
        self.assertEqual(self.main_pane().description, song("Подвальный рассвет"))

        # The last text, and back from it past the albums that open nothing.
        self.open_by_menu(LAST_TEXT, path("1999Ulbrek", 1))
        self.ctrl("Next")
        time.sleep(SETTLE)
        self.wait_text(path("1999Ulbrek", 1))
        self.ctrl("Prior")
        self.wait_text(path("1996ravix1", 20))
        self.heard('Об альбоме "Равикс. Избранное, часть 1" - 1996')
        self.assertEqual(session.window_name(self.window), CAPTION)
        self.assertEqual(self.app.status_text(),
                         "Поситите наш сайт в Интернет: http:\\\\songbook.brumvel.example.org")

    def test_nothing_while_the_about_dialog_is_open(self):
        self.open_by_menu(GREY_CAT, path("1989brumvel", 3))
        self.open_about_by_keys()
        self.ctrl("Next")
        time.sleep(SETTLE)
        self.assertEqual(len(self.app.find_all(role="dialog", name=ABOUT, showing=True)), 1)
        self.wait_text(path("1989brumvel", 3))
        self.app.wait_focused("Закрыть", "push button")
        session.key("Return")
        self.wait_about_closed()
        self.app.wait_focused(PANE_NAME, "text")
        self.ctrl("Next")
        self.wait_text(path("1989brumvel", 4))


class MissingFile(ReadingCase):
    """A data folder of the test's own, where the first album's second song is missing."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="songbook-reading-")
        folder = os.path.join(self.scratch.name, "data", "text", "1989brumvel")
        os.makedirs(folder)
        for number in (1, 3):
            shutil.copy(os.path.join(desktop.SOURCE_DIR, path("1989brumvel", number)), folder)
        type(self).cwd = self.scratch.name
        super().setUp()

    def tearDown(self):
        super().tearDown()
        self.scratch.cleanup()

    def test_a_missing_file_gives_the_box_and_keeps_the_text(self):
        self.menu_keys("Right", "Right", "Down", "Right", "Return")
        pane = self.main_pane()
        expected = desktop.song_text(path("1989brumvel", 1))
        wait_for(lambda: text_of(pane) == expected, "the first song in the pane")
        self.wait_no_popup()
        self.app.wait_focused(PANE_NAME, "text")
        for _ in range(2):  # again: the same box
            self.ctrl("Next")
            box = self.app.find(role="alert", showing=True)
            labels = [n.name for n in self.app.walk(box) if n.getRoleName() == "label"]
            self.assertIn("Cannot open file data/text/1989brumvel/2.rtf.", labels)
            session.key("Return")
            wait_for(lambda: not self.app.find_now(role="alert", showing=True),
                     "the box to close")
            self.assertEqual(text_of(pane), expected)
            self.assertEqual(pane.description, song("Подвальный рассвет"))


class ReadingView(ReadingCase):
    def view(self, title):
        frame = self.app.find(role="frame", name=title, showing=True)
        pane = self.app.find(role="text", name=PANE_NAME, root=frame)
        return frame, pane, self.app.window(title)

    def span(self, pane, offset, count=9):
        """How far apart on screen two characters of a line are (placed by the zoomed layout)."""
        text = pane.queryText()
        first = text.getCharacterExtents(offset, atspi().DESKTOP_COORDS)
        last = text.getCharacterExtents(offset + count, atspi().DESKTOP_COORDS)
        return last[0] - first[0], first[1] == last[1]

    def test_opens_full_screen_on_the_other_monitor_and_leaves_the_window_as_it_was(self):
        text = self.open_by_menu(GREY_CAT, path("1989brumvel", 3))
        main_pane = self.main_pane()
        frame_before = session.frame_geometry(self.window)
        state_before = session.window_state(self.window)
        self.assertEqual(session.monitor_of(*frame_before[:2]), 0)

        session.key("F11")
        frame, pane, window = self.view(song("Серый кот"))
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in session.window_state(window),
                 "the view to be full screen")
        wait_for(lambda: session.client_geometry(window) == (1024, 0, 1024, 768),
                 "the view to fill the second monitor")
        self.wait_text(path("1989brumvel", 3), pane)
        self.app.wait_focused(PANE_NAME, "text")
        self.assertEqual(pane.description, song("Серый кот"))
        session.screenshot().save(session.path("reading-view.png"))

        # Larger type than the main pane's, every line of the song on one line of the view,
        # and none past its right edge.
        lines = text.split("\n")
        longest = max(range(len(lines)), key=lambda i: len(lines[i]))
        start = sum(len(line) + 1 for line in lines[:longest])
        big, _ = self.span(pane, start)
        small, _ = self.span(main_pane, start)
        self.assertGreater(big, 2 * small, "the reading view's type is large")
        offset = 0
        for line in lines:
            if len(line) > 1:
                _, one_line = self.span(pane, offset, len(line) - 1)
                self.assertTrue(one_line, f"{line!r} is wrapped in the reading view")
            offset += len(line) + 1
        x, _, w, _ = pane.queryText().getCharacterExtents(start + len(lines[longest]) - 1,
                                                          atspi().DESKTOP_COORDS)
        self.assertLessEqual(x + w, 2048)
        # The main window has not moved.
        self.assertEqual(session.frame_geometry(self.window), frame_before)
        self.assertEqual(session.window_state(self.window), state_before)

        # The page keys turn a screen; the song keys read on, the main pane following.
        bar = self.app.find(role="scroll bar", root=frame,
                            predicate=lambda n: n.queryValue().maximumValue > 0)
        session.key("Next")
        wait_for(lambda: bar.queryValue().currentValue > 0, "the view to turn a page")
        turned = bar.queryValue().currentValue
        self.assertLessEqual(turned, 768)
        session.key("Prior")
        wait_for(lambda: bar.queryValue().currentValue == 0, "the view to turn back")
        # Space: it scrolls by itself, and Space again pauses it.
        session.key("space")
        wait_for(lambda: bar.queryValue().currentValue > 0, "the view to scroll by itself")
        session.key("space")

        def still():
            before = bar.queryValue().currentValue
            time.sleep(0.3)  # a few pixels at its pace, had it gone on
            return bar.queryValue().currentValue == before

        wait_for(still, "the scroll to pause")
        self.ctrl("Next")
        frame, pane, window = self.view(song("Брумвель"))
        self.wait_text(path("1989brumvel", 4), pane)
        self.wait_text(path("1989brumvel", 4), main_pane)
        self.heard(song("Брумвель"))
        # The zoom keys: smaller, and back to the size that fits.
        first = self.span(pane, 0, 3)[0]
        self.ctrl("minus")
        wait_for(lambda: self.span(pane, 0, 3)[0] < first, "the view's type smaller")
        self.ctrl("0")
        wait_for(lambda: abs(self.span(pane, 0, 3)[0] - first) <= 1, "the type fitted again")

        # Escape: gone, the main window as it was, its pane with the focus.
        session.key("Escape")
        wait_for(lambda: not self.app.find_now(role="frame", name=song("Брумвель"), showing=True),
                 "the view to close")
        self.app.wait_focused(PANE_NAME, "text")
        self.assertEqual(session.frame_geometry(self.window), frame_before)
        self.assertEqual(session.window_state(self.window), state_before)
        self.assertEqual(session.window_name(self.window), CAPTION)
        # F11 opens it again, and F11 closes it.
        session.key("F11")
        self.view(song("Брумвель"))
        session.key("F11")
        wait_for(lambda: not self.app.find_now(role="frame", name=song("Брумвель"), showing=True),
                 "the view to close on F11")
        self.app.wait_focused(PANE_NAME, "text")


if __name__ == "__main__":
    desktop.main()
