"""The overlay's window effects as other programs see them: opacity, staying above, and clicks that pass
through the see-through background of a board to the window beneath."""

import subprocess
import time
import unittest

import pyatspi

from harness import (OverlayTestCase, click_without_sync, focused_window, frame_of, key, net_wm_state,
                     opacity_for_alpha, run, screenshot, wait_for, window_at, window_opacity)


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


if __name__ == "__main__":
    unittest.main()
