"""The desktop's keys as the player relies on them: heard while another program holds a keyboard grab,
never swallowed after a lost release, and the settings page's lines that say whether keys are heard and
which board key came last. Keys are typed with xdotool into another focused window (the game)."""

import os
import re
import subprocess
import time
import unittest

from harness import GameAndOverlayTestCase, Overlay, key, key_down, key_up, wait_for

HYULPOONG = "혈풍사막"
SETTINGS = "시작하기전에..."
GRAB_HELPER = os.environ.get("VEK_GRAB", "")
HEARD_ON_X11 = "전역 키: 켜짐. 게임 창에 초점이 있어도 숫자패드 키를 듣습니다."
HEARD_ON_WAYLAND = "전역 키: 켜짐. Wayland 세션에서는 X11 창(게임)에 초점이 있을 때 숫자패드 키를 듣습니다."
IDLE_3 = "[3 Key]\n지휘 사갈\n"
# The listener takes a key as released when nothing was heard of it for 1.5 s.
STALE_AFTER = 1.5


def label_texts(overlay):
    return [n.name for n in overlay.find_all(role="label", showing=True)]


def line_starting(overlay, prefix):
    return next((t for t in label_texts(overlay) if t.startswith(prefix)), None)


class GlobalKeysTest(GameAndOverlayTestCase):

    def setUp(self):
        # Every test starts from a reset 혈풍사막 board with the game focused.
        self.overlay.select_tab(HYULPOONG)
        self.game.focus()
        key("Delete")
        wait_for(lambda: self.overlay.slot_text(3) == IDLE_3, what="a reset board")
        time.sleep(0.6)  # a press right after a reset would read as a quick second press

    def slot3(self):
        return self.overlay.slot_text(3)

    def test_keys_are_heard_while_another_program_holds_a_keyboard_grab(self):
        self.assertTrue(GRAB_HELPER, "VEK_GRAB names the grab helper")
        grabber = subprocess.Popen([GRAB_HELPER], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(grabber.stdout.readline(), "grabbed\n")
            key("KP_3")
            wait_for(lambda: "▷DIE◁" in (self.slot3() or ""), timeout=5, what="slot 3 counting")
        finally:
            grabber.kill()
            grabber.wait()

    def test_a_press_after_a_lost_release_is_not_swallowed(self):
        # Keypad 3 goes down and its release never comes: slot 3 starts.
        key_down("KP_3")
        try:
            wait_for(lambda: "▷DIE◁" in (self.slot3() or ""), timeout=5, what="slot 3 counting")
            time.sleep(STALE_AFTER + 0.5)
            # The key goes down again (a restart), then a quick second press clears the slot. Had the
            # listener still taken the key for held, the first press would be lost and the second
            # would restart the slot instead.
            key_down("KP_3")
            key_up("KP_3")
            key("KP_3")
        finally:
            key_up("KP_3")
        wait_for(lambda: self.slot3() == IDLE_3, timeout=5, what="slot 3 cleared by the quick second press")

    def test_the_settings_page_names_the_last_board_key_and_never_another(self):
        self.overlay.select_tab(SETTINGS)
        self.game.focus()
        self.assertEqual(line_starting(self.overlay, "전역 키:"), HEARD_ON_X11)
        key("KP_5")
        wait_for(lambda: line_starting(self.overlay, "마지막 키:") == "마지막 키: 숫자패드 5", timeout=5,
                 what="the last key line")
        key("a", "1", "KP_0", "KP_Decimal", "Return")
        time.sleep(1.0)
        self.assertEqual(line_starting(self.overlay, "마지막 키:"), "마지막 키: 숫자패드 5")
        key("KP_Subtract")
        wait_for(lambda: line_starting(self.overlay, "마지막 키:") == "마지막 키: 숫자패드 -", timeout=5,
                 what="keypad minus named")


class WaylandSessionStatusTest(unittest.TestCase):
    def test_under_a_wayland_session_the_line_says_keys_come_from_x11_windows(self):
        overlay = Overlay(env={"WAYLAND_DISPLAY": "wayland-vek-test"})
        try:
            overlay.select_tab(SETTINGS)
            self.assertEqual(line_starting(overlay, "전역 키:"), HEARD_ON_WAYLAND)
        finally:
            overlay.close()


if __name__ == "__main__":
    unittest.main()
