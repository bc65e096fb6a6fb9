"""The see-through cases under a compositing manager (picom): there the window's alpha, not a cut-out,
makes a board's background see-through. The window's opacity blends the whole window with what lies
beneath."""

import unittest

import numpy

from harness import extents, select_tab_by_action, set_slider
from test_see_through import (BENEATH, ScaledOneAndAHalfTest, ScaledTwiceTest, SeeThroughCase,  # noqa: F401
                              SeeThroughTest)


class OpacityTest(SeeThroughCase):
    settings = "[BACKGROUND]\nIsVisible=0\nTransparencyRate=50\n"

    def test_the_track_bar_blends_the_whole_window(self):
        self.show_board("혈풍사막")
        dialog = extents(self.overlay.find(role="dialog"))
        half = self.shot("opacity-50")
        select_tab_by_action(self.overlay, "시작하기전에...")
        set_slider(self.overlay, 100)
        self.show_board("혈풍사막")
        whole = self.shot("opacity-100")

        # 50 % is alpha 127: every pixel of the window is 127/255 of its own colour over the colour beneath.
        # The clock's text changes between the two pictures: a few pixels may miss, no more.
        alpha = 127 / 255
        expected = alpha * whole.array + (1 - alpha) * numpy.array(BENEATH)
        misses = int((whole.area(*dialog) & (numpy.abs(expected - half.array) > 6).any(axis=2)).sum())
        self.assertLess(misses, dialog[2] * dialog[3] // 100)


if __name__ == "__main__":
    unittest.main()
