"""The songbook on an X display with a window manager, driven with real keys and clicks and read
through the accessibility tree, as a person with or without a screen reader meets it."""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import ABOUT, ABOUT_CLIENT, CAPTION, PANE_NAME, RESTORED_FRAME, SONG, extents, text_of, wait_for  # noqa: E402,E501

STATUS = "Поситите наш сайт в Интернет: http:\\\\songbook.brumvel.example.org"
FIRST_SONG = "data/text/1989brumvel/1.rtf"
# The menus as the keyboard walks them: the captions of the "Аккорды" albums (the last one opens
# seven songs), and for each "Тексты" album the number of its entries (0: a plain item).
CHORD_ALBUMS = 12
CHORD_SONGS = 7
TEXT_ENTRIES = [15, 11, 13, 15, 15, 13, 14, 14, 11, 14, 20, 0, 0, 0, 1, 0]

session = None


def setUpModule():
    global session
    session = desktop.start_module_session(desktop.X11Session(name="x11"))


def tearDownModule():
    desktop.end_module_session()


class MainWindow(desktop.SongbookCase):
    def test_caption_taskbar_text_maximised_and_exact_restored_frame(self):
        self.assertEqual(session.window_name(self.window), CAPTION)
        self.assertEqual(self.app.frame().name, CAPTION)
        # A taskbar shows the application's title, not the caption, and finds the window's
        # desktop file by its class.
        for name in ("WM_ICON_NAME", "_NET_WM_ICON_NAME"):
            self.assertEqual(session.window_property(self.window, name), '"Songbook"', name)
        wm_class = session.window_property(self.window, "WM_CLASS")
        self.assertEqual(wm_class.split(", ")[-1].strip('"'),
                         desktop.desktop_entry()[1].get("StartupWMClass"), "WM_CLASS")
        state = session.window_state(self.window)
        self.assertIn("_NET_WM_STATE_MAXIMIZED_VERT", state)
        self.assertIn("_NET_WM_STATE_MAXIMIZED_HORZ", state)
        self.restore()
        # ... and it stays there.
        self.assertEqual(session.frame_geometry(self.window), RESTORED_FRAME)
        left, right, top, bottom = session.frame_extents(self.window)
        self.assertEqual(session.client_geometry(self.window),
                         (257 + left, 159 + top, 696 - left - right, 456 - top - bottom))

    def test_song_by_mouse_leaves_caption_and_status_alone(self):
        expected = desktop.song_text(SONG)
        self.assertEqual(self.pane_text(), "")
        self.assertEqual(self.app.status_text(), STATUS)
        session.click_on(self.menu_title("Тексты"))
        albums = self.wait_popup('"Брумвель" - 1989 ')
        session.click_on(albums.getChildAtIndex(0))
        songs = self.wait_popup('"Подвальный рассвет"')
        session.click_on(songs.getChildAtIndex(2))
        self.wait_pane_text(expected)
        desktop.check_song_words(self.pane_text(), "the pane")
        self.wait_no_popup()
        self.assertEqual(session.window_name(self.window), CAPTION)
        self.assertEqual(self.app.status_text(), STATUS)

    def test_every_menu_walked_leaves_caption_and_status_alone(self):
        session.key("alt")
        self.app.wait_focused("Файл", "menu item")
        keys = ["Down", "Down", "Right"]  # "Печать", "Выход" (over the line), on to "Аккорды"
        keys += ["Down"] * (CHORD_ALBUMS - 1) + ["Right"] + ["Down"] * (CHORD_SONGS - 1)
        keys += ["Right"]  # from inside the last chord album on to "Тексты"
        for i, entries in enumerate(TEXT_ENTRIES):
            if i:
                keys.append("Down")
            if entries:
                keys += ["Right"] + ["Down"] * (entries - 1) + ["Left"]
        keys += ["Right", "Down"]  # "?": "Справка...", "О программе..."
        statuses = set()
        for start in range(0, len(keys), 40):
            session.key(*keys[start:start + 40])
            statuses.add(self.app.status_text())
        self.app.wait_focused("О программе...", "menu item")
        statuses.add(self.app.status_text())
        self.assertEqual(statuses, {STATUS})
        self.assertEqual(session.window_name(self.window), CAPTION)
        session.key("Escape", "Escape")
        self.wait_no_popup()
        self.assertEqual(self.pane_text(), "")

    def test_keyboard_alone_reaches_the_song_and_copies_it(self):
        expected = desktop.song_text(SONG)
        title = extents(self.menu_title("Файл"))
        box = (title[0], title[1], title[0] + title[2], title[1] + title[3])
        before = session.screenshot(box)
        session.key("alt")
        self.app.wait_focused("Файл", "menu item")
        self.assertEqual(self.app.showing("popup menu"), [], "Alt opens no menu")
        # Drawn, not only focused: the title looks different, in a colour it did not have.
        after = wait_for(lambda: (lambda shot: shot if shot.tobytes() != before.tobytes()
                                  else None)(session.screenshot(box)),
                         "the focused menu title to be drawn highlighted", timeout=3)
        new_colours = set(after.getdata()) - set(before.getdata())
        self.assertGreater(sum(1 for p in after.getdata() if p in new_colours),
                           title[2] * title[3] // 2, "most of the title takes the highlight")
        before.save(session.path("title-before-alt.png"))
        after.save(session.path("title-after-alt.png"))

        session.key("Right", "Right", "Down")  # "Тексты", open, its first album
        self.app.wait_focused('"Брумвель" - 1989 ', "menu item")
        session.key("Right", "Down", "Down")  # the album's songs: the third
        self.app.wait_focused('"Серый кот"', "menu item")
        session.key("Return")
        self.wait_pane_text(expected)
        self.wait_no_popup()

        self.app.wait_focused(PANE_NAME, "text")
        session.key("ctrl+a", "ctrl+c")
        wait_for(lambda: desktop.normalise_text(session.clipboard()) == expected,
                 "the song's text on the clipboard")

    def test_f10_opens_the_first_menu(self):
        session.key("F10")
        menu = self.wait_popup("Печать")
        self.assertEqual(menu.getChildAtIndex(2).name, "Выход")
        self.app.wait_focused("Печать", "menu item")
        session.key("Escape")

    def test_context_menu_is_russian(self):
        # A popup is no window's child in the accessibility tree: the menu is seen opening on
        # the screen, and read as a screen reader meets it, through the item that takes the focus.
        pyatspi = desktop.atspi()
        focused = []

        def on_focus(event):
            if event.detail1:
                focused.append(event.source)

        pid = self.app.process.pid
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        try:
            # A song, so that an item of the menu is enabled and can take the focus.
            self.app.find(role="menu item", name='"Серый кот"').queryAction().doAction(0)
            self.wait_pane_text(desktop.song_text(SONG))
            windows = session.windows_of(pid)
            session.click_on(self.app.pane(), button=3)
            wait_for(lambda: set(session.windows_of(pid)) - set(windows),
                     "the pane's context menu to open")
            session.key("Down")
            item = wait_for(lambda: next((n for n in focused if n.getRoleName() == "menu item"),
                                         None), "an item of the context menu to take the focus")
        finally:
            pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
        menu = item.parent
        self.assertEqual(menu.getRoleName(), "popup menu")
        names = [menu.getChildAtIndex(i).name for i in range(menu.childCount)]
        names = [n.split("\t")[0] for n in names if n]
        self.assertGreaterEqual(len(names), 2, f"copy and select all at least: {names}")
        for name in names:
            self.assertRegex(name, "[А-Яа-яЁё]", f"{name!r} is not Russian")
            self.assertNotRegex(name, "[A-Za-z]", f"{name!r} has Latin letters")
        session.key("Escape")
        wait_for(lambda: set(session.windows_of(pid)) == set(windows), "the context menu to close")

    def test_placeholders_open_nothing_and_report_nothing(self):
        choices = [["Left", "Down", "Return"]]  # "?" → "Справка..."
        for i in range(CHORD_ALBUMS - 1):  # every plain "Аккорды" album
            choices.append(["Right", "Down"] + ["Down"] * i + ["Return"])
        for i in range(CHORD_SONGS):  # every song of the last chord album
            choices.append(["Right", "Down"] + ["Down"] * (CHORD_ALBUMS - 1) + ["Right"]
                           + ["Down"] * i + ["Return"])
        empty_album = TEXT_ENTRIES.index(0)
        choices.append(["Right", "Right", "Down"] + ["Down"] * empty_album + ["Return"])
        for keys in choices:
            session.key("alt")
            self.app.wait_focused("Файл", "menu item")
            session.key(*keys)
            self.wait_no_popup()
        # Then a song: had any of them opened a box, its modal loop would hold the song back.
        session.key("alt")
        self.app.wait_focused("Файл", "menu item")
        session.key("Right", "Right", "Down", "Right", "Return")
        self.wait_pane_text(desktop.song_text(FIRST_SONG))
        others = [n for n in self.app.walk() if n.getRoleName() in ("dialog", "alert")
                  and desktop.matches(n, showing=True)]
        self.assertEqual(others, [])
        self.assertEqual(session.windows_of(self.app.process.pid), [self.window])

    def test_exit_ends_at_once_with_zero(self):
        session.key("alt")
        self.app.wait_focused("Файл", "menu item")
        session.key("Down", "Down", "Return")  # "Печать", over the line to "Выход"
        self.assertEqual(self.app.wait_exit(timeout=5), 0)


class MissingDataSet(desktop.SongbookCase):
    """Started from a folder without the data set."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="songbook-nodata-")
        self.cwd = self.scratch.name
        super().setUp()

    def tearDown(self):
        super().tearDown()
        self.scratch.cleanup()

    def test_song_reports_the_missing_file(self):
        session.key("alt")
        self.app.wait_focused("Файл", "menu item")
        session.key("Right", "Right", "Down", "Right", "Return")  # "Тексты", album 1, song 1
        box = self.app.find(role="alert", showing=True)
        self.assertEqual(box.name, "Songbook")
        self.assertEqual(session.window_name(self.app.window("Songbook")), "Songbook")
        labels = [n.name for n in self.app.walk(box) if n.getRoleName() == "label"]
        self.assertIn("Cannot open file data/text/1989brumvel/1.rtf.", labels)
        self.assertEqual([n.name for n in self.app.find_all(role="push button", root=box)],
                         ["OK"])
        session.key("Return")
        wait_for(lambda: not self.app.find_now(role="alert", showing=True), "the box to close")
        self.assertTrue(self.app.running())
        self.assertEqual(self.pane_text(), "")
        # It still works: the next command is taken, and reported again.
        session.key("alt")
        self.app.wait_focused("Файл", "menu item")
        session.key("Right", "Right", "Down", "Right", "Return")
        self.app.find(role="alert", showing=True)
        session.key("Return")
        wait_for(lambda: not self.app.find_now(role="alert", showing=True), "the box to close")


class AboutDialog(desktop.SongbookCase):
    def test_opens_modal_and_every_way_of_closing_it(self):
        dialog, window = self.open_about_by_keys()
        self.assertEqual(session.client_geometry(window)[2:], ABOUT_CLIENT)
        # First shown in the middle of the screen.
        x, y, w, h = session.frame_geometry(window)
        self.assertLessEqual(abs(x + w / 2 - session.width / 2), 1)
        self.assertLessEqual(abs(y + h / 2 - session.height / 2), 1)
        close = self.app.find(role="push button", name="Закрыть", root=dialog)
        self.app.wait_focused("Закрыть", "push button")

        # Meanwhile the main window takes no input: a click on its menu opens nothing. Tab is
        # taken after the click, so once it has moved the focus the click has been dealt with.
        session.click_on(self.menu_title("Файл"))
        session.key("Tab")
        self.app.wait_focused("Сайт программы", "push button")
        self.assertEqual(self.app.showing("popup menu"), [])
        session.key("shift+Tab")
        self.app.wait_focused("Закрыть", "push button")

        # By mouse.
        session.click_on(close)
        self.wait_about_closed()

        # Moved, then closed by Space; it comes back where it was left.
        dialog, window = self.open_about_by_keys()
        session.xdotool("windowmove", window, 40, 60)
        moved = wait_for(lambda: (lambda g: g if g[:2] != (x, y) else None)(
            session.frame_geometry(window)), "the dialog to move")
        self.app.wait_focused("Закрыть", "push button")
        session.key("space")
        self.wait_about_closed()
        dialog, window = self.open_about_by_keys()
        self.assertEqual(session.frame_geometry(window), moved)

        # By Enter on the focused button, the main one and the keypad's.
        self.app.wait_focused("Закрыть", "push button")
        session.key("Return")
        self.wait_about_closed()
        dialog, window = self.open_about_by_keys()
        session.key("Tab")  # Enter on "Сайт программы" does nothing
        self.app.wait_focused("Сайт программы", "push button")
        session.key("Return", "shift+Tab")
        self.app.wait_focused("Закрыть", "push button")
        self.assertTrue(self.app.find_now(role="dialog", name=ABOUT, showing=True))
        session.key("KP_Enter")
        self.wait_about_closed()
        self.assertTrue(self.app.running())


class ScreenReaderTree(desktop.SongbookCase):
    """What a screen reader can learn: names and roles, the pane's text and caret."""

    NAMED_ROLES = {"frame", "dialog", "menu item", "push button", "text", "image", "alert"}

    def assert_named(self, root):
        unnamed = [desktop.describe(n) for n in self.app.walk(root)
                   if n.getRoleName() in self.NAMED_ROLES and not n.name]
        self.assertEqual(unnamed, [])

    def test_main_window(self):
        frame = self.app.frame()
        self.assert_named(frame)
        bar = self.app.find(role="menu bar", root=frame)
        titles = [bar.getChildAtIndex(i).name for i in range(bar.childCount)]
        self.assertEqual(titles, ["Файл", "Аккорды", "Тексты", "?"])
        for i in range(bar.childCount):
            self.assertEqual(bar.getChildAtIndex(i).description, "меню")
        texts = self.menu_title("Тексты")
        album = self.app.find(role="menu item", name='"Брумвель" - 1989 ', root=texts)
        song = self.app.find(role="menu item", name='"Серый кот"', root=album)
        chords = self.menu_title("Аккорды")  # the same caption, with nothing below it
        plain = self.app.find(role="menu item", name='"Брумвель" - 1989 ', root=chords)
        self.assertEqual(plain.description, "")
        self.assertEqual(album.description, "меню")
        self.assertEqual(song.description, "")
        pyatspi = desktop.atspi()

        # The status bar's text.
        self.assertEqual(self.app.status_text(), STATUS)

        # The pane: a named, read-only, multi-line text, its text and caret readable.
        pane = self.app.pane()
        states = pane.getState()
        self.assertTrue(states.contains(pyatspi.STATE_MULTI_LINE))
        self.assertTrue(states.contains(pyatspi.STATE_READ_ONLY))
        self.assertFalse(states.contains(pyatspi.STATE_EDITABLE))
        song.queryAction().doAction(0)
        expected = desktop.song_text(SONG)
        self.wait_pane_text(expected)
        self.app.wait_focused(PANE_NAME, "text")
        text = pane.queryText()
        self.assertEqual(text.caretOffset, 0)
        session.key("Down", "Down")
        second = len(expected.split("\n")[0]) + 1 + len(expected.split("\n")[1]) + 1
        wait_for(lambda: pane.queryText().caretOffset == second, "the caret on the third line")
        line = pane.queryText().getTextAtOffset(second, desktop.atspi().TEXT_BOUNDARY_LINE_START)
        self.assertEqual(line[0].rstrip("\n"), expected.split("\n")[2])

    def test_about_dialog(self):
        dialog, _ = self.open_about_by_keys()
        self.assert_named(dialog)
        buttons = [n.name for n in self.app.find_all(role="push button", root=dialog)]
        self.assertEqual(buttons, ["Закрыть", "Сайт программы", 'Офицальный сайт "Брумвель"'])
        labels = [n.name for n in self.app.find_all(role="label", root=dialog)]
        self.assertIn(CAPTION, labels)
        self.assertIn("Эта версия включает в себя:", labels)
        image = self.app.find(role="image", root=dialog)
        self.assertTrue(image.name)
        self.assertGreater(len(image.description), len(image.name))
        session.key("Return")
        self.wait_about_closed()


class Screenshots(desktop.SongbookCase):
    """The README's pictures, from the real display: E2E_SCREENSHOT_DIR names where they go."""

    def test_main_window_and_about_dialog(self):
        folder = os.environ.get("E2E_SCREENSHOT_DIR") or session.path("screenshots")
        os.makedirs(folder, exist_ok=True)
        self.restore()
        self.app.find(role="menu item", name='"Серый кот"').queryAction().doAction(0)
        self.wait_pane_text(desktop.song_text(SONG))
        self.app.wait_focused(PANE_NAME, "text")
        main = self.shoot(RESTORED_FRAME, os.path.join(folder, "screenshot-main.png"))

        dialog, window = self.open_about_by_keys()
        frame = wait_for(lambda: (lambda g: g if g[2] > ABOUT_CLIENT[0] else None)(
            session.frame_geometry(window)), "the dialog's frame")
        self.app.wait_focused("Закрыть", "push button")
        about = self.shoot(frame, os.path.join(folder, "screenshot-about.png"))
        session.key("Return")
        self.wait_about_closed()
        self.assertEqual(main.size, RESTORED_FRAME[2:])
        self.assertEqual(about.size, frame[2:])

    def shoot(self, frame, path):
        """Saves the frame's area once two pictures of it in a row agree: drawing is done."""
        x, y, w, h = frame
        box = (x, y, x + w, y + h)
        last = [session.screenshot(box)]

        def settled():
            shot = session.screenshot(box)
            same = shot.tobytes() == last[0].tobytes()
            last[0] = shot
            return shot if same else None

        shot = wait_for(settled, "the window to be drawn", timeout=5)
        self.assertGreater(len(set(shot.getdata())), 50, "a picture, not a blank area")
        shot.save(path)
        return shot


if __name__ == "__main__":
    desktop.main()
