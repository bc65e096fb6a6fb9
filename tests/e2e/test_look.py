"""Both boards with counting, Ready and Live slots at 100 %, 150 % and 200 % scale, in see-through and map
mode, as screenshots (kept in VEK_SHOTS): no magenta pixel anywhere, and the texts on the accessibility bus
stay what the boards write."""

import os
import re
import tempfile
import time
import unittest

from harness import (Overlay, Shot, assert_no_sanitizer_report, pointer_park, screenshot, select_tab_by_action,
                     slot_buttons, wait_for)

SESSION = "Vek Timer Session.ini"
SCALES = (1, 1.5, 2)
MODES = (("see-through", ""), ("map", "[BACKGROUND]\nIsVisible=0\n"))
BOARDS = ("혈풍사막", "부유도")
TEXT = re.compile(r"^\[\d Key\]\n[^\n]+\n(▷DIE◁|▷▶READY◀◁|▶▶LIVE◀◀)\n-?(\d+분 )?\d+초$")


def session(now):
    """Slots that will be due one after another over the next minute, one long Live and one far off: from
    a few seconds after the overlay starts to the end of that minute, each board shows a Ready slot, a Live
    one and a counting one."""
    hyulpoong = "".join("Slot=%d,%d,0\n" % (key, now + 6 + 6 * key) for key in range(1, 8))
    hyulpoong += "Slot=8,%d,0\nSlot=9,%d,0\n" % (now - 30, now + 600)
    buyodo = "".join("Slot=%d,%d,0\n" % (key, now + 6 + 9 * key) for key in range(1, 5))
    buyodo += "Slot=5,%d,0\nSlot=6,%d,0\n" % (now - 30, now + 600)
    return ("[VekTimerSession]\nVersion=1\nTab=1\n[Hyulpoong]\nMinusTen=0\n" + hyulpoong +
            "[Buyodo]\nMinusTen=0\n" + buyodo + "[End]\n")


def states(overlay):
    names = [b.name for b in slot_buttons(overlay).values()]
    return {mark for mark in ("▷DIE◁", "▷▶READY◀◁", "▶▶LIVE◀◀") if any(mark in n for n in names)}, names


class LookTest(unittest.TestCase):

    def test_every_state_at_every_scale_without_magenta(self):
        for scale in SCALES:
            for mode, settings in MODES:
                with self.subTest(scale=scale, mode=mode):
                    self.check(scale, mode, settings)

    def check(self, scale, mode, settings):
        workdir = tempfile.mkdtemp(prefix="vek-e2e-")
        with open(os.path.join(workdir, SESSION), "w") as f:
            f.write(session(int(time.time())))
        overlay = Overlay(workdir=workdir, settings=settings, env={"QT_SCALE_FACTOR": str(scale)})
        try:
            pointer_park()
            for board in BOARDS:
                select_tab_by_action(overlay, board)
                wait_for(lambda: len(states(overlay)[0]) == 3, timeout=40,
                         what=f"counting, Ready and Live slots on {board}")
                time.sleep(0.4)
                shot = Shot(screenshot(f"look-{board}-{mode}-{int(scale * 100)}"))
                marks, names = states(overlay)
                self.assertEqual(shot.magenta()[:5], [], f"{board}, {mode}, {scale}: no magenta pixel")
                # The texts stay exactly what the board writes, line feeds included.
                for name in names:
                    self.assertTrue(TEXT.match(name), repr(name))
        finally:
            overlay.close()
        assert_no_sanitizer_report(self, overlay)


if __name__ == "__main__":
    unittest.main()
