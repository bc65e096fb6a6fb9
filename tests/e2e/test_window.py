"""The overlay's window effects as other programs see them: opacity, staying above, clicks that pass
through the see-through background of a board to the window beneath, and "보이기/숨기기" bringing the
window back exactly where it was."""

import os
import random
import re
import subprocess
import time
import unittest

import pyatspi

from harness import (GameWindow, Overlay, OverlayTestCase, assert_no_sanitizer_report, click_without_sync,
                     client_area, focused_window, frame_of, key, net_wm_state, opacity_for_alpha, run,
                     screenshot, wait_for, window_at, window_opacity)


def click(overlay, node):
    # The same control is clicked twice in a row here: no waiting for a pointer move.
    click_without_sync(*overlay.centre(node))


class OpacityTest(OverlayTestCase):
    settings = "[BACKGROUND]\nIsVisible=0\nTransparencyRate=100\n"

    def opacity(self):
        return window_opacity(self.overlay.window)

    def wait_opacity(self, alpha, what):
        wait_for(lambda: self.opacity() == opacity_for_alpha(alpha), what=what)

    def test_window_opacity_follows_the_track_bar(self):
        overlay = self.overlay
        # Opaque: no property at all, or the full value.
        self.assertIn(self.opacity(), (None, opacity_for_alpha(255)))

        click(overlay, overlay.find(role="slider", name="투명도"))
        key("Home")
        self.wait_opacity(76, "30 % (alpha 76)")
        # The window manager's frame carries the value as well: it is what a compositor reads.
        frame = frame_of(overlay.window)
        if frame != overlay.window:
            wait_for(lambda: window_opacity(frame) == opacity_for_alpha(76), what="the frame at 30 %")
        for _ in range(20):
            key("Right")
        self.wait_opacity(127, "50 % (alpha 127)")
        key("End")
        self.wait_opacity(255, "100 %")

    def test_see_through_background_is_opaque_until_the_next_opacity(self):
        overlay = self.overlay
        click(overlay, overlay.find(role="slider", name="투명도"))
        key("Home")
        self.wait_opacity(76, "30 %")

        background = overlay.find(role="check box", name="배경 투명")
        click(overlay, background)
        self.wait_opacity(255, "colour-key mode: fully opaque")
        click(overlay, background)
        wait_for(lambda: not overlay.is_checked(background), what="배경 투명 unticked")
        time.sleep(0.3)
        self.assertEqual(self.opacity(), opacity_for_alpha(255), "the colour key stays until the next opacity")

        click(overlay, overlay.find(role="slider", name="투명도"))
        key("Home")
        key("Right")
        self.wait_opacity(79, "31 % (alpha 79)")


class AboveTest(OverlayTestCase):
    def test_above_state_follows_the_box(self):
        overlay = self.overlay
        box = overlay.find(role="check box", name="항상 위로")
        self.assertTrue(overlay.is_checked(box))
        self.assertIn("_NET_WM_STATE_ABOVE", net_wm_state(overlay.window))

        click(overlay, box)
        wait_for(lambda: "_NET_WM_STATE_ABOVE" not in net_wm_state(overlay.window), what="above state removed")
        self.assertFalse(overlay.is_checked(box))
        click(overlay, box)
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in net_wm_state(overlay.window), what="above state back")


