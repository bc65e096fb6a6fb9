"""The keyboard focus under openbox: clicks on a shown board act but leave the focus with the game, the
settings page takes it for its list, and the overlay can still be activated on purpose."""

import re
import time
import unittest

from harness import GameWindow, OverlayTestCase, focused_window, run, slot_buttons, wait_for

COUNTING_7 = re.compile(r"^\[7 Key\]\n혈돼\n▷DIE◁\n14분 5\d초$")
IDLE_7 = "[7 Key]\n혈돼\n"


def accepts_input(window):
    """The input field of the window's WM_HINTS, as xprop reads it."""
    out = run("xprop", "-id", window, "WM_HINTS", check=False)
    found = re.search(r"accepts input or input focus: (True|False)", out)
    return found.group(1) == "True" if found else None


class FocusTest(OverlayTestCase):
    settings = "[BACKGROUND]\nIsVisible=0\n[MOUSE]\nIsUse=1\n"

    def setUp(self):
        super().setUp()
        self.game = GameWindow()
        self.addCleanup(self.game.close)

    def assert_game_keeps_focus(self, what):
        # The window manager's offer and the overlay's answer take a moment: look again after it.
        time.sleep(0.4)
        self.assertEqual(focused_window(), self.game.window, f"after {what}, the game still has the focus")

    def test_clicks_on_a_shown_board_act_and_leave_the_focus_with_the_game(self):
        overlay = self.overlay
        self.assertTrue(accepts_input(overlay.window), "the settings page takes the focus")
        overlay.select_tab("혈풍사막")
        self.assertFalse(accepts_input(overlay.window), "a board does not take it on a click")
        self.game.focus()

        overlay.click(slot_buttons(overlay)[7])
        wait_for(lambda: COUNTING_7.match(slot_buttons(overlay)[7].name), timeout=2, what="slot 7 counting")
        self.assert_game_keeps_focus("a click on a slot")

        box = overlay.find(role="check box", name="- 10 초")
        overlay.click(box)
        wait_for(lambda: overlay.is_checked(box), timeout=2, what="- 10 초 ticked by a click")
        self.assert_game_keeps_focus("a click on - 10 초")
        overlay.click(box)
        wait_for(lambda: not overlay.is_checked(box), timeout=2, what="- 10 초 unticked by a click")

        overlay.click(overlay.find(role="push button", name="리셋"))
        wait_for(lambda: slot_buttons(overlay)[7].name == IDLE_7, timeout=2, what="the board reset by 리셋")
        self.assert_game_keeps_focus("a click on 리셋")

        overlay.select_tab("부유도")
        self.assert_game_keeps_focus("a click on a board tab")
        overlay.click(slot_buttons(overlay)[5])
        wait_for(lambda: "▷DIE◁" in slot_buttons(overlay)[1].name, timeout=2, what="the chain from slot 5")
        self.assert_game_keeps_focus("a click on a 부유도 slot")

        # The settings tab: the click that shows it is still one on a board, its list then takes the focus.
        overlay.select_tab("시작하기전에...")
        self.assert_game_keeps_focus("a click on the settings tab")
        self.assertTrue(accepts_input(overlay.window))
        overlay.click(overlay.find(role="combo box"))
        wait_for(lambda: focused_window() != self.game.window, timeout=3, what="the focus leaving the game")
        run("xdotool", "key", "Escape")
        wait_for(lambda: focused_window() == overlay.window, timeout=3, what="the overlay focused")

    def test_a_board_can_still_be_activated_on_purpose(self):
        # A task bar, a pager or the window manager's keys ask for the focus without a click: it is taken.
        overlay = self.overlay
        overlay.select_tab("혈풍사막")
        self.game.focus()
        run("xdotool", "windowactivate", "--sync", overlay.window, timeout=10)
        wait_for(lambda: focused_window() == overlay.window, timeout=3, what="the overlay focused")
        # And a click after that keeps it where it is.
        self.game.focus()
        overlay.click(slot_buttons(overlay)[5])
        wait_for(lambda: "▷DIE◁" in slot_buttons(overlay)[5].name, timeout=2, what="slot 5 counting")
        self.assert_game_keeps_focus("a click after an activation")


class FocusMouseOffTest(OverlayTestCase):
    settings = "[BACKGROUND]\nIsVisible=0\n[MOUSE]\nIsUse=0\n"

    def test_a_click_on_a_board_that_ignores_the_mouse_leaves_the_focus_too(self):
        overlay = self.overlay
        overlay.select_tab("혈풍사막")
        game = GameWindow()
        try:
            game.focus()
            overlay.click(slot_buttons(overlay)[7])
            time.sleep(0.6)
            self.assertEqual(slot_buttons(overlay)[7].name, IDLE_7)
            self.assertEqual(focused_window(), game.window)
        finally:
            game.close()


if __name__ == "__main__":
    unittest.main()
