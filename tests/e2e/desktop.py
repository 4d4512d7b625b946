"""Real display sessions for the songbook's end-to-end tests.

A session is what a person's desktop gives a program: an X server (Xvfb) with a window manager
(openbox), or a headless Wayland compositor (Weston), a D-Bus session bus with the accessibility
bus behind it, and a private home. The songbook is started in it as a person starts it, driven
with real input events (xdotool) and read back the way a screen reader reads it (AT-SPI through
pyatspi). Every wait is bounded; whatever cannot be had fails with the reason.

One session per process: the AT-SPI client library binds itself to the first session bus it
meets, so pyatspi is imported only once a session has set the environment.

    with X11Session() as session:
        app = session.start_songbook()
        pane = app.find(role="text", name="Текст песни")
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# Generous for a loaded two-core machine, short enough that a broken run ends soon.
START_TIMEOUT = 20.0
STEP_TIMEOUT = 10.0
# Polling interval while waiting on a condition.
POLL = 0.02
# Deeper than any window of the songbook; a guard against a tree that loops.
MAX_TREE_DEPTH = 24

SONGBOOK = os.environ.get("SONGBOOK")
BRUMVEL_DATA = os.environ.get("BRUMVEL_DATA")
SOURCE_DIR = os.environ.get("BRUMVEL_SOURCE_DIR")
# Where a run keeps its logs and pictures; a scratch folder, removed afterwards, when not given.
OUTPUT_DIR = os.environ.get("E2E_OUTPUT_DIR")


def _die_with_parent():
    """In a child before exec: ends it when the test process dies, however that happens."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class SessionError(RuntimeError):
    """A display, bus or accessibility tree the tests need could not be had."""


_pyatspi = None


def atspi():
    """pyatspi, once a session has set DISPLAY and the session bus for this process."""
    global _pyatspi
    if _pyatspi is None:
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            raise SessionError("pyatspi needs a session bus: start a session first")
        import warnings

        # pyatspi calls Atspi functions that newer Atspi marks deprecated; not ours to fix.
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        import pyatspi  # noqa: E402 (must come after the environment is set)

        _pyatspi = pyatspi
    return _pyatspi


def _pump():
    """Lets the AT-SPI library take in the events that keep its cache current."""
    if _pyatspi is None:
        return
    from gi.repository import GLib

    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(predicate, what, timeout=STEP_TIMEOUT):
    """Polls predicate until it returns something true and returns that; raises with `what`
    once timeout seconds have passed. A predicate that raises is asked again: objects come and
    go in the accessibility tree while a window is being built."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        _pump()
        try:
            value = predicate()
            if value:
                return value
        except Exception as error:  # noqa: BLE001 (reported if it lasts)
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise TimeoutError(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(POLL)


def run(args, env, timeout=STEP_TIMEOUT, check=True, **kwargs):
    """Runs a helper program to the end and returns its standard output."""
    try:
        done = subprocess.run(args, env=env, capture_output=True, timeout=timeout, **kwargs)
    except subprocess.TimeoutExpired as error:
        raise TimeoutError(f"{args[0]} did not finish within {timeout:g} s") from error
    if check and done.returncode != 0:
        raise RuntimeError(
            f"{' '.join(map(str, args))} failed ({done.returncode}): "
            f"{done.stderr.decode(errors='replace').strip()}"
        )
    return done.stdout


def _read_line(stream, timeout, what):
    """The first line a starting server writes to a pipe, within timeout."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise SessionError(f"{what} did not answer within {timeout:g} s")
        chunk = os.read(stream.fileno() if hasattr(stream, "fileno") else stream, 256)
        if not chunk:
            raise SessionError(f"{what} exited before it answered")
        data += chunk
    return data.decode().strip()


def _stop(process, timeout=5.0):
    """Ends a process this module started, politely first."""
    if process is None:
        return
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout)
    for stream in (process.stdout, process.stderr):
        if stream:
            stream.close()


