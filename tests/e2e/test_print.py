"""Printing as a person prints: "Файл" → "Печать" on a real display, with the printing tests' own
scheduler as the default destination. The job is read back from the scheduler and its PDF, and
what the desktop was told from a notification service of the test's own on the session bus."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import SONG, wait_for  # noqa: E402

QUEUE = "songbook-pdf"
NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_XML = """<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
    <arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>"""


def setUpModule():
    if not os.environ.get("BRUMVEL_CUPSD_DIR"):
        raise desktop.SessionError("no scheduler: run under CTest, with the cupsd fixture")
    desktop.start_module_session(desktop.X11Session(name="print"))


def tearDownModule():
    desktop.end_module_session()


def jobs(which):
    """The queue's jobs the scheduler knows, by id: "all", "completed" or "not-completed"."""
    out = subprocess.run(["lpstat", "-W", which, "-o", QUEUE], capture_output=True, text=True,
                         timeout=10, check=True).stdout
    return {line.split()[0] for line in out.splitlines() if line.strip()}


class NotificationService:
    """The desktop's notification service, as small as it can be: it owns the service's name on
    the session bus and keeps every Notify call. Served from this process's GLib main loop, which
    wait_for() runs."""

    def __init__(self):
        from gi.repository import Gio

        self.calls = []
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        interface = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
        self.registration = self.bus.register_object(
            "/org/freedesktop/Notifications", interface, self._call, None, None)
        self.owned = False
        self.owner = Gio.bus_own_name_on_connection(
            self.bus, NOTIFICATIONS, Gio.BusNameOwnerFlags.NONE, self._acquired, None)
        wait_for(lambda: self.owned, "the notification service to own its name")

    def _acquired(self, *_):
        self.owned = True

    def _call(self, connection, sender, path, interface, method, parameters, invocation):
        from gi.repository import GLib

        if method == "Notify":
            self.calls.append(parameters.unpack())
            invocation.return_value(GLib.Variant("(u)", (len(self.calls),)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("e2e", "example.org", "1", "1.2")))
        else:
            invocation.return_value(None)

    def close(self):
        from gi.repository import Gio

        Gio.bus_unown_name(self.owner)
        self.bus.unregister_object(self.registration)


class Printing(desktop.SongbookCase):
    def print_song(self):
        """Opens the song and prints it by the menus; returns once the scheduler printed it."""
        expected = desktop.song_text(SONG)
        pdf = os.path.join(os.environ["BRUMVEL_CUPSD_DIR"], "out", "printed.pdf")
        before = jobs("all")
        self.app.find(role="menu item", name='"Серый кот"').queryAction().doAction(0)
        self.wait_pane_text(expected)
        self.status = self.app.status_text()

        self.menu_keys("Down", "Return")  # "Файл" → "Печать"
        new = wait_for(lambda: jobs("completed") - before, "the job to be printed", timeout=60)
        wait_for(lambda: not (jobs("not-completed") - before), "the scheduler to be done")
        self.assertEqual(len(jobs("all") - before), 1, "exactly one job")
        self.assertEqual(len(new), 1)
        return expected, pdf

    def test_print_sends_one_job_with_the_song(self):
        # No notification service runs: the print is the same, and nothing else shows.
        expected, pdf = self.print_song()
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                              text=True, timeout=30, check=True).stdout
        printed = [" ".join(line.split()) for line in text.splitlines() if line.strip()]
        shown = [" ".join(line.split()) for line in expected.splitlines() if line.strip()]
        self.assertEqual(printed, shown)
        desktop.check_song_words("\n".join(printed), "the printed page")
        self.assertTrue(self.app.running())
        self.assertFalse(self.app.showing("alert"), "no error box")

    def test_the_desktop_is_told_the_song_and_the_printer(self):
        service = NotificationService()
        self.addCleanup(service.close)
        self.print_song()
        calls = wait_for(lambda: service.calls, "a notification")
        self.assertEqual(len(calls), 1, calls)
        app, replaces, icon, summary, body, actions, hints, timeout = calls[0]
        self.assertEqual(app, "Songbook")
        self.assertEqual(replaces, 0)
        self.assertEqual(icon, "org.example.songbook")
        self.assertEqual(hints.get("desktop-entry"), "org.example.songbook")
        self.assertEqual(summary, "Отправлено на печать")
        self.assertEqual(body, f'"Серый кот" — "Брумвель" - 1989\nПринтер: {QUEUE}')
        self.assertEqual(actions, [])
        self.assertEqual(timeout, -1)
        # The status bar keeps its text; no box.
        self.assertEqual(self.app.status_text(), self.status)
        self.assertFalse(self.app.showing("alert"), "no error box")


if __name__ == "__main__":
    desktop.main()
