"""Starts Orca as its own launcher does, with a profile folder and a debug log, but without the
launcher's check for another Orca of the same user anywhere on the machine: that check stops a
second screen reader, and its --replace kills the first, where several test runs share one.
    run_orca.py PROFILE_DIR DEBUG_LOG"""

import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

from orca import debug, orca  # noqa: E402


def main(profile, log):
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(log, "w")
    if Gdk.Display.get_default() is None:
        print("run_orca.py: no display to read", file=sys.stderr)
        return 1
    manager = orca.getSettingsManager()
    manager.activate(profile, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