class Session:
    """What every kind of session shares: a private folder, home and runtime directory, the
    environment for the programs in it, a D-Bus session bus and the accessibility bus."""

    def __init__(self, name):
        self.name = name
        self.processes = []
        self.apps = []
        self.dir = None
        self.env = None
        self._failed = False

    # -- lifetime ---------------------------------------------------------------------------
    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self._failed = True
            self.close()
            raise
        return self

    def __exit__(self, kind, value, trace):
        self._failed = kind is not None
        self.close()
        return False

    def failed(self):
        """Marks the run as failed, so that close() shows the logs."""
        self._failed = True

    def start(self):
        if OUTPUT_DIR:
            # Kept after the run, logs and pictures, until the next run of the same session.
            self.dir = os.path.join(OUTPUT_DIR, self.name)
            shutil.rmtree(self.dir, ignore_errors=True)
            os.makedirs(self.dir)
        else:
            self.dir = tempfile.mkdtemp(prefix=f"songbook-e2e-{self.name}-")
        for sub in ("home", "run", "config", "data", "cache", "logs"):
            os.makedirs(self.path(sub), mode=0o700, exist_ok=True)
        env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith(("QT_", "XDG_", "DBUS_", "AT_SPI", "WAYLAND", "GTK_"))
            and key not in ("DISPLAY", "XAUTHORITY", "LANGUAGE", "LC_ALL", "LPDEST", "PRINTER")
        }
        env.update(
            HOME=self.path("home"),
            XDG_RUNTIME_DIR=self.path("run"),
            XDG_CONFIG_HOME=self.path("config"),
            XDG_DATA_HOME=self.path("data"),
            XDG_CACHE_HOME=self.path("cache"),
            LANG="C.UTF-8",
            NO_AT_BRIDGE="0",
        )
        self.env = env

    def close(self):
        for app in reversed(self.apps):
            app.kill()
        for process in reversed(self.processes):
            _stop(process)
        self.processes.clear()
        if self.dir and self._failed:
            self.print_logs()
        if self.dir and not OUTPUT_DIR:
            shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def log(self, name):
        return open(self.path("logs", name), "wb")

    def print_logs(self):
        logs = self.path("logs")
        if not os.path.isdir(logs):
            return
        for name in sorted(os.listdir(logs)):
            with open(os.path.join(logs, name), "rb") as f:
                text = f.read().decode(errors="replace")
            if text.strip():
                tail = "\n".join(text.splitlines()[-40:])
                print(f"---- {name} (last lines) ----\n{tail}", flush=True)
        print(f"---- session folder: {self.dir}", flush=True)

    def spawn(self, args, log, **kwargs):
        """Starts a service of the session in its own process group."""
        stdout = kwargs.pop("stdout", None)
        logfile = self.log(log)
        try:
            process = subprocess.Popen(
                args,
                env=kwargs.pop("env", self.env),
                stdin=subprocess.DEVNULL,
                stdout=stdout or logfile,
                stderr=logfile,
                start_new_session=True,
                preexec_fn=_die_with_parent,
                **kwargs,
            )
        except FileNotFoundError as error:
            raise SessionError(f"{args[0]} is not installed (scripts/deps.sh test)") from error
        finally:
            logfile.close()  # the child has its own
        self.processes.append(process)
        return process

    # -- buses ------------------------------------------------------------------------------
    def start_dbus(self):
        """A session bus of our own, which starts the accessibility bus when asked; this process
        is pointed at it too, for pyatspi."""
        process = self.spawn(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            "dbus.log",
            stdout=subprocess.PIPE,
        )
        address = _read_line(process.stdout, START_TIMEOUT, "dbus-daemon")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_accessibility(self):
        """Starts the accessibility bus and its registry and checks this process can read the
        tree."""
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "HOME"):
            if key in self.env:
                os.environ[key] = self.env[key]
        try:
            reply = run(
                [
                    "dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.a11y.Bus.GetAddress",
                ],
                self.env,
                timeout=START_TIMEOUT,
            ).decode()
        except (RuntimeError, TimeoutError) as error:
            raise SessionError(f"no accessibility bus (at-spi2-core): {error}") from error
        if "unix:" not in reply:
            raise SessionError(f"the accessibility bus gave no address: {reply!r}")
        pyatspi = atspi()
        try:
            desktop = pyatspi.Registry.getDesktop(0)
            desktop.childCount  # noqa: B018 (a round trip to the registry)
        except Exception as error:  # noqa: BLE001
            raise SessionError(f"the accessibility registry does not answer: {error}") from error

    # -- the program ------------------------------------------------------------------------
    def start_songbook(self, cwd=None, env=None, name="songbook"):
        app = Songbook(self, cwd or SOURCE_DIR, env or {}, name)
        self.apps.append(app)
        app.start()
        return app


