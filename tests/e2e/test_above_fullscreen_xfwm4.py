"""The board above a fullscreen game (test_above_fullscreen.py) under xfwm4, its compositor off."""

import unittest

from test_above_fullscreen import AboveFullscreenTest  # noqa: F401

if __name__ == "__main__":
    unittest.main()
