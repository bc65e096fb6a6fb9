"""The two boards driven by the desktop's keypad while another window (the game) holds the focus.

One overlay serves every test here; each test starts from reset boards. Keys are typed with xdotool
into the focused game window and reach the overlay through its global key listener; texts are read
through the accessibility bus."""

import re
import time
import unittest

import pyatspi

from harness import (GameAndOverlayTestCase, key, key_down, key_up, mean_colour, run, screenshot,
                     set_num_lock, slot_buttons, summary_text, wait_for)

HYULPOONG = "혈풍사막"
BUYODO = "부유도"
SETTINGS = "시작하기전에..."

HYULPOONG_NAMES = {1: "무막 옆 사갈", 2: "흰길 사갈", 3: "지휘 사갈", 4: "무막 뒤 사갈", 5: "중앙 돼지2",
                   6: "혼막 사갈", 7: "혈돼", 8: "중앙 돼지1", 9: "언덕 돼지"}
BUYODO_NAMES = {1: "빙백신조", 2: "대왕고룡", 3: "월각수", 4: "폭열신조", 5: "월석고룡", 6: "수호신장"}
NAMES = {HYULPOONG: HYULPOONG_NAMES, BUYODO: BUYODO_NAMES}

# Typed keys travel through the X server, the listener's thread and the overlay's event loop; anything
# that has not happened after this long will not happen.
SETTLE = 1.2


def idle_text(board, slot):
    return f"[{slot} Key]\n{NAMES[board][slot]}\n"


def counting(board, slot, minutes, seconds_pattern=r"\d{1,2}", correction=""):
    """Pattern of a Counting slot's text: label, mark, "M분 S초", correction mark."""
    return re.compile(re.escape(idle_text(board, slot)) + "▷DIE◁\n" + f"{minutes}분 {seconds_pattern}초"
                      + re.escape(correction) + "$")


