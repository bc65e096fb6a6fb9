"""The board above a fullscreen game (test_above_fullscreen.py) under KWin for X11 (kwin_x11), compositing."""

import unittest

from test_above_fullscreen import AboveFullscreenTest  # noqa: F401

if __name__ == "__main__":
    unittest.main()
