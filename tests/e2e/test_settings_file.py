"""A settings file as players' machines leave them: a broken section line and an opacity below the track
bar's range. The window never turns invisible, and saving again never makes the file grow."""

import os
import unittest

from harness import (OverlayTestCase, click_without_sync, opacity_for_alpha, wait_for, window_opacity)

FILE = "Vek Timer Setting.ini"


class BrokenSettingsFileTest(OverlayTestCase):
    settings = "[WINDOW\nIsMostTop=1\n[BACKGROUND]\nIsVisible=0\nTransparencyRate=-5\n[MOUSE]\nIsUse=1\n"

    def test_the_window_stays_visible_and_saves_keep_the_file_as_it_is(self):
        overlay = self.overlay
        # Opacity as the track bar shows it: its lower end, 30 %.
        wait_for(lambda: window_opacity(overlay.window) is not None, what="the opacity property")
        self.assertGreaterEqual(window_opacity(overlay.window), opacity_for_alpha(int(30 * 255 / 100)))
        slider = overlay.find(role="slider", name="투명도")
        self.assertEqual(slider.queryValue().currentValue, 30)

        path = os.path.join(overlay.workdir, FILE)
        save = overlay.find(role="push button", name="설정 저장")
        sizes = []
        contents = []
        for _ in range(3):
            before = os.stat(path).st_mtime_ns
            click_without_sync(*overlay.centre(save))
            wait_for(lambda: os.stat(path).st_mtime_ns != before, what="the file saved")
            with open(path, "rb") as f:
                contents.append(f.read())
            sizes.append(len(contents[-1]))
        self.assertEqual(sizes[1], sizes[2], f"the file grows on each save: {sizes}")
        self.assertEqual(contents[1], contents[2])
        self.assertIn(b"TransparencyRate=30", contents[-1])
        self.assertEqual(sorted(os.listdir(overlay.workdir)), [FILE, "stderr.txt"], "no temporary file left")


if __name__ == "__main__":
    unittest.main()