class ClickThroughTest(OverlayTestCase):
    """Default settings: 배경 투명 is on, so a board's background lets clicks through."""

    def setUp(self):
        super().setUp()
        self.beneath = subprocess.Popen(["xmessage", "-name", "beneath", "-geometry", "1200x950+10+10", "beneath"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.beneath_window = wait_for(
            lambda: run("xdotool", "search", "--onlyvisible", "--name", "^beneath$", check=False).split(),
            what="the window beneath")[0]
        time.sleep(0.3)

    def tearDown(self):
        self.beneath.terminate()
        self.beneath.wait()
        super().tearDown()

    def beneath_ids(self):
        return {self.beneath_window, frame_of(self.beneath_window)}

    def overlay_ids(self):
        return {self.overlay.window, frame_of(self.overlay.window)}

    def empty_spot(self):
        """A point on the shown board, well away from every control and below the tab captions."""
        overlay = self.overlay
        dialog = overlay.find(role="dialog").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        tabs = overlay.find(role="page tab list").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        boxes = []
        for node in overlay.find_all(showing=True):
            try:
                if node.getRoleName() in ("dialog", "filler", "page tab list", "page tab"):
                    continue
                e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            except Exception:
                continue
            if e.width > 0 and e.height > 0:
                boxes.append((e.x, e.y, e.x + e.width, e.y + e.height))
        margin = 10
        top = tabs.y + tabs.height + margin
        candidates = []
        for y in range(top, dialog.y + dialog.height - margin, 4):
            for x in range(dialog.x + margin, dialog.x + dialog.width - margin, 4):
                if all(x < l - margin or x > r + margin or y < t - margin or y > b + margin for l, t, r, b in boxes):
                    candidates.append((x, y))
        self.assertTrue(candidates, "an empty spot on the board")
        centre = (dialog.x + dialog.width // 2, dialog.y + dialog.height // 2)
        return min(candidates, key=lambda p: (p[0] - centre[0]) ** 2 + (p[1] - centre[1]) ** 2)

    def test_a_click_on_the_see_through_background_reaches_the_window_beneath(self):
        overlay = self.overlay
        overlay.activate()
        self.assertIn("_NET_WM_STATE_ABOVE", net_wm_state(overlay.window))
        overlay.select_tab("혈풍사막")
        wait_for(lambda: overlay.slot_text(9), what="the 혈풍사막 slot buttons")
        x, y = self.empty_spot()
        screenshot("window-colour-key-board")

        self.assertIn(window_at(x, y), self.beneath_ids())
        click_without_sync(x, y)
        wait_for(lambda: focused_window() in self.beneath_ids(), what="focus on the window beneath")

        # The slot buttons and the tab captions stay the overlay's.
        slot = overlay.find(role="push button", name=overlay.slot_text(5))
        self.assertIn(window_at(*overlay.centre(slot)), self.overlay_ids())
        tab = overlay.find(role="page tab", name="부유도")
        self.assertIn(window_at(*overlay.centre(tab)), self.overlay_ids())

        # With the background made solid again (it shows from the next tab change) the spot is the overlay's.
        overlay.select_tab("시작하기전에...")
        background = overlay.find(role="check box", name="배경 투명")
        click(overlay, background)
        wait_for(lambda: not overlay.is_checked(background), what="배경 투명 unticked")
        overlay.select_tab("혈풍사막")
        self.assertIn(window_at(x, y), self.overlay_ids())
        screenshot("window-solid-board")


class ShowHideTest(unittest.TestCase):
    """"보이기/숨기기" bound to F7, pressed while the game has the focus: each time the window shows again its
    frame is where the window manager had it, to the pixel, and the session keeps that place."""

    def setUp(self):
        self.game = GameWindow()
        self.addCleanup(self.game.close)
        f7 = re.search(r"keycode\s+(\d+) = F7\b", run("xmodmap", "-pke")).group(1)
        self.overlay = Overlay(settings=f"[KEYS]\nShowHide=#{f7}\n")

    def tearDown(self):
        self.overlay.close()
        assert_no_sanitizer_report(self, self.overlay)

    def frame(self):
        """The frame's rectangle on the screen; the window manager makes a new frame at each map."""
        return client_area(frame_of(self.overlay.window))

    def mapped(self):
        return "IsViewable" in run("xwininfo", "-id", self.overlay.window, check=False)

    def saved_place(self):
        path = os.path.join(self.overlay.workdir, "Vek Timer Session.ini")
        if not os.path.exists(path):
            return None
        with open(path) as f:
            found = re.search(r"^Window=(-?\d+),(-?\d+)$", f.read(), re.M)
        return (int(found.group(1)), int(found.group(2))) if found else None

    def test_the_window_comes_back_where_it_was_every_time(self):
        # A place of the player's, away from where the window manager put it.
        run("xdotool", "windowmove", "--sync", self.overlay.window, "333", "222", check=False)
        wait_for(lambda: self.frame()[:2] != (0, 0) and self.saved_place() == self.frame()[:2], timeout=10,
                 what="the moved window's place saved")
        place = self.frame()
        self.game.focus()
        # Presses a toggle apart, from a few milliseconds (a quick pair) to half a second; a show that
        # comes back somewhere else stays wrong until the next, so it is read after each show.
        rhythm = random.Random(42)
        for i in range(40):
            gap = rhythm.choice([0, 0.005, 0.05, 0.2, 0.5])
            key("F7")
            if gap:
                time.sleep(gap)
            key("F7")
            wait_for(self.mapped, timeout=5, what=f"the window shown again ({i})")
            try:
                wait_for(lambda: self.frame() == place, timeout=5)
            except AssertionError:
                self.fail(f"show {i} (gap {gap} s): the frame at {self.frame()}, not back at {place}")
            if rhythm.random() < 0.3:
                time.sleep(rhythm.choice([0.1, 0.6]))
        # Kept still a while: it stays, and the session has its place.
        time.sleep(1)
        self.assertEqual(self.frame(), place)
        wait_for(lambda: self.saved_place() == place[:2], timeout=5,
                 what=f"Window={place[0]},{place[1]} in the session: {self.saved_place()}")
        self.assertEqual(self.game.window, focused_window(), "the game keeps the keyboard")


if __name__ == "__main__":
    unittest.main()
