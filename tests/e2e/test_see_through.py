"""See-through boards over a window of one known colour, read back from screenshots: the board's background
shows the colour beneath, its controls stay solid, no magenta pixel is ever shown, clicks on the background
reach the window beneath, and switching the mode back and forth leaves the same picture.

Run by tests/with-xvfb.sh, these cases meet the desktop it sets up: plain X11 here (no compositor: the
background is cut out of the window), a compositing manager in test_see_through_picom.py and XWayland under
sway in test_see_through_sway.py (there the window's alpha makes the background see-through)."""

import subprocess
import time
import unittest

import pyatspi

from harness import (ColourWindow, Overlay, Shot, assert_no_sanitizer_report, client_area, close_overlay, desktop,
                     desktop_screenshot, extents, pointer_click, pointer_park, run, select_tab_by_action,
                     set_checked, set_slider, wait_for)

# A colour that appears nowhere in the overlay's own pictures.
BENEATH = (32, 160, 96)
BOARDS = ("혈풍사막", "부유도")


def inside(box, x, y, margin=0):
    left, top, width, height = box
    return left - margin <= x < left + width + margin and top - margin <= y < top + height + margin


class SeeThroughCase(unittest.TestCase):
    """One overlay on default settings (see-through on) over a window of colour BENEATH."""

    scale = None  # QT_SCALE_FACTOR of the overlay
    settings = None

    def setUp(self):
        self.beneath = ColourWindow(BENEATH)
        self.addCleanup(self.beneath.close)
        time.sleep(0.3)
        self.overlay = Overlay(settings=self.settings,
                               env={"QT_SCALE_FACTOR": str(self.scale)} if self.scale else None)
        pointer_park()

    def tearDown(self):
        close_overlay(self.overlay)
        assert_no_sanitizer_report(self, self.overlay)

    def shot(self, name):
        return Shot(desktop_screenshot(f"see-through-{desktop()}-{name}"))

    def show_board(self, caption):
        select_tab_by_action(self.overlay, caption)
        wait_for(lambda: self.overlay.slot_text(6), what=f"the {caption} slot buttons")
        time.sleep(0.5)

    def layout(self):
        """The shown board's area on the screen and the boxes of its controls, from the accessibility bus."""
        overlay = self.overlay
        dialog = extents(overlay.find(role="dialog"))
        tabs = extents(overlay.find(role="page tab list"))
        fillers = [extents(node) for node in overlay.find_all(role="filler", showing=True)]
        # The board page starts right below the tab captions; everything from there to the window's bottom
        # edge is the board's area, the window's own strip below the tab control included.
        page_top = tabs[1] + tabs[3]
        page = (dialog[0], page_top, dialog[2], dialog[1] + dialog[3] - page_top)
        controls = []
        for node in overlay.find_all(showing=True):
            try:
                role = node.getRoleName()
                if role in ("dialog", "filler", "page tab list", "page tab"):
                    continue
                box = extents(node)
            except Exception:
                continue
            if box[2] > 0 and box[3] > 0 and inside(page, box[0], box[1]):
                controls.append((role, box))
        # The check box's accessible box holds its label only; the control is as wide as 리셋 above it.
        reset = next(box for role, box in controls if role == "push button" and box[1] < page_top + 30)
        return dialog, page, [(box[0], box[1], reset[0] + reset[2] - box[0], box[3]) if role == "check box"
                              else box for role, box in controls]

    def background(self, shot, page, controls):
        """The board's background in the picture: the page less its controls and 2 pixels around them."""
        return shot.area(*page, exclude=controls, margin=2)

    def check_see_through(self, shot, caption):
        dialog, page, controls = self.layout()
        self.assertGreaterEqual(len(controls), 10, f"{caption}: slot buttons, clock, summary, 리셋, - 10 초")
        self.assertEqual(shot.magenta()[:5], [], f"{caption}: no magenta pixel anywhere on the screen")

        background = self.background(shot, page, controls)
        seen, count = shot.share(background, BENEATH)
        self.assertGreater(count, 10000, caption)
        self.assertGreater(seen, 0.995, f"{caption}: the board's background shows the window beneath")
        # No piece of the window's frame stays: the bottom rows and the side columns show what lies beneath.
        inner = shot.area(page[0] + 2, page[1], page[2] - 4, page[3] - 4)
        edges = shot.positions(background & ~inner & ~shot.near(BENEATH))
        self.assertEqual(edges[:5], [], f"{caption}: no stray frame pixel at the window's edges")

        for box in controls:
            x, y, w, h = box
            solid, _ = shot.share(shot.area(x + 3, y + 3, w - 6, h - 6), BENEATH)
            self.assertLess(solid, 0.02, f"{caption}: the control at {box} stays solid")
        # Title bar, frame and tab strip above the board are the overlay's own.
        strip, _ = shot.share(shot.area(dialog[0], dialog[1], dialog[2], page[1] - dialog[1]), BENEATH)
        self.assertEqual(strip, 0.0, f"{caption}: the tab strip stays solid")


    def free_spot(self):
        """The point of the shown board's free area nearest to its middle."""
        _, page, controls = self.layout()
        free = [(x, y) for x in range(page[0] + 8, page[0] + page[2] - 8, 3)
                for y in range(page[1] + 8, page[1] + page[3] - 8, 3)
                if not any(inside(box, x, y, margin=6) for box in controls)]
        self.assertTrue(free, "a free spot on the board")
        centre = (page[0] + page[2] // 2, page[1] + page[3] // 2)
        return min(free, key=lambda p: (p[0] - centre[0]) ** 2 + (p[1] - centre[1]) ** 2)


class SeeThroughTest(SeeThroughCase):
    def test_a_board_background_shows_the_window_beneath_and_nothing_else_does(self):
        for caption in BOARDS:
            with self.subTest(board=caption):
                self.show_board(caption)
                self.check_see_through(self.shot(caption), caption)

        # The settings page has no see-through part.
        select_tab_by_action(self.overlay, "시작하기전에...")
        time.sleep(0.5)
        dialog = extents(self.overlay.find(role="dialog"))
        settings = self.shot("settings")
        seen, _ = settings.share(settings.area(*dialog), BENEATH)
        self.assertEqual(seen, 0.0, "the settings page is solid")

    def test_a_click_on_the_background_reaches_the_window_beneath(self):
        self.show_board("혈풍사막")
        x, y = self.free_spot()

        pointer_click(x, y)
        presses = wait_for(self.beneath.presses, what=f"the press at {x},{y} on the window beneath")
        self.assertEqual(presses, [(x, y)])

        # A slot button stays the overlay's: the press starts its timer and never reaches the window beneath.
        before = len(self.beneath.presses())
        slot = self.overlay.find(role="push button", name=self.overlay.slot_text(5))
        pointer_click(*self.overlay.centre(slot))
        wait_for(lambda: "▷DIE◁" in (self.overlay.slot_text(5) or ""), what="slot 5 counting")
        self.assertEqual(len(self.beneath.presses()), before)

    def test_switching_the_mode_ten_times_leaves_the_first_picture(self):
        overlay = self.overlay
        self.show_board("혈풍사막")
        _, page, controls = self.layout()
        first = self.shot("first")
        self.check_see_through(first, "first")
        background = self.background(first, page, controls)
        spot = self.free_spot()

        for round_ in range(10):
            select_tab_by_action(overlay, "시작하기전에...")
            set_checked(overlay, "배경 투명", False)
            # The window leaves see-through mode with the next opacity message.
            set_slider(overlay, 100)
            self.show_board("혈풍사막")
            solid = self.shot("solid") if round_ in (0, 9) else None
            if solid is not None:
                seen, _ = solid.share(solid.area(*page), BENEATH)
                self.assertEqual(seen, 0.0, f"round {round_}: the map picture covers the board again")
                self.assertEqual(solid.magenta()[:5], [])
                # Nothing of the window is cut out any more, neither for the eye nor for the pointer.
                pointer_click(*spot)
                time.sleep(0.5)
                self.assertEqual(self.beneath.presses(), [], f"round {round_}: the overlay takes the click")
                pointer_park()

            select_tab_by_action(overlay, "시작하기전에...")
            set_checked(overlay, "배경 투명", True)
            self.show_board("혈풍사막")

        last = self.shot("last")
        changed = Shot.positions(background & (first.array != last.array).any(axis=2))
        self.assertEqual(changed[:5], [], "the board's background is as it was the first time")
        self.check_see_through(last, "last")


class CompositorComingAndGoingTest(SeeThroughCase):
    """A compositor that starts or stops while a see-through board is shown: the board stays see-through
    and click-through. Starts its own compositor, so it runs on a plain X11 desktop only."""

    def test_the_board_stays_see_through_while_a_compositor_comes_and_goes(self):
        if desktop() != "x11":
            self.skipTest("needs a desktop without a compositor of its own")
        self.show_board("혈풍사막")
        self.check_see_through(self.shot("compositor-none"), "no compositor")

        compositor = subprocess.Popen(["picom", "--backend", "xrender", "--config", "/dev/null"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: run("xdotool", "search", "--name", "^picom$", check=False).strip(),
                     what="the compositor")
            time.sleep(1)
            self.check_see_through(self.shot("compositor-started"), "compositor started")
            # Shown anew under the compositor.
            select_tab_by_action(self.overlay, "시작하기전에...")
            self.show_board("혈풍사막")
            self.check_see_through(self.shot("compositor-running"), "compositor running")
        finally:
            compositor.terminate()
            compositor.wait()
        time.sleep(1)
        self.check_see_through(self.shot("compositor-stopped"), "compositor stopped")

        x, y = self.free_spot()
        pointer_click(x, y)
        self.assertEqual(wait_for(self.beneath.presses, what="the press on the window beneath"), [(x, y)])


class ScaledSeeThroughTest(SeeThroughCase):
    """Scaled UIs: the accessibility bus gives places in Qt's scaled units there (README, "Accessibility at
    scale"), so they are multiplied by the scale to find the controls on the screen."""

    def check_scaled(self):
        for caption in BOARDS:
            with self.subTest(board=caption):
                self.show_board(caption)
                self.check_scaled_board(caption)

    def check_scaled_board(self, caption):
        x, y, width, height = client_area(self.overlay.window)
        shot = self.shot(f"scale-{self.scale}-{caption}")
        self.assertEqual(shot.magenta()[:5], [], "no magenta pixel anywhere on the screen")
        seen, _ = shot.share(shot.area(x, y, width, height), BENEATH)
        # The board's background lets the colour through; its controls and the tab strip do not.
        self.assertGreater(seen, 0.2)
        self.assertLess(seen, 0.8)
        strip, _ = shot.share(shot.area(x, y, width, int(18 * self.scale)), BENEATH)
        self.assertEqual(strip, 0.0, "the tab strip stays solid")
        # Below the tab captions nothing but the board's controls is drawn: no stray piece of the frame.
        f = self.scale
        _, page, controls = self.layout()
        boxes = [(int(bx * f), int(by * f), int(bw * f + 1), int(bh * f + 1)) for bx, by, bw, bh in controls]
        top = int((page[1]) * f) + 2
        stray = shot.positions(shot.area(x, top, width, y + height - top, exclude=boxes, margin=3)
                               & ~shot.near(BENEATH))
        self.assertEqual(stray[:5], [], f"{caption}: {len(stray)} stray pixels of the frame")


class ScaledOneAndAHalfTest(ScaledSeeThroughTest):
    scale = 1.5

    def test_scaled_board(self):
        self.check_scaled()


class ScaledTwiceTest(ScaledSeeThroughTest):
    scale = 2

    def test_scaled_board(self):
        self.check_scaled()


if __name__ == "__main__":
    unittest.main()
