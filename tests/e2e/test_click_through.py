"""The "클릭 통과" key, bound as a settings file of an older version bound the toggle it replaced (MouseToggle
in [KEYS]): while the mode is on, clicks on the overlay's slot buttons and tab captions reach the window
beneath, every one of them, the keys still drive the board and a mark on the board says the mode is on; the
key turns it off and the board takes clicks again. "마우스 사용" and "배경 투명" stay as they are throughout."""

import time
import unittest

from harness import (ColourWindow, GameWindow, Overlay, Shot, assert_no_sanitizer_report, click_at, extents, key,
                     near, pointer_park, screenshot, slot_buttons, wait_for)

HYULPOONG = "혈풍사막"
BUYODO = "부유도"
BENEATH = (32, 160, 96)
MARK = "클릭 통과"
# Keycode 58 is "m" in the test desktop's US keymap: Ctrl+Alt+M.
SETTINGS = "[KEYS]\nMouseToggle=Ctrl+Alt+#58\n"
# A click or key travels through the X server and the overlay's event loop; what has not happened after
# this long will not happen.
SETTLE = 1.2


def counting(text):
    return "▷DIE◁" in (text or "")


class ClickThroughTest(unittest.TestCase):

    def setUp(self):
        self.beneath = ColourWindow(BENEATH)
        self.addCleanup(self.beneath.close)
        time.sleep(0.3)
        self.overlay = Overlay(settings=SETTINGS)
        self.game = GameWindow()
        self.addCleanup(self.game.close)
        pointer_park()

    def tearDown(self):
        self.overlay.close()
        assert_no_sanitizer_report(self, self.overlay)

    def marks(self):
        return self.overlay.find_all(role="label", name=MARK, showing=True)

    def boxes(self):
        overlay = self.overlay
        return [overlay.is_checked(overlay.find(role="check box", name=name, showing=None))
                for name in ("마우스 사용", "배경 투명")]

    def toggle(self, on):
        self.game.focus()
        key("ctrl+alt+m")
        wait_for(lambda: bool(self.marks()) == on, timeout=5, what=f"the mark {'shown' if on else 'gone'}")

    def click_reaches_beneath(self, node, what):
        before = len(self.beneath.presses())
        x, y = self.overlay.centre(node)
        click_at(x, y)
        wait_for(lambda: len(self.beneath.presses()) > before, timeout=5, what=f"a click on {what} beneath")
        self.assertEqual(self.beneath.presses()[before:], [(x, y)], what)

    def assert_mark_drawn(self, name):
        path = screenshot(name)
        left, top, width, height = extents(self.marks()[0])
        shot = Shot(path)
        # Amber, never the colour beneath: the mark is drawn, a see-through board's hole does not swallow it.
        inside = [rgb for _, _, rgb in shot.pixels(left + 2, top + 2, width - 4, height - 4)]
        amber = sum(1 for rgb in inside if near(rgb, (255, 200, 64), tolerance=12))
        self.assertGreater(amber, len(inside) // 2, f"the mark's face in {path}")
        self.assertFalse(any(near(rgb, BENEATH) for rgb in inside), path)

    def test_clicks_go_beneath_while_the_keys_still_act_and_the_key_turns_it_off(self):
        overlay = self.overlay
        boxes = self.boxes()
        self.assertEqual(boxes, [True, True], "the default options: mouse on, see-through background")

        # The see-through board shows its mark among its controls.
        overlay.select_tab(BUYODO)
        self.assertEqual(self.marks(), [])
        self.toggle(True)
        self.assert_mark_drawn("click-through-buyodo")
        self.click_reaches_beneath(slot_buttons(overlay)[5], "부유도 slot 5")
        self.toggle(False)

        overlay.select_tab(HYULPOONG)
        self.toggle(True)
        self.assert_mark_drawn("click-through-hyulpoong")
        idle = {k: slot_buttons(overlay)[k].name for k in (7, 8, 9)}
        for k in (7, 8, 9):
            self.click_reaches_beneath(slot_buttons(overlay)[k], f"slot {k}")
        # The tab captions too: the tab stays.
        self.click_reaches_beneath(overlay.find(role="page tab", name=BUYODO), "the 부유도 tab")
        time.sleep(SETTLE)
        self.assertEqual(overlay.selected_tab(), HYULPOONG)
        self.assertEqual({k: slot_buttons(overlay)[k].name for k in (7, 8, 9)}, idle, "no click reached the board")

        # The keys still drive the board, and the options are as they were.
        self.game.focus()
        key("KP_7")
        wait_for(lambda: counting(overlay.slot_text(7)), timeout=5, what="slot 7 counting from its key")
        self.assertEqual(self.boxes(), boxes)

        # Off again: the board takes clicks, and nothing more goes beneath.
        self.toggle(False)
        presses = len(self.beneath.presses())
        overlay.click(slot_buttons(overlay)[8])
        wait_for(lambda: counting(overlay.slot_text(8)), timeout=5, what="slot 8 counting from a click")
        screenshot("click-through-off-hyulpoong")
        self.assertEqual(len(self.beneath.presses()), presses)
        self.assertEqual(self.boxes(), boxes)


if __name__ == "__main__":
    unittest.main()
