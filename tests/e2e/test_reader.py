"""What a screen reader reads and does, on an X display: the pane's accessible text of a table and
of a text with a NUL is what `brumvel-data text` writes, character for character, and counted as
it is long; and while the about dialog is open, no menu item's action does anything, as no click
does, nor any button of the find window."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import ABOUT, PANE_NAME, atspi, wait_for  # noqa: E402

# The first album's first three songs, as the menu names them, and their files in a data folder
# of the test's own: a table, a plain text with a NUL, a plain song.
TABLE_SONG, NUL_SONG, PLAIN_SONG = '"Подвальный рассвет"', '"Трамвай до окраины"', '"Серый кот"'
FILES = {
    "1.rtf": b"{\\rtf1\\ansi before\\par\\trowd\\cellx2000\\cellx4000\\intbl one\\cell two\\cell"
             b"\\row\\trowd\\cellx2000\\cellx4000\\intbl three\\cell four\\cell\\row\\pard after}",
    "2.rtf": b"abc\0def line one\nsecond line\n",
    "3.rtf": b"{\\rtf1\\ansi a song of its own\\par}",
}
# Long enough for a queued command to have run, had the action been taken.
SETTLE = 1.0

session = None
data = None


def setUpModule():
    global session, data
    data = tempfile.mkdtemp(prefix="songbook-reader-")
    folder = os.path.join(data, "data", "text", "1989brumvel")
    os.makedirs(folder)
    for name, content in FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)
    session = desktop.start_module_session(desktop.X11Session(name="reader"))


def tearDownModule():
    desktop.end_module_session()
    shutil.rmtree(data, ignore_errors=True)


def tool_text(name):
    """What `brumvel-data text` writes for a file of the test's."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = desktop.run([desktop.BRUMVEL_DATA, "text", os.path.join("data", "text", "1989brumvel",
                                                                   name)], env, cwd=data)
    return out.decode("utf-8")


def as_tool_writes(text):
    """A text as the tool writes it: ending in a newline."""
    return text if text.endswith("\n") else text + "\n"


class Reader(desktop.SongbookCase):
    cwd = None  # set in setUp, once the module made the folder

    def setUp(self):
        type(self).cwd = data
        super().setUp()

    def song_item(self, name):
        return self.app.find(role="menu item", name=name)

    def choose(self, name):
        self.song_item(name).queryAction().doAction(0)

    def accessible_text(self):
        text = self.app.pane().queryText()
        return text.getText(0, -1), text.characterCount

    def test_table_and_nul_read_as_the_tool_writes_them(self):
        text = ""
        for song, name in ((TABLE_SONG, "1.rtf"), (NUL_SONG, "2.rtf")):
            with self.subTest(song=song):
                expected = tool_text(name)
                self.choose(song)
                wait_for(lambda: as_tool_writes(self.accessible_text()[0]) == expected,
                         f"the pane's accessible text of {name} to be the tool's")
                text, count = self.accessible_text()
                self.assertEqual(count, len(text))
                self.assertFalse(set(text) & {"\ufdd0", "\ufdd1", "\0"}, repr(text))
        # The NUL is there, as its symbol, and the text goes on after it.
        self.assertIn("abc\u2400def line one", text)

    def test_no_action_while_the_about_dialog_is_open(self):
        self.choose(PLAIN_SONG)
        shown = tool_text("3.rtf")
        wait_for(lambda: as_tool_writes(self.accessible_text()[0]) == shown,
                 "the plain song in the pane")
        # Found before the dialog opens: the items' interfaces stay the same objects.
        table = self.song_item(TABLE_SONG)
        leave = self.app.find(role="menu item", name="Выход")
        about = self.app.find(role="menu item", name="О программе...")
        dialog, _ = self.open_about_by_keys()
        for item in (table, about, leave):
            item.queryAction().doAction(0)
        time.sleep(SETTLE)
        self.assertTrue(self.app.running(), "Выход ended the program under the dialog")
        self.assertEqual(as_tool_writes(self.accessible_text()[0]), shown)
        self.assertEqual(len(self.app.find_all(role="dialog", name=ABOUT, showing=True)), 1)
        with open(self.app.log_path, "rb") as log:
            self.assertNotIn(b"Recursive call", log.read())
        self.session.key("Return")
        self.wait_about_closed()
        # Closed, the same action acts.
        table.queryAction().doAction(0)
        expected = tool_text("1.rtf")
        wait_for(lambda: as_tool_writes(self.accessible_text()[0]) == expected,
                 "the table song in the pane")
        self.app.wait_focused(PANE_NAME, "text")

    def test_no_button_acts_while_the_about_dialog_is_open(self):
        self.choose(PLAIN_SONG)
        self.app.wait_focused(PANE_NAME, "text")
        self.session.key("ctrl+f")
        find = self.app.find(role="dialog", name="Найти", showing=True)
        whole = self.app.find(role="check box", name="Только слово целиком", root=find)
        up = self.app.find(role="radio button", name="Вверх", root=find)
        cancel = self.app.find(role="push button", name="Отмена", root=find)
        checked = atspi().STATE_CHECKED
        self.assertFalse(whole.getState().contains(checked))
        self.assertFalse(up.getState().contains(checked))
        # Opened while the find window has the focus: through its menu item.
        self.app.find(role="menu item", name="О программе...").queryAction().doAction(0)
        self.app.find(role="dialog", name=ABOUT, showing=True)
        for button in (whole, up, cancel):
            button.queryAction().doAction(0)
        time.sleep(SETTLE)
        self.assertFalse(whole.getState().contains(checked), "toggled under the dialog")
        self.assertFalse(up.getState().contains(checked), "checked under the dialog")
        self.assertTrue(self.app.find_now(role="dialog", name="Найти", showing=True),
                        "Отмена closed the find window under the dialog")
        self.session.key("Return")
        self.wait_about_closed()
        # Closed, the same actions act.
        whole.queryAction().doAction(0)
        wait_for(lambda: whole.getState().contains(checked), "the check box checked")
        cancel.queryAction().doAction(0)
        wait_for(lambda: not self.app.find_now(role="dialog", name="Найти", showing=True),
                 "the find window closed by its button")


if __name__ == "__main__":
    desktop.main()
