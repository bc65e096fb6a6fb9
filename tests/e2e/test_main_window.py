"""The main window as a user meets it: caption, the three tabs, switching pages, closing."""

import time
import unittest

from harness import VERSION, OverlayTestCase, screenshot, run, wait_for


class MainWindowTest(OverlayTestCase):
    def test_caption_tabs_and_start_page(self):
        overlay = self.overlay
        name = run("xdotool", "getwindowname", overlay.window).strip()
        # The version is the one the built program reports, so a new version needs no edit here.
        self.assertEqual(name, "Vek Dozov2 ver " + VERSION)

        tabs = overlay.tabs()
        self.assertEqual([t.name for t in tabs], ["시작하기전에...", "혈풍사막", "부유도"])
        self.assertEqual(overlay.selected_tab(), "시작하기전에...")

        # The settings page shows; both boards exist but are hidden.
        overlay.find(role="push button", name="설정 저장")
        self.assertEqual(overlay.buttons_starting("[5 Key]"), [])
        screenshot("tab0-settings")

    def test_each_tab_shows_its_page_only(self):
        overlay = self.overlay
        overlay.select_tab("혈풍사막")
        wait_for(lambda: overlay.slot_text(9), what="the 혈풍사막 slot buttons")
        self.assertTrue(overlay.slot_text(9).startswith("[9 Key]\n언덕 돼지\n"))
        self.assertEqual(len([b for b in overlay.find_all(role="push button", showing=True)
                              if b.name.startswith("[")]), 9)
        self.assertEqual(overlay.find_all(role="push button", name="설정 저장", showing=True), [])
        screenshot("tab1-hyulpoong")

        overlay.select_tab("부유도")
        wait_for(lambda: overlay.slot_text(6) and "수호신장" in overlay.slot_text(6), what="the 부유도 slots")
        self.assertEqual(len([b for b in overlay.find_all(role="push button", showing=True)
                              if b.name.startswith("[")]), 6)
        self.assertEqual(overlay.buttons_starting("[9 Key]"), [])
        screenshot("tab2-buyodo")

        overlay.select_tab("시작하기전에...")
        overlay.find(role="push button", name="설정 저장")
        self.assertEqual(overlay.buttons_starting("[1 Key]"), [])

    def test_close_ends_the_process_cleanly(self):
        overlay = self.overlay
        overlay.select_tab("혈풍사막")
        started = time.monotonic()
        code = overlay.close()
        self.assertEqual(code, 0)
        self.assertLess(time.monotonic() - started, 10)


if __name__ == "__main__":
    unittest.main()
