"""The settings page as a user meets it: changing options, "설정 저장", and a restart that shows them again."""

import os
import time
import unittest

from harness import (Overlay, OverlayTestCase, click_without_sync, key, net_wm_state, opacity_for_alpha,
                     screenshot, wait_for, window_opacity)

FILE = "Vek Timer Setting.ini"


def click(overlay, node):
    # Every overlay opens at the same place: the pointer may already be on the control.
    click_without_sync(*overlay.centre(node))


def read(path):
    with open(path) as f:
        return f.read()


class SettingsTest(OverlayTestCase):
    def box(self, name, overlay=None):
        return (overlay or self.overlay).find(role="check box", name=name)

    def checked(self, overlay=None):
        overlay = overlay or self.overlay
        return {name: overlay.is_checked(self.box(name, overlay))
                for name in ("항상 위로", "배경 투명", "알람 On/Off", "마우스 사용")}

    def slider_value(self, overlay=None):
        return (overlay or self.overlay).find(role="slider", name="투명도").queryValue().currentValue

    def sound(self, overlay=None):
        return (overlay or self.overlay).find(role="combo box").name

    def test_first_start_shows_the_defaults_and_writes_nothing(self):
        overlay = self.overlay
        self.assertEqual(self.checked(), {"항상 위로": True, "배경 투명": True, "알람 On/Off": True,
                                          "마우스 사용": True})
        self.assertEqual(self.slider_value(), 100)
        self.assertEqual(self.sound(), "Beam")
        self.assertIn("_NET_WM_STATE_ABOVE", net_wm_state(overlay.window))
        self.assertEqual(os.listdir(overlay.workdir), ["stderr.txt"])

    def test_save_writes_the_file_and_a_restart_shows_the_options(self):
        overlay = self.overlay
        path = os.path.join(overlay.workdir, FILE)

        click(overlay, self.box("항상 위로"))
        click(overlay, self.box("배경 투명"))
        wait_for(lambda: not self.checked()["배경 투명"] and not self.checked()["항상 위로"],
                 what="both boxes unticked")

        # The track bar by keyboard: click it, then Home goes to 30 and each Right adds one.
        click(overlay, overlay.find(role="slider", name="투명도"))
        key("Home")
        for _ in range(5):
            key("Right")
        wait_for(lambda: self.slider_value() == 35, what="the track bar at 35")

        # The sound list: open it, type the first letter, take it.
        click(overlay, overlay.find(role="combo box"))
        time.sleep(0.5)
        key("j")
        key("Return")
        wait_for(lambda: self.sound() == "Jing", what="Jing chosen")

        self.assertFalse(os.path.exists(path), "changing options writes nothing")
        click(overlay, overlay.find(role="push button", name="설정 저장"))
        wait_for(lambda: os.path.exists(path), what="the settings file")
        saved = read(path)
        self.assertEqual(saved.splitlines(), [
            "[WINDOW]", "IsMostTop=0",
            "[BACKGROUND]", "IsVisible=0", "TransparencyRate=35",
            "[ALRAM]", "IsUse=1", "KindOf=7",
            "[MOUSE]", "IsUse=1",
        ])
        screenshot("settings-saved")

        # A change after the save is not written, not even on exit.
        click(overlay, self.box("항상 위로"))
        wait_for(lambda: self.checked()["항상 위로"], what="항상 위로 ticked again")
        self.assertEqual(overlay.close(), 0)
        self.assertEqual(read(path), saved)

        again = Overlay(workdir=overlay.workdir)
        try:
            self.assertEqual(self.checked(again), {"항상 위로": False, "배경 투명": False, "알람 On/Off": True,
                                                   "마우스 사용": True})
            self.assertEqual(self.slider_value(again), 35)
            self.assertEqual(self.sound(again), "Jing")
            # The window follows too: 35 % opacity (alpha 89), not above other windows.
            self.assertEqual(window_opacity(again.window), opacity_for_alpha(89))
            self.assertNotIn("_NET_WM_STATE_ABOVE", net_wm_state(again.window))
            screenshot("settings-restarted")
        finally:
            self.assertEqual(again.close(), 0)


class MouseRuleAtStartTest(OverlayTestCase):
    """A see-through background needs the mouse: a file asking for one without the other starts with neither."""

    settings = "[BACKGROUND]\nIsVisible=1\n[MOUSE]\nIsUse=0\n"

    def test_both_boxes_start_unticked_and_ticking_one_ticks_both(self):
        overlay = self.overlay
        background = overlay.find(role="check box", name="배경 투명")
        mouse = overlay.find(role="check box", name="마우스 사용")
        self.assertFalse(overlay.is_checked(background))
        self.assertFalse(overlay.is_checked(mouse))

        click(overlay, background)
        wait_for(lambda: overlay.is_checked(background) and overlay.is_checked(mouse), what="both ticked")
        click(overlay, mouse)
        wait_for(lambda: not overlay.is_checked(background) and not overlay.is_checked(mouse),
                 what="both unticked")


if __name__ == "__main__":
    unittest.main()
