"""Printing as a person prints: "Файл" → "Печать" on a real display, with the printing tests' own
scheduler as the default destination. The job is read back from the scheduler and its PDF."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktop  # noqa: E402
from desktop import SONG, wait_for  # noqa: E402

QUEUE = "songbook-pdf"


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


class Printing(desktop.SongbookCase):
    def test_print_sends_one_job_with_the_song(self):
        expected = desktop.song_text(SONG)
        pdf = os.path.join(os.environ["BRUMVEL_CUPSD_DIR"], "out", "printed.pdf")
        before = jobs("all")
        self.app.find(role="menu item", name='"Серый кот"').queryAction().doAction(0)
        self.wait_pane_text(expected)

        self.menu_keys("Down", "Return")  # "Файл" → "Печать"
        new = wait_for(lambda: jobs("completed") - before, "the job to be printed", timeout=60)
        wait_for(lambda: not (jobs("not-completed") - before), "the scheduler to be done")
        self.assertEqual(len(jobs("all") - before), 1, "exactly one job")
        self.assertEqual(len(new), 1)

        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                              text=True, timeout=30, check=True).stdout
        printed = [" ".join(line.split()) for line in text.splitlines() if line.strip()]
        shown = [" ".join(line.split()) for line in expected.splitlines() if line.strip()]
        self.assertEqual(printed, shown)
        desktop.check_song_words("\n".join(printed), "the printed page")
        self.assertTrue(self.app.running())
        self.assertFalse(self.app.showing("alert"), "no error box")


if __name__ == "__main__":
    desktop.main()
