"""Keys of the player's choice, as a player on a laptop sets them: the "숫자패드 없음" preset through the
"키 설정" dialog, then Ctrl+Alt+3 starts slot 3 with the game focused while keypad 3 and a plain 3 do not;
the saved file brings the same keys back at the next start; a Ctrl released during another program's
keyboard grab does not stick; and the two toggles, bound in the dialog by pressing their keys, hide and
show the overlay and switch "클릭 통과" on any tab (test_click_through.py has what that mode does)."""

import os
import subprocess
import time
import unittest

from harness import (GameWindow, Overlay, key, key_down, key_up, run, screenshot, wait_for, window_geometry)

HYULPOONG = "혈풍사막"
SETTINGS = "시작하기전에..."
FILE = "Vek Timer Setting.ini"
# Slot 3 with Ctrl+Alt+3 for its key: its button names that key in place of "[3 Key]".
IDLE_3 = "[Ctrl+Alt+3]\n지휘 사갈\n"
GRAB_HELPER = os.environ.get("VEK_GRAB", "")
# Typed keys travel through the X server, the listener's thread and the overlay's event loop; anything
# that has not happened after this long will not happen.
SETTLE = 1.2


def counting(text):
    return "▷DIE◁" in (text or "")


def button_starting(overlay, prefix):
    """The dialog's push button whose name starts with the prefix ("3번 키: ")."""
    found = [n for n in overlay.find_all(role="push button", showing=True) if (n.name or "").startswith(prefix)]
    return found[0] if found else None


def slot_3_text(overlay):
    """The shown 혈풍사막 slot 3 button's text, found by its place's name whatever key it names."""
    found = [n.name for n in overlay.find_all(role="push button", showing=True) if "\n지휘 사갈\n" in (n.name or "")]
    return found[0] if found else None


def line_starting(overlay, prefix):
    for node in overlay.find_all(role="label"):
        if (node.name or "").startswith(prefix):
            return node.name
    return None


def last_key_line(overlay):
    for node in overlay.find_all(role="label"):
        if (node.name or "").startswith("마지막 키:"):
            return node.name
    return None


def read_text(path):
    if not os.path.exists(path):
        return ""
    with open(path) as f:
        return f.read()


def _succeeds(attempt):
    try:
        return attempt()
    except AssertionError:
        return False


def is_mapped(window):
    return "IsViewable" in run("xwininfo", "-id", str(window), check=False)


