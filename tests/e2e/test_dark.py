"""A dark desktop on a real X display: the songbook started under a dark Qt style shows a song
as light text on a dark pane, readable, while the same song under the default style stays dark
text on a light pane. Read from the screen, as a person sees it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import wait_for  # noqa: E402

SONG = "data/text/1989brumvel/3.rtf"
# The least a reader's text may have against its background.
MIN_CONTRAST = 4.5
# Antialiasing and rounding between the screen's 8 bits and the remap's aim.
CONTRAST_SLACK = 0.2


def luminance(rgb):
    def channel(c):
        c = c / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (channel(c) for c in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def background_and_inks(image):
    """The colour most of the picture has, and every other colour in it, the one that stands
    out most from the background first."""
    counts = image.getcolors(maxcolors=1 << 20)
    background = max(counts)[1]
    inks = sorted((c for _, c in counts if c != background),
                  key=lambda c: contrast(c, background), reverse=True)
    return background, inks


def setUpModule():
    desktop.start_module_session(desktop.X11Session(name="dark"))


def tearDownModule():
    desktop.end_module_session()


class Song(desktop.SongbookCase):
    def open_song_and_look(self):
        # F10, not Alt: the dark style leaves Alt to the desktop, as some styles do.
        self.session.key("F10")
        self.app.wait_focused("Печать", "menu item")
        self.session.key("Right", "Right", "Right", "Down", "Down", "Return")
        self.wait_pane_text(desktop.song_text(SONG))
        self.wait_no_popup()
        x, y, w, h = desktop.extents(self.app.pane())
        box = (x + 4, y + 4, x + w - 24, y + h - 24)  # inside the borders and scroll bars
        last = [None]

        def settled():
            shot = self.session.screenshot(box)
            same = last[0] is not None and shot.tobytes() == last[0].tobytes()
            last[0] = shot
            return shot if same else None

        shot = wait_for(settled, "the pane to be drawn")
        shot.save(self.session.path(f"{self.id().split('.')[-1]}.png"))
        return background_and_inks(shot)


class DarkDesktop(Song):
    env = {"QT_STYLE_OVERRIDE": "Adwaita-Dark"}

    def test_light_text_on_a_dark_pane(self):
        background, inks = self.open_song_and_look()
        self.assertLess(luminance(background), 0.1, f"the pane is dark: {background}")
        self.assertGreaterEqual(contrast(inks[0], background), MIN_CONTRAST - CONTRAST_SLACK,
                                f"text {inks[0]} reads on {background}")
        # Nothing is drawn darker than the pane: no text was left black on black.
        darker = [c for c in inks if luminance(c) < luminance(background)
                  and contrast(c, background) > 1.5]
        self.assertEqual(darker, [], "dark ink on the dark pane")


class LightDesktop(Song):
    def test_dark_text_on_a_light_pane(self):
        background, inks = self.open_song_and_look()
        self.assertGreater(luminance(background), 0.8, f"the pane is light: {background}")
        self.assertLess(luminance(inks[0]), luminance(background), f"the text is darker")
        self.assertGreaterEqual(contrast(inks[0], background), MIN_CONTRAST)


if __name__ == "__main__":
    desktop.main()
