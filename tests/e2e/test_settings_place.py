"""Where the overlay keeps its settings: in the folder it was started from when the file is there, and
otherwise in $XDG_CONFIG_HOME/vekdozov2, made by the first save, with the session file beside it. The
settings page says which."""

import os
import tempfile
import unittest

from harness import Overlay, click_without_sync, wait_for

FILE = "Vek Timer Setting.ini"
SESSION = "Vek Timer Session.ini"
SETTINGS = "시작하기전에..."
HYULPOONG = "혈풍사막"


class SettingsPlaceTest(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="vek-e2e-game-")
        self.config_home = tempfile.mkdtemp(prefix="vek-e2e-xdg-")
        self.overlay = None

    def tearDown(self):
        if self.overlay is not None:
            self.overlay.close()

    def start(self):
        self.overlay = Overlay(workdir=self.workdir, env={"XDG_CONFIG_HOME": self.config_home})
        self.overlay.select_tab(SETTINGS)
        return self.overlay

    def place_line(self):
        labels = [n for n in self.overlay.find_all(role="label", showing=True) if n.name.startswith("설정 파일: ")]
        self.assertEqual(len(labels), 1, [n.name for n in labels])
        return labels[0].description

    def test_without_a_file_in_the_working_folder_the_config_folder_holds_both_files(self):
        overlay = self.start()
        folder = os.path.join(self.config_home, "vekdozov2")
        self.assertEqual(self.place_line(), "설정 파일: " + os.path.join(folder, FILE))
        self.assertFalse(os.path.exists(folder), "nothing is made before a save")

        click_without_sync(*overlay.centre(overlay.find(role="push button", name="설정 저장")))
        wait_for(lambda: os.path.exists(os.path.join(folder, FILE)), what="the saved file")
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
        overlay.select_tab(HYULPOONG)
        wait_for(lambda: os.path.exists(os.path.join(folder, SESSION)), what="the session file beside it")
        self.assertEqual(sorted(os.listdir(self.workdir)), ["stderr.txt"], "nothing in the working folder")

    def test_a_file_in_the_working_folder_is_used_there(self):
        with open(os.path.join(self.workdir, FILE), "w") as f:
            f.write("[BACKGROUND]\nIsVisible=1\nTransparencyRate=55\n")
        overlay = self.start()
        self.assertEqual(self.place_line(), "설정 파일: " + os.path.join(self.workdir, FILE))
        self.assertEqual(overlay.find(role="slider", name="투명도").queryValue().currentValue, 55)
        overlay.select_tab(HYULPOONG)
        wait_for(lambda: os.path.exists(os.path.join(self.workdir, SESSION)), what="the session file beside it")
        # The sound server's client library keeps its own folder there ("pulse"), once the player has
        # looked for the server; nothing of the overlay's is there.
        self.assertEqual([name for name in os.listdir(self.config_home) if name != "pulse"], [],
                         "nothing of ours in the configuration folder")


if __name__ == "__main__":
    unittest.main()
