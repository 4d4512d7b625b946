"""HiDPI: the songbook at twice the scale on a 3840 x 2160 screen keeps the form's geometry in
device-independent pixels, and reads as before."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import RESTORED_FRAME, SONG  # noqa: E402

SCALE = 2
# The window manager's borders are device pixels: an odd one cannot be split into whole
# device-independent pixels, so each edge may be off by one of those.
SLACK = SCALE


def setUpModule():
    desktop.start_module_session(desktop.X11Session(width=3840, height=2160, name="hidpi"))


def tearDownModule():
    desktop.end_module_session()


class HiDpi(desktop.SongbookCase):
    env = {"QT_SCALE_FACTOR": str(SCALE)}

    def test_geometry_and_text_at_twice_the_scale(self):
        # Opened maximised over the whole big screen.
        self.assertEqual(self.session.frame_geometry(self.window), (0, 0, 3840, 2160))
        scaled = tuple(SCALE * v for v in RESTORED_FRAME)
        self.restore(expected=scaled, slack=SLACK)

        texts = self.menu_title("Тексты")
        album = self.app.find(role="menu item", name='"Брумвель" - 1989 ', root=texts)
        self.app.find(role="menu item", name='"Серый кот"', root=album).queryAction().doAction(0)
        self.wait_pane_text(desktop.song_text(SONG))
        desktop.check_song_words(self.pane_text(), "the pane")


if __name__ == "__main__":
    desktop.main()
