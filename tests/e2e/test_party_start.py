"""An overlay that starts into a party (sharing saved on, the key file beside the settings) is on the
accessibility bus, its controls readable by name, as promptly as one that starts without a party: the
party's connection and its first exchanges with the broker are no reason for the window to wait. A screen reader, and every test that finds controls by name, depends on it.

One run of the same build: the start of an overlay with no party is the yardstick, so a loaded machine
slows both alike. The party's start is measured with a slot running in its session, as a restart finds
it."""

import os
import time
import unittest

from harness import GameWindow, Overlay, wait_for
import party_desktop as party
from party_desktop import MOSQUITTO, Broker

PARTY_NAME = "검은 달"
PASSPHRASE = "달빛 아래 일곱 번째 모닥불"
STARTS = 2


def timed_start(**overlay_args):
    """(seconds from the process's start until its controls are on the bus, the overlay)."""
    started = time.monotonic()
    overlay = Overlay(**overlay_args)
    return time.monotonic() - started, overlay


@unittest.skipUnless(os.access(MOSQUITTO, os.X_OK), "needs Debian's mosquitto")
class PartyStartTest(unittest.TestCase):
    def test_a_party_start_is_on_the_accessibility_bus_as_soon_as_a_plain_one(self):
        broker = Broker()
        broker.start()
        self.addCleanup(broker.kill)
        game = GameWindow()
        self.addCleanup(game.close)

        # The party set up as a player does, and a slot started.
        first = Overlay()
        party.set_up_party(first, broker.address(), PARTY_NAME, PASSPHRASE, "철수")
        wait_for(lambda: "연결됨" in party.status_line(first), timeout=30, what="the first start connected")
        first.select_tab(party.HYULPOONG)
        game.focus()
        party.x_display().press("KP_3")
        wait_for(lambda: party.slot_remaining(first, 3) is not None, timeout=5, what="slot 3 running")
        workdir = first.workdir
        self.assertTrue(os.path.exists(os.path.join(workdir, "Vek Party Key")))
        first.close()

        plain, with_party = [], []
        for _ in range(STARTS):
            seconds, overlay = timed_start()
            plain.append(seconds)
            overlay.close()
            seconds, overlay = timed_start(workdir=workdir)
            with_party.append(seconds)
            # It did start into the party, and the controls answer by name.
            wait_for(lambda: "연결됨" in party.status_line(overlay), timeout=30, what="the party connected")
            self.assertIsNotNone(overlay.find(role="page tab", name=party.SETTINGS, showing=None))
            overlay.close()
        print(f"\non the accessibility bus after: without a party {[round(s, 2) for s in plain]} s, "
              f"with one {[round(s, 2) for s in with_party]} s")
        self.assertLess(max(with_party), 2 * max(plain) + 2.0)


if __name__ == "__main__":
    unittest.main()
