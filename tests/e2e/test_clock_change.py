"""The overlay through the end of summer time: started 40 s before it on a shifted wall clock (Debian's
libfaketime, Berlin time), a timer started before the change keeps counting real seconds, while the clock
label shows the local wall time, an hour set back."""

import os
import re
import time
import unittest

from harness import Overlay, OverlayTestCase, slot_buttons, wait_for

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
# 2024-10-27 01:00:00 UTC: 03:00 CEST becomes 02:00 CET in Berlin.
AUTUMN_CHANGE = 1729990800
COUNTDOWN = re.compile(r"(?:(\d+)분 )?(-?\d+)초$")
CLOCK = re.compile(r"현재 시간 : (\d\d):(\d\d):(\d\d)$")


def remaining(text):
    found = COUNTDOWN.search(text or "")
    if not found:
        return None
    return int(found.group(1) or 0) * 60 + int(found.group(2))


@unittest.skipUnless(os.path.exists(FAKETIME_LIB), "needs Debian's faketime")
class AutumnChangeTest(OverlayTestCase):
    def setUp(self):
        self.start = time.time()
        offset = int(AUTUMN_CHANGE - 40 - self.start)
        self.overlay = Overlay(env={
            "LD_PRELOAD": FAKETIME_LIB,
            "FAKETIME": f"{offset:+d}s",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1",
            "TZ": "Europe/Berlin",
            # The sanitizer runtime wants to be the first library loaded; libfaketime comes first here.
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=0:verify_asan_link_order=0",
        })

    def clock(self):
        for node in self.overlay.find_all(role="label", showing=True):
            found = CLOCK.match(node.name or "")
            if found:
                return tuple(int(part) for part in found.groups())
        return None

    def test_a_timer_started_before_the_change_counts_real_seconds(self):
        overlay = self.overlay
        overlay.select_tab("혈풍사막")
        self.assertLess(time.time() - self.start, 30, "the overlay took too long to start for this test")
        overlay.click(slot_buttons(overlay)[1])
        clicked = time.time()
        wait_for(lambda: remaining(slot_buttons(overlay)[1].name) is not None, timeout=3, what="slot 1 counting")
        self.assertEqual(self.clock()[:2], (2, 59), "summer time before the change")

        # Past the change: the wall clock went back an hour, the timer did not.
        time.sleep(max(0.0, self.start + 46 - time.time()))
        wait_for(lambda: self.clock() is not None and self.clock()[:2] == (2, 0), timeout=5,
                 what="the clock label an hour back, at 02:00 winter time")
        left = remaining(slot_buttons(overlay)[1].name)
        expected = 419 - (time.time() - clicked)
        self.assertIsNotNone(left)
        self.assertLess(abs(left - expected), 3, f"{left} s left, about {expected:.0f} s expected")


if __name__ == "__main__":
    unittest.main()
