"""The same songbook under Wayland: a headless Weston, Qt's Wayland platform. What the program
tells the compositor is read from the protocol itself (WAYLAND_DEBUG), what it shows through
AT-SPI, as there is no X server to ask. The app_id it gives its windows is where the application
id of the program and of its installed files must meet: the desktop file's name, the metainfo's
id and launchable, the icon's name."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import CAPTION, SONG, wait_for  # noqa: E402


session = None


def setUpModule():
    global session
    session = desktop.start_module_session(desktop.WaylandSession())


def tearDownModule():
    desktop.end_module_session()


class Wayland(unittest.TestCase):
    def test_app_id_caption_song_and_exit(self):
        app = session.start_songbook(env={"QT_QPA_PLATFORM": "wayland", "WAYLAND_DEBUG": "1"},
                                     name="wayland")
        try:
            frame = app.frame()
            self.assertEqual(frame.name, CAPTION)

            def requests():
                with open(app.log_path, encoding="utf-8", errors="replace") as log:
                    text = log.read()
                return (re.findall(r'xdg_toplevel@\d+\.set_app_id\("([^"]*)"\)', text),
                        # the debug output does not escape quotes: the title runs to the line's end
                        re.findall(r'xdg_toplevel@\d+\.set_title\("(.*)"\)$', text, re.M))

            app_ids, titles = wait_for(lambda: (lambda r: r if r[0] and r[1] else None)(
                requests()), "the window's app_id and title on the wire")
            # One id, wherever it is written.
            desktop_id, entry = desktop.desktop_entry()
            info = desktop.metainfo()
            self.assertEqual(set(app_ids), {desktop_id}, "app_id and the desktop file's name")
            self.assertEqual(info.findtext("id"), desktop_id, "the metainfo's id")
            self.assertEqual(info.findtext('launchable[@type="desktop-id"]'),
                             desktop_id + ".desktop", "the metainfo's launchable")
            self.assertEqual(entry.get("Icon"), desktop_id, "the desktop file's Icon=")
            self.assertIn(CAPTION, titles)

            texts = app.find(role="menu item", name="Тексты")
            album = app.find(role="menu item", name='"Брумвель" - 1989 ', root=texts)
            app.find(role="menu item", name='"Серый кот"', root=album).queryAction().doAction(0)
            expected = desktop.song_text(SONG)
            wait_for(lambda: desktop.text_of(app.pane()) == expected, "the pane to show the song")
            desktop.check_song_words(desktop.text_of(app.pane()), "the pane")

            app.find(role="menu item", name="Выход").queryAction().doAction(0)
            self.assertEqual(app.wait_exit(), 0)
        except BaseException:
            session.failed()
            raise


if __name__ == "__main__":
    desktop.main()