class KeyBindingsTest(unittest.TestCase):

    def setUp(self):
        self.game = GameWindow()
        self.overlays = []

    def tearDown(self):
        for overlay in self.overlays:
            overlay.close()
            err = overlay.stderr()
            self.assertNotIn("ERROR: AddressSanitizer", err)
            self.assertNotIn("runtime error:", err)
        self.game.close()

    def start(self, workdir=None):
        overlay = Overlay(workdir=workdir)
        self.overlays.append(overlay)
        return overlay

    def open_key_dialog(self, overlay):
        overlay.activate()
        overlay.click(overlay.find(role="push button", name="키 설정"))
        overlay.find(role="push button", name="숫자패드 없음", timeout=10)

    def close_key_dialog(self, overlay, button="확인"):
        overlay.click(overlay.find(role="push button", name=button))
        wait_for(lambda: not overlay.find_all(role="push button", name="숫자패드 없음", showing=True),
                 what="the key dialog closed")

    def board_with_game_focused(self, overlay):
        overlay.select_tab(HYULPOONG)
        self.game.focus()
        # A press right after the start would read as a quick second press of a fresh board.
        time.sleep(0.6)

    def assert_slot_3_idle_after(self, overlay, *keys):
        key(*keys)
        time.sleep(SETTLE)
        self.assertEqual(slot_3_text(overlay), IDLE_3, f"after {keys}")

    def test_the_no_keypad_preset_binds_ctrl_alt_and_comes_back_from_the_saved_file(self):
        overlay = self.start()
        self.open_key_dialog(overlay)
        overlay.click(overlay.find(role="push button", name="숫자패드 없음"))
        wait_for(lambda: button_starting(overlay, "3번 키: Ctrl+Alt+3"), what="the preset shown")
        self.assertIsNotNone(button_starting(overlay, "리셋: Ctrl+Alt+0"))
        self.assertIsNotNone(button_starting(overlay, "보이기/숨기기: 없음"))
        self.close_key_dialog(overlay)

        # The key line and the slot buttons name the keys bound now.
        self.assertEqual(line_starting(overlay, "전역 키:"),
                         "전역 키: 켜짐. 게임 창에 초점이 있어도 Ctrl+Alt+1~9 키를 듣습니다.")
        for board, place, shown in ((HYULPOONG, "\n언덕 돼지\n", "[Ctrl+Alt+9]\n언덕 돼지\n"),
                                    ("부유도", "\n빙백신조\n", "[Ctrl+Alt+1]\n빙백신조\n")):
            overlay.select_tab(board)
            names = [n.name for n in overlay.find_all(role="push button", showing=True)]
            self.assertIn(shown, names)
            self.assertFalse([n for n in names if n.startswith("[") and " Key]" in n], board)
            screenshot(f"key-lines-ctrl-alt-{'hyulpoong' if board == HYULPOONG else 'buyodo'}")

        self.board_with_game_focused(overlay)
        # Keypad 3 and a plain 3 are no keys now; neither is Ctrl+Alt+3 with Shift held as well.
        self.assert_slot_3_idle_after(overlay, "KP_3", "3", "shift+ctrl+alt+3", "ctrl+3")
        key("ctrl+alt+3")
        wait_for(lambda: counting(slot_3_text(overlay)), timeout=5, what="slot 3 counting")
        self.assertTrue(slot_3_text(overlay).startswith("[Ctrl+Alt+3]\n지휘 사갈\n▷DIE◁\n"))
        screenshot("key-lines-ctrl-alt-hyulpoong-counting")
        self.assertEqual(last_key_line(overlay), "마지막 키: Ctrl+Alt+3")
        # Ctrl+Alt+0 is "리셋" now.
        key("ctrl+alt+0")
        wait_for(lambda: slot_3_text(overlay) == IDLE_3, timeout=5, what="the board reset")

        # Saved, and read back at the next start.
        overlay.select_tab(SETTINGS)
        overlay.activate()
        path = os.path.join(overlay.workdir, FILE)
        overlay.click(overlay.find(role="push button", name="설정 저장"))
        wait_for(lambda: "[KEYS]" in read_text(path), what="the keys saved")
        self.assertIn("Slot3=Ctrl+Alt+#", read_text(path))
        workdir = overlay.workdir
        overlay.close()
        self.overlays.remove(overlay)

        again = self.start(workdir)
        self.board_with_game_focused(again)
        self.assert_slot_3_idle_after(again, "KP_3", "3")
        key("ctrl+alt+3")
        wait_for(lambda: counting(slot_3_text(again)), timeout=5, what="slot 3 counting after the restart")

    def test_a_ctrl_released_during_another_programs_keyboard_grab_does_not_stick(self):
        self.assertTrue(GRAB_HELPER, "VEK_GRAB names the grab helper")
        overlay = self.start()
        self.open_key_dialog(overlay)
        overlay.click(overlay.find(role="push button", name="숫자패드 없음"))
        self.close_key_dialog(overlay)
        self.board_with_game_focused(overlay)

        key_down("ctrl")
        key_down("alt")
        grabber = subprocess.Popen([GRAB_HELPER], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(grabber.stdout.readline(), "grabbed\n")
            key_up("alt")
            key_up("ctrl")
        finally:
            grabber.kill()
            grabber.wait()
        self.game.focus()
        # Had Ctrl and Alt stuck down, the plain 3 would be Ctrl+Alt+3.
        self.assert_slot_3_idle_after(overlay, "3")
        key("ctrl+alt+3")
        wait_for(lambda: counting(slot_3_text(overlay)), timeout=5, what="slot 3 counting")

    def test_the_toggles_bound_by_their_keys_hide_the_overlay_and_switch_click_through_on_any_tab(self):
        overlay = self.start()
        self.open_key_dialog(overlay)
        for name, keys, shown in (("보이기/숨기기", "F7", "F7"), ("클릭 통과", "ctrl+alt+m", "Ctrl+Alt+M")):
            overlay.click(button_starting(overlay, name + ": "))
            wait_for(lambda: button_starting(overlay, name + ": 키를 누르세요"), what=f"{name} waiting")
            key(keys)
            wait_for(lambda: button_starting(overlay, f"{name}: {shown}"), what=f"{name} bound to {shown}")
        self.close_key_dialog(overlay)

        mouse = overlay.find(role="check box", name="마우스 사용")
        background = overlay.find(role="check box", name="배경 투명")
        self.assertTrue(overlay.is_checked(mouse))
        self.assertTrue(overlay.is_checked(background))

        for tab in (HYULPOONG, SETTINGS):
            overlay.select_tab(tab)
            self.game.focus()
            place = window_geometry(overlay.window)
            key("F7")
            wait_for(lambda: not is_mapped(overlay.window), timeout=5, what=f"the overlay hidden on {tab}")
            time.sleep(0.3)
            key("F7")
            wait_for(lambda: is_mapped(overlay.window), timeout=5, what=f"the overlay shown again on {tab}")
            wait_for(lambda: window_geometry(overlay.window) == place, timeout=5, what="the overlay where it was")
            self.assertEqual(run("xdotool", "getwindowfocus").strip(), self.game.window,
                             "the game keeps the keyboard")
            self.assertEqual(overlay.selected_tab(), tab)

        def mark_shown():
            return bool(overlay.find_all(role="label", name="클릭 통과", showing=True))

        # On the settings page: a click on a tab caption goes past the overlay while the mode is on.
        overlay.select_tab(SETTINGS)
        self.game.focus()
        key("ctrl+alt+m")
        wait_for(lambda: last_key_line(overlay) == "마지막 키: Ctrl+Alt+M", timeout=5, what="the key heard")
        overlay.click(overlay.find(role="page tab", name=HYULPOONG))
        time.sleep(SETTLE)
        self.assertEqual(overlay.selected_tab(), SETTINGS)
        key("ctrl+alt+m")

        def tab_taken():
            overlay.click(overlay.find(role="page tab", name=HYULPOONG))
            return wait_for(lambda: overlay.selected_tab() == HYULPOONG, timeout=0.5, what="the tab")

        # Off again: the caption takes the click, once the key has been heard.
        wait_for(lambda: _succeeds(tab_taken), timeout=15, what="the tab taking clicks again")
        # On a board: its mark comes and goes with the key.
        self.game.focus()
        key("ctrl+alt+m")
        wait_for(mark_shown, timeout=5, what="the click-through mark")
        key("ctrl+alt+m")
        wait_for(lambda: not mark_shown(), timeout=5, what="the mark gone after the second press")
        self.assertTrue(overlay.is_checked(overlay.find(role="check box", name="마우스 사용", showing=None)))
        self.assertTrue(overlay.is_checked(overlay.find(role="check box", name="배경 투명", showing=None)))
        self.assertEqual(last_key_line(overlay), "마지막 키: Ctrl+Alt+M")


if __name__ == "__main__":
    unittest.main()
