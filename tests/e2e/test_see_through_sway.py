"""The see-through cases on a wlroots Wayland session (headless sway), the overlay on its XWayland: the
window's alpha makes a board's background see-through there, as XWayland hands sway the window's
pixels without its shape."""

import unittest

from test_see_through import ScaledOneAndAHalfTest, ScaledTwiceTest, SeeThroughTest  # noqa: F401

if __name__ == "__main__":
    unittest.main()