class BoardKeysTest(GameAndOverlayTestCase):
    @classmethod
    def tearDownClass(cls):
        set_num_lock(False)
        super().tearDownClass()

    # What a board shows

    def board_texts(self, board):
        """Slot texts of one board, by key, whether its page is shown or not."""
        names = NAMES[board]
        texts = {}
        for node in self.overlay.find_all(role="push button"):
            match = re.match(r"\[(\d) Key\]\n([^\n]*)\n", node.name or "")
            if match and names.get(int(match.group(1))) == match.group(2):
                texts[int(match.group(1))] = node.name
        self.assertEqual(sorted(texts), sorted(names), f"the slot buttons of {board}")
        return texts

    def idle_slots(self, board):
        return sorted(k for k, t in self.board_texts(board).items() if t == idle_text(board, k))

    def assert_all_idle(self, board):
        self.assertEqual(self.board_texts(board), {k: idle_text(board, k) for k in NAMES[board]})

    def minus_ten_box(self):
        return self.overlay.find(role="check box", name="- 10 초")

    # Acting

    def show(self, tab):
        self.overlay.select_tab(tab)
        self.game.focus()

    def reset_both_boards(self):
        """Both boards reset and their minus-ten options off; ends on the 혈풍사막 tab, game focused."""
        for board in (BUYODO, HYULPOONG):
            self.show(board)
            if self.overlay.is_checked(self.minus_ten_box()):
                key("KP_Subtract")
                wait_for(lambda: not self.overlay.is_checked(self.minus_ten_box()), what="the box unticked")
            key("Delete")
            wait_for(lambda: len(self.idle_slots(board)) == len(NAMES[board]), timeout=3,
                     what=f"{board} reset")

    def wait_text(self, board, slot, pattern, timeout=3.0):
        wait_for(lambda: pattern.match(self.board_texts(board)[slot]), timeout=timeout,
                 what=f"{board} slot {slot} to match {pattern.pattern!r}")

    # Tests

    def test_keypad_5_counts_within_a_second_and_delete_resets_only_the_shown_board(self):
        self.reset_both_boards()
        self.show(BUYODO)
        key("KP_3")  # 월각수 restarts at 1020 s
        self.wait_text(BUYODO, 3, counting(BUYODO, 3, 16))

        self.show(HYULPOONG)
        button = slot_buttons(self.overlay)[5]
        started = time.monotonic()
        key("KP_5")
        wait_for(lambda: counting(HYULPOONG, 5, 14, r"5\d").match(button.name), timeout=1.0,
                 interval=0.02, what="slot 5 counting")
        self.assertLess(time.monotonic() - started, 1.0)

        wait_for(lambda: re.match(r"^14분 5\d초 뒤 \[중앙 돼지2\]\n\n$", summary_text(self.overlay) or ""),
                 timeout=2, what="the summary naming 중앙 돼지2")
        self.assertEqual(self.idle_slots(HYULPOONG), [1, 2, 3, 4, 6, 7, 8, 9])

        key("KP_7")
        self.wait_text(HYULPOONG, 7, counting(HYULPOONG, 7, 14))
        # 중앙 돼지2 was started first, so it comes first; on the second line 혈돼 has its blank.
        wait_for(lambda: re.match(r"^14분 5\d초 뒤 \[중앙 돼지2\]\n14분 5\d초 뒤 \[혈돼\]\n$",
                                  summary_text(self.overlay) or ""),
                 timeout=2, what="the summary naming 중앙 돼지2 then 혈돼")
        screenshot("hyulpoong-two-running")

        key("Delete")
        wait_for(lambda: len(self.idle_slots(HYULPOONG)) == 9, timeout=SETTLE, what="혈풍사막 reset")
        wait_for(lambda: summary_text(self.overlay) == "\n\n", timeout=2, what="an empty summary")
        # The hidden board keeps counting.
        self.assertRegex(self.board_texts(BUYODO)[3], counting(BUYODO, 3, 16))

    def test_two_presses_within_100_ms_clear_the_slot_and_other_slots_do_not_interfere(self):
        self.reset_both_boards()
        run("xdotool", "key", "--delay", "40", "KP_3", "KP_3")
        time.sleep(SETTLE)
        self.assertEqual(self.board_texts(HYULPOONG)[3], idle_text(HYULPOONG, 3))

        # A later press starts it afresh.
        time.sleep(0.3)
        key("KP_3")
        self.wait_text(HYULPOONG, 3, counting(HYULPOONG, 3, 6))

        # Quick presses of different slots each start their own slot.
        run("xdotool", "key", "--delay", "40", "KP_1", "KP_2", "KP_4")
        for slot in (1, 2, 4):
            self.wait_text(HYULPOONG, slot, counting(HYULPOONG, slot, 6))

    def test_keys_while_the_settings_tab_shows_change_nothing(self):
        self.reset_both_boards()
        key("KP_9")
        self.wait_text(HYULPOONG, 9, counting(HYULPOONG, 9, 14))

        self.show(SETTINGS)
        key("KP_5", "KP_2", "KP_Subtract", "Delete", "KP_1")
        time.sleep(SETTLE)

        self.assertEqual(self.idle_slots(HYULPOONG), [1, 2, 3, 4, 5, 6, 7, 8])
        self.assertRegex(self.board_texts(HYULPOONG)[9], counting(HYULPOONG, 9, 14))
        self.assert_all_idle(BUYODO)
        for box in self.overlay.find_all(role="check box", name="- 10 초"):
            self.assertFalse(self.overlay.is_checked(box))

    def test_buyodo_ignores_keypad_7_to_9_and_keypad_5_starts_the_chain(self):
        self.reset_both_boards()
        self.show(BUYODO)
        key("KP_7", "KP_8", "KP_9")
        time.sleep(SETTLE)
        self.assert_all_idle(BUYODO)
        self.assert_all_idle(HYULPOONG)  # hidden: keys do not reach it

        key("KP_5")  # 월석고룡 killed: both birds at 899 s, 대왕고룡 at 599 s
        self.wait_text(BUYODO, 1, counting(BUYODO, 1, 14, r"5\d"), timeout=SETTLE)
        self.wait_text(BUYODO, 4, counting(BUYODO, 4, 14, r"5\d"))
        self.wait_text(BUYODO, 2, counting(BUYODO, 2, 9, r"5\d"))
        self.assertEqual(self.idle_slots(BUYODO), [3, 5, 6])
        wait_for(lambda: re.match(r"^9분 5\d초 뒤 \[대왕고룡\]\n14분 5\d초 뒤 \[랜닭\]\n14분 5\d초 뒤 \[랜닭\]$",
                                  summary_text(self.overlay) or ""),
                 timeout=2, what="the chain in the summary")
        self.assert_all_idle(HYULPOONG)
        screenshot("buyodo-chain-running")

    def test_keypad_digits_work_with_num_lock_on_and_off(self):
        # The same physical keys under both of their names; keys 1, 5 and 9 of the keypad.
        cases = [
            (False, ("KP_End", "KP_Begin", "KP_Prior")),
            (False, ("KP_1", "KP_5", "KP_9")),
            (True, ("KP_1", "KP_5", "KP_9")),
            (True, ("KP_End", "KP_Begin", "KP_Prior")),
        ]
        try:
            for lock, names in cases:
                with self.subTest(num_lock=lock, keys=names):
                    self.reset_both_boards()
                    set_num_lock(lock)
                    # xdotool may switch NumLock itself to reach a keysym; it does so with the key events
                    # of the Num_Lock key, which the overlay does not act on.
                    key(*names)
                    for slot in (1, 5, 9):
                        self.wait_text(HYULPOONG, slot, counting(HYULPOONG, slot, r"\d+"), timeout=2)
                    self.assertEqual(self.idle_slots(HYULPOONG), [2, 3, 4, 6, 7, 8])
        finally:
            set_num_lock(False)

    def test_keypad_minus_toggles_the_minus_ten_box_on_release(self):
        self.reset_both_boards()
        key("KP_5")
        self.wait_text(HYULPOONG, 5, counting(HYULPOONG, 5, 14))
        box = self.minus_ten_box()

        key_down("KP_Subtract")
        try:
            time.sleep(SETTLE)
            self.assertFalse(self.overlay.is_checked(box), "the box ticks on the press already")
        finally:
            key_up("KP_Subtract")
        wait_for(lambda: self.overlay.is_checked(box), timeout=SETTLE, what="the box ticked on the release")
        time.sleep(0.3)
        x, y = self.overlay.centre(box)
        ext = box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        shot = screenshot("minus-ten-on")
        # The right part of the box, beyond its text.
        area = (ext.x + ext.width * 3 // 4, y - 2, max(2, ext.width // 6), 4)
        red, green, blue = mean_colour(shot, *area)
        self.assertGreater(green, 0.6, "the box stands on a green field while the option is on")
        self.assertLess(max(red, blue), 0.2)

        # Option on: a digit shifts a running slot by 10 s, and leaves an idle one alone.
        key("KP_5")
        self.wait_text(HYULPOONG, 5, counting(HYULPOONG, 5, 14, r"[34]\d", "(-10)"))
        key("KP_5")
        self.wait_text(HYULPOONG, 5, counting(HYULPOONG, 5, 14, r"[234]\d", "(-20)"))
        key("KP_2")
        key("Delete")  # resets the board, keeps the option
        wait_for(lambda: len(self.idle_slots(HYULPOONG)) == 9, timeout=SETTLE, what="혈풍사막 reset")
        self.assertTrue(self.overlay.is_checked(box))

        key("KP_Subtract")
        wait_for(lambda: not self.overlay.is_checked(box), timeout=SETTLE, what="the box unticked")
        time.sleep(0.3)
        shot = screenshot("minus-ten-off")
        red, green, blue = mean_colour(shot, *area)
        self.assertFalse(green > 0.6 and max(red, blue) < 0.2, "the box is still green")

        # Option off again: a digit starts the slot, with no correction.
        key("KP_5")
        self.wait_text(HYULPOONG, 5, counting(HYULPOONG, 5, 14))

    def test_running_ready_and_live_slots_on_screen(self):
        """Brings slots to Ready and Live with the minus-ten option, and takes a picture of the board."""
        self.reset_both_boards()
        key(*[f"KP_{k}" for k in range(1, 10)])
        for slot in range(1, 10):
            self.wait_text(HYULPOONG, slot, counting(HYULPOONG, slot, r"\d+"))
        key("KP_Subtract")
        wait_for(lambda: self.overlay.is_checked(self.minus_ten_box()), what="the option on")
        # 419 s slots: 43 shifts leave 1 is Live, 41 leave 2 Ready.
        run("xdotool", "key", "--delay", "15", *(["KP_1"] * 43 + ["KP_2"] * 41))
        key("KP_Subtract")
        wait_for(lambda: not self.overlay.is_checked(self.minus_ten_box()), what="the option off")
        live = re.compile(re.escape(idle_text(HYULPOONG, 1)) + r"▶▶LIVE◀◀\n-\d+초\(-430\)$")
        ready = re.compile(re.escape(idle_text(HYULPOONG, 2)) + r"▷▶READY◀◁\n\d초\(-410\)$")
        self.wait_text(HYULPOONG, 1, live)
        self.wait_text(HYULPOONG, 2, ready)
        screenshot("hyulpoong-live-ready-counting")
        # Ready turns Live once its due time has passed.
        self.wait_text(HYULPOONG, 2, re.compile(re.escape(idle_text(HYULPOONG, 2)) + r"▶▶LIVE◀◀\n-\d+초\(-410\)$"),
                       timeout=15)
        self.assertRegex(self.board_texts(HYULPOONG)[3], counting(HYULPOONG, 3, r"[56]"))
        summary = summary_text(self.overlay)
        self.assertRegex(summary, r"^\d분 \d+초 뒤 \[(흰길 사갈|지휘 사갈|무막 뒤 사갈|혼막 사갈)\]\n")


if __name__ == "__main__":
    unittest.main()