class X11Session(Session):
    """Xvfb with openbox, a D-Bus session and the accessibility bus; with monitors=N, one X screen
    N monitors wide, each width x height."""

    def __init__(self, width=1024, height=768, window_manager=True, name="x11", monitors=1):
        super().__init__(name)
        self.width = width
        self.height = height
        self.window_manager = window_manager
        self.monitors = monitors
        self.display = None

    def start(self):
        super().start()
        self.start_xvfb()
        if self.monitors > 1:
            self.split_monitors()
        if self.window_manager:
            self.start_openbox()
        self.start_dbus()
        self.start_accessibility()

    def start_xvfb(self):
        # -displayfd: the server picks a free display itself, so parallel runs never collide.
        read_end, write_end = os.pipe()
        try:
            self.spawn(
                [
                    "Xvfb", "-displayfd", str(write_end), "-screen", "0",
                    f"{self.width * self.monitors}x{self.height}x24", "-nolisten", "tcp",
                    "-noreset",
                ],
                "xvfb.log",
                pass_fds=(write_end,),
            )
        finally:
            os.close(write_end)
        try:
            number = _read_line(read_end, START_TIMEOUT, "Xvfb")
        finally:
            os.close(read_end)
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display
        os.environ["DISPLAY"] = self.display

    def split_monitors(self):
        """The screen as monitors side by side, as a desktop with a second screen or a projector
        has them: RandR monitors, which Qt takes for one screen each and the window manager (through
        RandR's Xinerama) for one head each. Xvfb's two X screens (-screen 1) would give Qt two
        screens as well, but each at (0, 0) in a desktop of its own, which xdotool and the
        accessibility tree cannot tell apart. The monitors last as long as the server does not
        reset (-noreset)."""
        mm_wide, mm_high = (round(n * 25.4 / 96) for n in (self.width, self.height))
        for i in range(self.monitors):
            run(
                [
                    "xrandr", "--setmonitor", f"M{i + 1}",
                    f"{self.width}/{mm_wide}x{self.height}/{mm_high}+{i * self.width}+0",
                    "screen" if i == 0 else "none",
                ],
                self.env,
            )

        def listed():
            out = run(["xrandr", "--listmonitors"], self.env).decode()
            return out.startswith(f"Monitors: {self.monitors}\n")

        wait_for(listed, f"{self.monitors} monitors", START_TIMEOUT)

    def monitor_of(self, x, y):
        """The monitor, counted from 0, that holds a point of the screen."""
        return min(max(int(x) // self.width, 0), self.monitors - 1)

    def start_openbox(self):
        self.spawn(["openbox", "--sm-disable"], "openbox.log")

        def managed():
            out = run(["xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"], self.env, check=False)
            return b"window id #" in out

        wait_for(managed, "openbox to manage the screen", START_TIMEOUT)

    # -- input ------------------------------------------------------------------------------
    def xdotool(self, *args):
        return run(["xdotool", *map(str, args)], self.env).decode()

    def key(self, *keys):
        """Presses and releases each key (xdotool names: alt, Return, ctrl+a ...)."""
        self.xdotool("key", "--delay", "30", *keys)

    def click(self, x, y, button=1, repeat=1):
        self.xdotool(
            "mousemove", "--sync", int(x), int(y), "click", "--repeat", repeat, "--delay", 80,
            button,
        )

    def click_on(self, node, button=1):
        """Clicks the middle of an accessible, where the screen shows it."""
        x, y, w, h = extents(node)
        if w <= 0 or h <= 0:
            raise AssertionError(f"{describe(node)} has no area on screen to click")
        self.click(x + w // 2, y + h // 2, button)

    # -- reading the screen -----------------------------------------------------------------
    def screenshot(self, box=None):
        from PIL import ImageGrab

        image = ImageGrab.grab(xdisplay=self.display)
        return image.crop(box) if box else image

    def clipboard(self):
        return run(
            ["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"], self.env
        ).decode()

    def window_property(self, window, name):
        out = run(["xprop", "-id", str(window), "-notype", name], self.env).decode()
        return out.split("=", 1)[1].strip() if "=" in out else None

    def client_geometry(self, window):
        """Position on screen and size of a window's client area."""
        out = run(["xwininfo", "-id", str(window)], self.env).decode()
        value = {}
        for key, label in (
            ("x", "Absolute upper-left X"),
            ("y", "Absolute upper-left Y"),
            ("w", "Width"),
            ("h", "Height"),
        ):
            value[key] = int(re.search(rf"{label}:\s+(-?\d+)", out).group(1))
        return value["x"], value["y"], value["w"], value["h"]

    def frame_extents(self, window):
        """The window manager's frame around a window: left, right, top, bottom."""
        value = self.window_property(window, "_NET_FRAME_EXTENTS")
        if not value:
            return None
        return tuple(int(part) for part in value.split(","))

    def frame_geometry(self, window):
        """The outer frame, as the window manager's _NET_FRAME_EXTENTS around the client."""
        x, y, w, h = self.client_geometry(window)
        left, right, top, bottom = self.frame_extents(window) or (0, 0, 0, 0)
        return x - left, y - top, w + left + right, h + top + bottom

    def window_state(self, window):
        return self.window_property(window, "_NET_WM_STATE") or ""

    def window_name(self, window):
        return run(["xdotool", "getwindowname", str(window)], self.env).decode().rstrip("\n")

    def windows_of(self, pid, name=None):
        """The mapped top-level windows of a process, optionally only those with a title."""
        out = run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(pid)], self.env, check=False
        ).decode().split()
        return [w for w in out if name is None or self.window_name(w) == name]


class WaylandSession(Session):
    """A headless Weston (pixman, no GPU), a D-Bus session and the accessibility bus."""

    SOCKET = "songbook-wayland"

    def __init__(self, width=1024, height=768, name="wayland"):
        super().__init__(name)
        self.width = width
        self.height = height

    def start(self):
        super().start()
        self.env["WAYLAND_DISPLAY"] = self.SOCKET
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.spawn(
            [
                "weston", "--backend=headless-backend.so", "--use-pixman",
                f"--socket={self.SOCKET}", "--idle-time=0",
                f"--width={self.width}", f"--height={self.height}",
            ],
            "weston.log",
        )
        socket = self.path("run", self.SOCKET)
        wait_for(lambda: os.path.exists(socket), "Weston's socket", START_TIMEOUT)
        self.start_dbus()
        self.start_accessibility()


class Songbook:
    """One run of the songbook in a session."""

    def __init__(self, session, cwd, env, name):
        self.session = session
        self.cwd = cwd
        self.name = name
        self.env = dict(session.env)
        self.env.setdefault("QT_QPA_PLATFORM", "wayland" if "WAYLAND_DISPLAY" in self.env else "xcb")
        # Each run its own settings, so what one test zooms or sets never reaches the next; a
        # test of what is kept across runs gives two runs the same folder.
        self.env["XDG_CONFIG_HOME"] = session.path("config", name)
        self.env.update(env)
        self.process = None
        self._app = None
        self._window = None

    def start(self):
        if not SONGBOOK or not os.access(SONGBOOK, os.X_OK):
            raise SessionError(f"no songbook to start: SONGBOOK={SONGBOOK!r}")
        self.log_path = self.session.path("logs", f"{self.name}.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                [SONGBOOK],
                cwd=self.cwd,
                env=self.env,
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=subprocess.STDOUT,
                start_new_session=True,
                preexec_fn=_die_with_parent,
            )

    def kill(self):
        _stop(self.process, timeout=2.0)

    def wait_exit(self, timeout=STEP_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired as error:
            raise TimeoutError(f"the songbook did not end within {timeout:g} s") from error

    def running(self):
        return self.process.poll() is None

    # -- the accessibility tree -------------------------------------------------------------
    @property
    def accessible(self):
        """The application's root in the accessibility tree, found by its process id."""
        if self._app is None:
            pyatspi = atspi()

            def mine():
                if not self.running():
                    raise SessionError(f"the songbook exited with {self.process.returncode}")
                desktop = pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    child = desktop.getChildAtIndex(i)
                    if child is not None and child.get_process_id() == self.process.pid:
                        return child
                return None

            self._app = wait_for(mine, "the songbook in the accessibility tree", START_TIMEOUT)
        return self._app

    def find(self, role=None, name=None, root=None, showing=None, timeout=STEP_TIMEOUT,
             predicate=None):
        """Waits for an accessible below root (the application) with the given role name
        (pyatspi's, such as "push button"), name and showing state."""
        description = ", ".join(
            f"{k}={v!r}" for k, v in (("role", role), ("name", name), ("showing", showing)) if v
            is not None
        )
        return wait_for(
            lambda: self.find_now(role, name, root, showing, predicate),
            f"an accessible with {description or 'the predicate'}",
            timeout,
        )

    def find_now(self, role=None, name=None, root=None, showing=None, predicate=None):
        for node in self.walk(root):
            if matches(node, role, name, showing) and (predicate is None or predicate(node)):
                return node
        return None

    def find_all(self, role=None, name=None, root=None, showing=None):
        return [node for node in self.walk(root) if matches(node, role, name, showing)]

    def walk(self, root=None):
        """Every accessible below root, depth first, each once."""
        stack = [(root or self.accessible, 0)]
        seen = set()
        while stack:
            node, depth = stack.pop()
            if node is None or depth > MAX_TREE_DEPTH:
                continue
            try:
                key = node.path
            except Exception:  # noqa: BLE001 (gone meanwhile)
                continue
            if key in seen:
                continue
            seen.add(key)
            yield node
            try:
                children = [node.getChildAtIndex(i) for i in range(node.childCount)]
            except Exception:  # noqa: BLE001 (gone meanwhile)
                continue
            stack.extend((child, depth + 1) for child in reversed(children))

    def window(self, name=None, timeout=START_TIMEOUT):
        """The X window id of a mapped window of the songbook: the main window by default."""
        name = CAPTION if name is None else name
        found = wait_for(
            lambda: self.session.windows_of(self.process.pid, name),
            f"the songbook's window {name!r} to be mapped",
            timeout,
        )
        return found[0]

    # -- what it shows ----------------------------------------------------------------------
    def frame(self):
        return self.find(role="frame", name=CAPTION, timeout=START_TIMEOUT)

    def pane(self):
        return self.find(role="text", name=PANE_NAME)

    def status_text(self):
        bar = self.find(role="status bar")
        labels = [n.name for n in self.walk(bar) if n.getRoleName() == "label" and n.name]
        return " ".join(labels)

    def showing(self, role):
        """The showing accessibles of a role, such as the open popup menus."""
        return self.find_all(role=role, showing=True)

    def focused(self):
        pyatspi = atspi()
        return [
            node
            for node in self.walk()
            if matches(node, showing=True) and node.getState().contains(pyatspi.STATE_FOCUSED)
        ]

    def wait_focused(self, name, role=None, timeout=STEP_TIMEOUT):
        return wait_for(
            lambda: next(
                (n for n in self.focused() if n.name == name and (role is None or
                                                                 n.getRoleName() == role)),
                None,
            ),
            f"{name!r} to have the focus",
            timeout,
        )


# The main window's caption, and what the pane is called for a screen reader.
CAPTION = 'Сборник песен и аккордов группы - "Брумвель" Версия 1.0 Beta'
PANE_NAME = "Текст песни"
RESTORED_FRAME = (257, 159, 696, 456)
ABOUT = "Лиротека"
ABOUT_CLIENT = (545, 225)


def extents(node):
    """Where an accessible is on the screen: x, y, width, height."""
    box = node.queryComponent().getExtents(atspi().DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def text_of(node):
    """An accessible's whole text through the Text interface, paragraphs ended by newlines."""
    text = node.queryText()
    return normalise_text(text.getText(0, -1))


def normalise_text(value):
    value = value.replace("\u2029", "\n").replace("\u2028", "\n").replace("\r\n", "\n")
    return value.rstrip("\n")


def describe(node):
    try:
        return f"{node.getRoleName()} {node.name!r}"
    except Exception:  # noqa: BLE001
        return "<gone>"


# The song most tests open, "Серый кот", and the words it begins and ends with, written here
# rather than read: every other expectation of a text comes from the data tool, which reads with
# the pane's own reader, so a reader that lost the words would pass against it unseen.
SONG = "data/text/1989brumvel/3.rtf"
SONG_START = (
    "Серый кот",
    "Серый кот живёт у нас в подъезде,",
    "На площадке, рядом с чердаком.",
    "Что ему зарплаты или съезды!",
    "Он совсем не знает ни о чём.",
)
SONG_END = (
    "Кто тебя под вечер позовёт?",
    "Девять жизней — вот так жизнь!",
    "У меня — одна. Держись.",
)


def check_song_words(text, where):
    """Fails unless text, what `where` gives for SONG, has the song's own first and last lines
    (blank lines and runs of spaces aside, as a printed page loses them)."""
    lines = [" ".join(line.split()) for line in normalise_text(text).split("\n") if line.strip()]
    start, end = tuple(lines[:len(SONG_START)]), tuple(lines[-len(SONG_END):])
    if start != SONG_START or end != SONG_END:
        raise AssertionError(
            f"{where} does not give the words of {SONG}: it begins {start!r} and ends {end!r}"
        )


def desktop_entry():
    """The installed desktop file's name without ".desktop", and its [Desktop Entry] keys."""
    import configparser
    import glob

    folders = os.environ.get("BRUMVEL_PACKAGING_DIRS", "").split(":")
    files = sorted(f for folder in folders if folder for f in glob.glob(f"{folder}/*.desktop"))
    if len(files) != 1:
        raise SessionError(f"not one desktop file in BRUMVEL_PACKAGING_DIRS: {files}")
    entry = configparser.RawConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(files[0], encoding="utf-8")
    return os.path.basename(files[0])[:-len(".desktop")], dict(entry["Desktop Entry"])


def metainfo():
    """The root of the AppStream metainfo as it is installed."""
    import glob
    import xml.etree.ElementTree as ET

    folders = os.environ.get("BRUMVEL_PACKAGING_DIRS", "").split(":")
    files = sorted(f for folder in folders if folder
                   for f in glob.glob(f"{folder}/*.metainfo.xml"))
    if len(files) != 1:
        raise SessionError(f"not one metainfo in BRUMVEL_PACKAGING_DIRS: {files}")
    return ET.parse(files[0]).getroot()


def song_text(path):
    """The text the data set's own tool reads from a song file, as the pane must show it; for
    SONG held against its words as written."""
    if not BRUMVEL_DATA:
        raise SessionError("BRUMVEL_DATA does not name the data tool")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    text = normalise_text(run([BRUMVEL_DATA, "text", path], env, cwd=SOURCE_DIR).decode())
    if path == SONG:
        check_song_words(text, "the data tool")
    return text


def matches(node, role=None, name=None, showing=None):
    try:
        if role is not None and node.getRoleName() != role:
            return False
        if name is not None and node.name != name:
            return False
        if showing is not None:
            state = node.getState().contains(atspi().STATE_SHOWING)
            if state != showing:
                return False
        return True
    except Exception:  # noqa: BLE001 (gone meanwhile)
        return False


def dump(node, depth=0, out=None):
    """The tree below node as indented lines of role, name and states: for messages."""
    out = [] if out is None else out
    pyatspi = atspi()
    try:
        states = node.getState()
        flags = [
            word
            for word, state in (
                ("showing", pyatspi.STATE_SHOWING),
                ("focused", pyatspi.STATE_FOCUSED),
                ("selected", pyatspi.STATE_SELECTED),
            )
            if states.contains(state)
        ]
        out.append(f"{'  ' * depth}{node.getRoleName()} {node.name!r} {' '.join(flags)}")
        for i in range(node.childCount):
            dump(node.getChildAtIndex(i), depth + 1, out)
    except Exception as error:  # noqa: BLE001
        out.append(f"{'  ' * depth}<gone: {error}>")
    return "\n".join(out)


# -- unittest modules -------------------------------------------------------------------------
_module_session = None


def start_module_session(new_session):
    """Starts the session a test module shares; its tests reach it as self.session."""
    global _module_session
    new_session.__enter__()
    _module_session = new_session
    SongbookCase.session = new_session
    return new_session


def end_module_session():
    if _module_session:
        _module_session.__exit__(None, None, None)


def main():
    """unittest's main, except that a run with no test in it fails too."""
    program = unittest.main(verbosity=2, exit=False)
    result = program.result
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)


class SongbookCase(unittest.TestCase):
    """A test that starts the songbook afresh in its module's session, maximised as it opens.
    Its helpers drive the program as a person does."""

    session = None
    cwd = None
    env = None

    def setUp(self):
        self.app = self.session.start_songbook(
            cwd=self.cwd, env=self.env, name=self.id().split(".")[-1]
        )
        self.window = self.app.window()
        self.app.frame()
        wait_for(lambda: "MAXIMIZED_HORZ" in self.session.window_state(self.window),
                 "the window to open maximised")

    def tearDown(self):
        if self._outcome_failed():
            self.session.failed()
            print(f"---- accessibility tree of {self.id()}:\n{dump(self.app.accessible)}")
        self.app.kill()

    def _outcome_failed(self):
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        if result is None:
            return False
        return any(test is self for test, _ in result.failures + result.errors)

    # -- helpers ------------------------------------------------------------------------------
    def menu_title(self, name):
        bar = self.app.find(role="menu bar")
        return self.app.find(role="menu item", name=name, root=bar)

    def wait_no_popup(self):
        wait_for(lambda: not self.app.showing("popup menu"), "every menu to close")

    def wait_popup(self, first_item):
        """Waits until a menu whose first item is `first_item` is open."""
        return wait_for(
            lambda: next(
                (menu for menu in self.app.showing("popup menu")
                 if menu.childCount and menu.getChildAtIndex(0).name == first_item),
                None,
            ),
            f"the menu that starts with {first_item!r} to open",
        )

    def pane_text(self):
        return text_of(self.app.pane())

    def wait_pane_text(self, expected):
        wait_for(lambda: self.pane_text() == expected, "the pane to show the song")

    def menu_keys(self, *keys):
        """Alt, then keys: the menus by keyboard alone."""
        self.session.key("alt")
        self.app.wait_focused("Файл", "menu item")
        self.session.key(*keys)

    def restore(self, expected=RESTORED_FRAME, slack=0):
        """Restores the window as a person does, a double click on its title bar, and waits for
        its outer frame to be `expected`, each edge within `slack` pixels."""
        x, y, w, h = self.session.frame_geometry(self.window)
        _, _, top, _ = self.session.frame_extents(self.window)
        self.assertGreater(top, 0, "openbox draws a title bar")
        self.session.click(x + w // 2, y + top // 2, repeat=2)
        wait_for(lambda: "MAXIMIZED" not in self.session.window_state(self.window),
                 "the window to be restored")
        seen = []

        def placed():
            seen.append(self.session.frame_geometry(self.window))
            x0, y0, w0, h0 = seen[-1]
            edges = (x0, y0, x0 + w0, y0 + h0)
            ex, ey, ew, eh = expected
            return all(abs(a - b) <= slack for a, b in zip(edges, (ex, ey, ex + ew, ey + eh)))

        try:
            wait_for(placed, "the restored frame", timeout=5)
        except TimeoutError:
            self.fail(f"restored frame {seen[-1] if seen else None}, not {expected}")
        return seen[-1]

    def open_about_by_keys(self):
        self.menu_keys("Left", "Down", "Down", "Return")  # the last title, "?"; its second item
        dialog = self.app.find(role="dialog", name=ABOUT, showing=True)
        return dialog, self.app.window(ABOUT)

    def wait_about_closed(self):
        wait_for(lambda: not self.app.find_now(role="dialog", name=ABOUT, showing=True),
                 "the about dialog to close")


