"""Clicks on the boards with the "마우스 사용" option on and off, as the settings file sets it at start."""

import re
import time
import unittest

from harness import GameWindow, OverlayTestCase, key, screenshot, slot_buttons, wait_for

COUNTING_7 = re.compile(r"^\[7 Key\]\n혈돼\n▷DIE◁\n14분 5\d초$")
IDLE_7 = "[7 Key]\n혈돼\n"


class MouseOnTest(OverlayTestCase):
    settings = "[BACKGROUND]\nIsVisible=0\n[MOUSE]\nIsUse=1\n"

    def test_a_click_starts_a_slot_and_the_controls_take_clicks(self):
        overlay = self.overlay
        overlay.select_tab("혈풍사막")
        overlay.click(slot_buttons(overlay)[7])
        wait_for(lambda: COUNTING_7.match(slot_buttons(overlay)[7].name), timeout=2, what="slot 7 counting")

        box = overlay.find(role="check box", name="- 10 초")
        overlay.click(box)
        wait_for(lambda: overlay.is_checked(box), timeout=2, what="the box ticked by a click")
        overlay.click(box)
        wait_for(lambda: not overlay.is_checked(box), timeout=2, what="the box unticked by a click")

        screenshot("mouse-on-slot-7")
        overlay.click(overlay.find(role="push button", name="리셋"))
        wait_for(lambda: slot_buttons(overlay)[7].name == IDLE_7, timeout=2, what="the board reset by 리셋")


class MouseOffTest(OverlayTestCase):
    settings = "[MOUSE]\nIsUse=0\n"

    def test_clicks_do_nothing_but_the_tabs_and_keys_still_work(self):
        overlay = self.overlay
        self.assertFalse(overlay.is_checked(overlay.find(role="check box", name="마우스 사용")))

        overlay.select_tab("혈풍사막")
        overlay.click(slot_buttons(overlay)[7])
        box = overlay.find(role="check box", name="- 10 초")
        overlay.click(box)
        time.sleep(1.2)
        self.assertEqual(slot_buttons(overlay)[7].name, IDLE_7)
        self.assertFalse(overlay.is_checked(box))

        # The tab strip still takes clicks; so does nothing on the 부유도 board.
        overlay.select_tab("부유도")
        overlay.click(slot_buttons(overlay)[5])
        time.sleep(1.2)
        self.assertEqual(slot_buttons(overlay)[5].name, "[5 Key]\n월석고룡\n")
        self.assertEqual(slot_buttons(overlay)[1].name, "[1 Key]\n빙백신조\n")

        # Keys from the game still drive the board.
        game = GameWindow()
        try:
            game.focus()
            key("KP_5")
            wait_for(lambda: "▷DIE◁" in slot_buttons(overlay)[1].name, timeout=2, what="the chain from keypad 5")
        finally:
            game.close()

        # Turning the option on in the settings page lets the board take clicks again.
        overlay.select_tab("시작하기전에...")
        mouse = overlay.find(role="check box", name="마우스 사용")
        overlay.click(mouse)
        wait_for(lambda: overlay.is_checked(mouse), timeout=2, what="마우스 사용 ticked")
        overlay.select_tab("혈풍사막")
        overlay.click(slot_buttons(overlay)[7])
        wait_for(lambda: COUNTING_7.match(slot_buttons(overlay)[7].name), timeout=2, what="slot 7 counting")


if __name__ == "__main__":
    unittest.main()
