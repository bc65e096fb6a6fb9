"""The board above a fullscreen game (test_above_fullscreen.py) under Mutter (mutter --x11), which always composites."""

import unittest

from test_above_fullscreen import AboveFullscreenTest  # noqa: F401

if __name__ == "__main__":
    unittest.main()
