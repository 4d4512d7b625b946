"""Starts Orca as its own launcher does, with a profile folder and a debug log, but without the
launcher's check for another Orca of the same user anywhere on the machine: that check stops a
second screen reader, and its --replace kills the first, where several test runs share one.
    run_orca.py PROFILE_DIR DEBUG_LOG"""

import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

from orca import debug, orca  # noqa: E402


def keep_early_speech_events():
    """speech-dispatcher's Python client registers a message's callback only after the server
    has answered with its id; an event that comes before then is dropped. Our silent synthesizer
    ends an empty line (a blank line in Say All) at once, so under load its END can come first,
    and Say All then waits for it for ever. A real synthesizer takes longer. Keep such events and
    hand them on when the callback comes."""
    from speechd import client

    handler = client._CallbackHandler
    deliver = handler.__call__
    ended = (client.CallbackType.END, client.CallbackType.CANCEL)

    def call(self, msg_id, client_id, type, **kwargs):
        with self._lock:
            if client_id == self._client_id and msg_id not in self._callbacks:
                self.__dict__.setdefault("early", {}).setdefault(msg_id, []).append((type, kwargs))
                return
        deliver(self, msg_id, client_id, type, **kwargs)

    def add_callback(self, msg_id, callback, event_types):
        # Under the lock, so that no later event of the message comes between.
        with self._lock:
            early = self.__dict__.get("early", {}).pop(msg_id, [])
            for type, kwargs in early:
                if event_types is None or type in event_types:
                    callback(type, **kwargs)
            if not any(type in ended for type, _ in early):
                self._callbacks[msg_id] = (callback, event_types)

    handler.__call__, handler.add_callback = call, add_callback


def main(profile, log):
    keep_early_speech_events()
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(log, "w", buffering=1)  # whole lines, read while Orca runs
    if Gdk.Display.get_default() is None:
        print("run_orca.py: no display to read", file=sys.stderr)
        return 1
    manager = orca.getSettingsManager()
    manager.activate(profile, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
