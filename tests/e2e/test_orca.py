"""A real screen reader in front of the songbook: Orca, headless, speaking through
speech-dispatcher into an output module that needs no audio device. Real keys are pressed, and
what Orca's debug log says it spoke is checked."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import ABOUT, CAPTION, PANE_NAME, wait_for  # noqa: E402

SONG = "data/text/1989brumvel/3.rtf"
# A word the song has not, of letters that differ (xdotool may drop a letter typed twice).
FIND_NOT_FOUND = "жщюф"
SEARCH = "Поиск по всем песням"
# Words to search every song for: one with hits, one with none (no Russian word has "щъ").
FOUND = "ночь"
NOT_FOUND = "щъ"
# The song opened, and the one after it, as they are announced.
GREY_CAT = '"Серый кот", альбом "Брумвель" - 1989'
NEXT_SONG = '"Брумвель", альбом "Брумвель" - 1989'
STATUS = "Поситите наш сайт в Интернет: http:\\\\songbook.brumvel.example.org"
# Orca is slow to start, and a loaded machine slows it more.
ORCA_TIMEOUT = 30

session = None
orca = None


def heard(spoken, expected):
    """Whether `expected` (texts or regular expressions) was spoken in that order; several may
    come in one utterance."""
    patterns = [e if isinstance(e, re.Pattern) else re.compile(re.escape(e)) for e in expected]
    i = 0
    for utterance in spoken:
        at = 0
        while i < len(patterns):
            found = patterns[i].search(utterance, at)
            if not found:
                break
            at = found.end()
            i += 1
    return i == len(patterns)


class Speech:
    """Speech as it happens: what the synthesizer was handed, one utterance a line, written at
    once. Keys are paced on it. Orca writes its own log line by line (see run_orca.py), and
    writes what it speaks before it hands it on, so its log holds all that was heard."""

    def __init__(self, path):
        self.path = path
        self.mark = 0

    def utterances(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, encoding="utf-8", errors="replace") as f:
            return [line.strip() for line in f.read().split("\n") if line.strip()]

    def set_mark(self):
        self.mark = len(self.utterances())

    def since_mark(self):
        return self.utterances()[self.mark:]

    def wait(self, expected, what=None, timeout=desktop.STEP_TIMEOUT):
        try:
            return wait_for(
                lambda: (lambda spoken: spoken if heard(spoken, expected) else None)(
                    self.since_mark()),
                what or f"Orca to say {expected!r}", timeout)
        except TimeoutError as error:
            raise AssertionError(f"{error}; it said {self.since_mark()!r}") from None


SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(?: ?\{.*\})?\s*$")
HANDED = re.compile(r"SPEECH DISPATCHER: Speaking '<speak>(.*)</speak>'")


def orca_spoke(path):
    """What Orca's debug log says it spoke, in order: its own speech output, and what it handed
    to speech-dispatcher itself (Say All does)."""
    out = []
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            spoken = SPOKEN.search(line)
            if spoken:
                out.append(spoken.group(1).strip())
                continue
            handed = HANDED.search(line)
            if handed:
                out.append(re.sub(r"<[^>]*>", "", handed.group(1)).strip())
    return out


def setUpModule():
    global session, orca
    session = desktop.start_module_session(desktop.X11Session(name="orca"))
    try:
        orca = start_orca(session)
    except BaseException:
        session.failed()
        raise


def tearDownModule():
    desktop.end_module_session()


def start_orca(s):
    """speech-dispatcher with a private configuration whose default module is a generic one that
    writes what it is asked to say to a file, then Orca with a fresh profile and a debug log."""
    config = s.path("config", "speech-dispatcher")
    os.makedirs(os.path.join(config, "modules"), exist_ok=True)
    synthesized = s.path("logs", "synthesized.txt")
    with open(os.path.join(config, "speechd.conf"), "w") as f:
        f.write(f'LogDir "{s.path("logs")}"\n'
                'AddModule "silent" "sd_generic" "silent.conf"\n'
                'DefaultModule silent\n'
                'DefaultLanguage "en"\n'
                # libao's null driver (see ~/.libao): the module opens an output, hears nothing.
                'AudioOutputMethod "libao"\n')
    with open(os.path.join(config, "modules", "silent.conf"), "w") as f:
        f.write(f'GenericExecuteSynth "printf \'%s\\\\n\' \\\'$DATA\\\' >> {synthesized}"\n'
                'AddVoice "en" "MALE1" "default"\n'
                'GenericLanguage "en" "en" "utf-8"\n')
    with open(s.path("home", ".libao"), "w") as f:
        f.write("default_driver=null\n")
    s.spawn(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config],
            "speech-dispatcher.out")
    socket = s.path("run", "speech-dispatcher", "speechd.sock")
    wait_for(lambda: os.path.exists(socket), "speech-dispatcher's socket", ORCA_TIMEOUT)

    profile = s.path("orca-profile")
    os.makedirs(profile, exist_ok=True)
    speech = Speech(synthesized)
    speech.log = s.path("logs", "orca-debug.txt")
    launcher = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_orca.py")
    s.spawn([sys.executable, launcher, profile, speech.log], "orca.out")
    speech.wait(["Screen reader on"], "Orca to start", ORCA_TIMEOUT)
    return speech


def words(line, count=3):
    """A line as Orca may hand it on: its first words, whatever punctuation it makes of the
    rest."""
    found = re.findall(r"\w+", line)[:count]
    return re.compile(r"\W+".join(map(re.escape, found)))


def folded(text):
    return text.lower().replace("ё", "е")


def repeated_word(text):
    """A word of four letters or more that the text has at least twice, as find matches it, and
    where it starts each time."""
    found = re.findall(r"\w{4,}", folded(text))
    word = next(w for w in found if found.count(w) >= 2)
    return word, [m.start() for m in re.finditer(re.escape(word), folded(text))]


class ScreenReader(desktop.SongbookCase):
    def setUp(self):
        orca.set_mark()
        self.expected = []  # everything Orca must have spoken, in order
        super().setUp()

    def hear(self, expected, what=None, timeout=desktop.STEP_TIMEOUT):
        spoken = orca.wait(expected, what, timeout)
        self.expected += expected
        return spoken

    def press(self, *keys, then=(), what=None):
        orca.set_mark()
        session.key(*keys)
        return self.hear(list(then), what) if then else None

    def alt_to_menus(self):
        """Alt, to the menu bar: "Файл", a menu. While Orca is slow to answer for a key, Qt
        hands the key on late (it waits 100 ms for a screen reader), and the menu bar may then
        miss a lone Alt; a person presses it again, and so does this, twice at most."""
        for attempt in range(3):
            orca.set_mark()
            session.key("alt")
            try:
                return self.hear(["Файл", "меню"], timeout=3)
            except AssertionError:
                if attempt == 2:
                    raise
                session.key("Escape")

    def orca_key(self, key, times=1):
        """A key with Orca's own modifier (Insert on the desktop layout) held."""
        orca.set_mark()
        session.xdotool("keydown", "Insert")
        session.xdotool("key", "--delay", "80", *([key] * times))
        session.xdotool("keyup", "Insert")

    def test_reading_the_songbook(self):
        # On start: the window's title.
        self.hear([f"{CAPTION} frame"], "the window's title on start", ORCA_TIMEOUT)

        # The menus by caption; a menu, or an album that opens one, says so; a song does not.
        self.alt_to_menus()
        self.press("Right", then=["Аккорды", "меню"])
        self.press("Right", then=["Тексты", "меню"])
        self.press("Down", then=['"Брумвель" - 1989', "меню"])
        spoken = self.press("Right", then=['"Подвальный рассвет"'])
        song = next(u for u in spoken if '"Подвальный рассвет"' in u)
        self.assertNotIn("меню", " ".join(spoken[spoken.index(song):]),
                         "a song is not announced as a menu")
        self.press("Down", then=['"Трамвай до окраины"'])
        self.press("Down", then=['"Серый кот"'])

        # The song: the pane by name and role, and the song that opened, with its album (in
        # either order: the focus and the notification come apart); then its lines on Down.
        lines = desktop.song_text(SONG).split("\n")
        self.press("Return", then=[f"{PANE_NAME} read only text"])
        orca.wait([f"notification {GREY_CAT}"])
        self.press("Down", then=["blank"])
        self.press("Down", then=[words(lines[2])])
        # Say All (keypad plus) reads on from there to the end.
        rest = [line for line in lines[3:] if line.strip()]
        orca.set_mark()
        session.key("KP_Add")
        # Paced by the synthesizer, line after line: longer than one step on a loaded machine.
        self.hear([words(rest[0]), words(rest[len(rest) // 2]), words(rest[-1])],
                  "Say All to read the song to its end", ORCA_TIMEOUT)

        # A zoom key: the zoom is said while the focus stays in the text.
        self.press("ctrl+equal", then=["notification 110 %"])

        # The status bar: Orca+KP_Enter twice.
        self.orca_key("KP_Enter", times=2)
        self.hear(["statusbar", STATUS], "the status bar")

        # The about dialog: its title, its labels, its three buttons.
        self.alt_to_menus()
        self.press("Left", "Down", "Down", then=[re.compile("О программе")])
        self.press("Return", then=[f"{ABOUT} dialog", "Эта версия включает в себя:",
                                   "Закрыть push button"])
        self.press("Tab", then=["Сайт программы push button"])
        self.press("Tab", then=['Офицальный сайт "Брумвель" push button'])
        self.press("Tab", then=["Закрыть push button"])
        self.press("Return")
        self.wait_about_closed()

        # Find: the direction is reached checked; each result is heard with the focus in the
        # window: the place of the hit and its line, the wrap, and that nothing was found.
        word, starts = repeated_word(desktop.song_text(SONG))
        self.press("ctrl+f", then=["Найти dialog", "Что: text"])
        field = self.app.wait_focused("Что искать", "text")
        self.press("Tab", "Tab", "Tab", then=["Вниз", re.compile(r"^selected radio button")])
        self.press("shift+Tab", "shift+Tab", "shift+Tab", then=["Что: text"])
        self.type_word(field, word)
        text = desktop.song_text(SONG)
        lines = [text[text.rfind("\n", 0, at) + 1:].split("\n")[0] for at in starts]
        # The caret is at the end, where Say All left it: the first hit comes after the wrap.
        self.press("Return", then=["Поиск продолжен с начала текста.", f"1 из {len(starts)}",
                                   words(lines[0])])
        spoken = self.press("F3", then=[f"2 из {len(starts)}", words(lines[1])])
        # The hit is heard once, with its line; not the pane's selection moving in the back.
        self.assertNotIn("unselected", spoken, "the pane's selection was read out")
        self.press("shift+F3", then=[f"1 из {len(starts)}"])
        session.key("ctrl+a")
        self.type_word(field, FIND_NOT_FOUND)
        self.press("Return", then=[f'Текст "{FIND_NOT_FOUND}" не найден.'])
        # Closed, F3 in the pane is heard alike.
        self.press("Escape", then=[f"{PANE_NAME}"])
        self.press("F3", then=[f'Текст "{FIND_NOT_FOUND}" не найден.'])

        # Reading on: the next song is heard with its album, where-am-I (the keypad's Enter)
        # names it after the pane, and back again.
        self.press("ctrl+Next", then=[f"notification {NEXT_SONG}"])
        self.press("KP_Enter", then=[f"{PANE_NAME} read only text", NEXT_SONG])
        self.press("ctrl+Prior", then=[f"notification {GREY_CAT}"])
        # The reading view: a window titled with the song, its pane; reading on in it; Escape,
        # and the main window again.
        self.press("F11", then=[f"{GREY_CAT} frame", f"{PANE_NAME} read only text"])
        self.press("ctrl+Next", then=[f"notification {NEXT_SONG}"])
        self.press("Escape", then=[f"{CAPTION} frame", f"{PANE_NAME} read only text"])

        self.assertHeardInOrcasLog()

    def assertHeardInOrcasLog(self):
        # Orca's own record. Not by ending Orca first: a signal waits in its main loop until
        # the next event comes, and on an idle desktop none may.
        spoken = orca_spoke(orca.log)
        self.assertTrue(heard(spoken, self.expected),
                        f"Orca's log lacks some of {self.expected!r}; it has {spoken!r}")

    def type_word(self, field, word):
        """Types with real keys, each letter echoed by Orca, then heard: nothing else between."""
        orca.set_mark()
        session.xdotool("type", "--delay", "150", word)
        wait_for(lambda: desktop.text_of(field) == word, f"{word!r} in the field")
        return self.hear([re.compile(f"^{re.escape(letter)}$") for letter in word],
                         f"each letter of {word!r}")

    def test_searching_every_song(self):
        self.hear([f"{CAPTION} frame"], "the window's title on start", ORCA_TIMEOUT)
        self.press("ctrl+shift+f", then=[f"{SEARCH} dialog", "Найти: text"])
        dialog = self.app.find(role="dialog", name=SEARCH, showing=True)
        field = self.app.wait_focused("Что искать во всех песнях", "text")
        hits = self.app.find(role="list", name="Найденные строки", root=dialog)

        # While typing: the letters, then the count once the typing pauses. The list, which does
        # not have the focus, is not read.
        self.type_word(field, FOUND)
        count = self.app.find(role="label", root=dialog,
                              predicate=lambda n: n.name.startswith("Найдено строк: ")).name
        spoken = self.hear([f"notification {count}"], "the count, told")
        self.assertFalse([u for u in spoken if "Найденные строки" in u or "List with" in u],
                         f"the list was read while typing: {spoken!r}")

        # Down: into the list, and the hit the focus lands on is read.
        album, song, line = hits.getChildAtIndex(0).name.split(" → ", 2)
        self.press("Down", then=["Найденные строки", words(line)])

        # Enter: the song opens behind, and that is told, as every text that opens is.
        opened = f"{song} {album}" if song.startswith("Об альбоме") else f"{song}, альбом {album}"
        self.press("Return", then=[f"notification {opened}"])
        wait_for(lambda: self.pane_text(), "the song in the pane")

        # Back in the field, a word nothing has: told too.
        self.press("shift+Tab", then=["Найти: text"])
        session.key("ctrl+a")
        self.type_word(field, NOT_FOUND)
        self.hear(["notification Ничего не найдено."], "nothing found, told")
        self.assertHeardInOrcasLog()


if __name__ == "__main__":
    desktop.main()
