"""HiDPI: the songbook at twice the scale on a 3840 x 2160 screen keeps the form's geometry in
device-independent pixels, reads as before, and draws the about picture from its rendering at
twice the size."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import wait_for  # noqa: E402
from desktop import RESTORED_FRAME, SONG  # noqa: E402

SCALE = 2
PICTURE = os.path.join(desktop.SOURCE_DIR or "", "resources", "about", "picture.jpg")
PICTURE_2X = os.path.join(desktop.SOURCE_DIR or "", "resources", "about", "picture@2x.jpg")
# Mean difference per channel (0-255) between the screen and a picture: the same decoder's
# output drawn unscaled differs by rounding at most, while the small picture scaled up differs
# by several levels whatever the filter (about 7 here).
SAME_PICTURE = 1.0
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


    def test_about_picture_is_the_double_size_rendering(self):
        from PIL import Image, ImageChops, ImageStat

        self.menu_keys("Left", "Down", "Down", "Return")  # "?" → "О программе..."
        dialog = self.app.find(role="dialog", name=desktop.ABOUT, showing=True)
        x, y, w, h = desktop.extents(self.app.find(role="image", root=dialog))
        # The accessible's place is in device-independent pixels, the screen's in device pixels.
        box = tuple(SCALE * v for v in (x, y, x + w, y + h))
        last = [None]

        def settled():
            shot = self.session.screenshot(box).convert("RGB")
            same = last[0] is not None and shot.tobytes() == last[0].tobytes()
            last[0] = shot
            return shot if same else None

        shot = wait_for(settled, "the about picture to be drawn", timeout=5)
        shot.save(self.session.path("about-picture-at-2x.png"))

        def difference(picture):
            area = (0, 0, min(shot.width, picture.width), min(shot.height, picture.height))
            diff = ImageChops.difference(shot.crop(area), picture.crop(area))
            return sum(ImageStat.Stat(diff).mean) / 3

        large = Image.open(PICTURE_2X).convert("RGB")
        small = Image.open(PICTURE).convert("RGB")
        self.assertEqual(large.size, tuple(SCALE * v for v in small.size))
        drawn = difference(large)
        scaled_up = min(difference(small.resize(large.size, way))
                        for way in (Image.NEAREST, Image.BILINEAR, Image.BICUBIC))
        self.assertLess(drawn, SAME_PICTURE,
                        f"the screen is not the double-size picture ({drawn:.2f} from it, "
                        f"{scaled_up:.2f} from the small one scaled up)")
        self.assertGreater(scaled_up, 3 * drawn + SAME_PICTURE,
                           "the small picture scaled up looks the same: the test tells nothing")
        self.session.key("Return")
        self.wait_about_closed()


if __name__ == "__main__":
    desktop.main()
