"""Settings paths that are no file to read: the overlay starts at once with the defaults, the settings
page says why, and "설정 저장" leaves such a path as it was."""

import os
import stat
import tempfile
import time
import unittest

from harness import Overlay, assert_no_sanitizer_report, wait_for

NAME = "Vek Timer Setting.ini"
NOT_REGULAR = "설정 파일이 일반 파일이 아니어서 읽지 않았습니다. 기본값을 씁니다."
TOO_LARGE = "설정 파일이 1 MB보다 커서 읽지 않았습니다. 기본값을 씁니다."
NOT_SAVED = "설정 파일이 일반 파일이 아니어서 저장하지 않았습니다."


def labels(overlay):
    return [n.name for n in overlay.find_all(role="label", showing=True)]


class OddSettingsFileTest(unittest.TestCase):
    def start(self, workdir):
        started = time.monotonic()
        overlay = Overlay(workdir=workdir)
        self.addCleanup(self.finish, overlay)
        self.assertLess(time.monotonic() - started, 10.0, "the window took too long")
        return overlay

    def finish(self, overlay):
        overlay.close()
        assert_no_sanitizer_report(self, overlay)

    def test_a_fifo_gives_the_defaults_at_once_and_is_never_replaced(self):
        workdir = tempfile.mkdtemp(prefix="vek-e2e-")
        path = os.path.join(workdir, NAME)
        os.mkfifo(path)
        overlay = self.start(workdir)
        wait_for(lambda: NOT_REGULAR in labels(overlay), what="the note on the settings page")
        self.assertTrue(overlay.is_checked(overlay.find(role="check box", name="항상 위로")), "defaults")

        overlay.click(overlay.find(role="push button", name="설정 저장"))
        wait_for(lambda: NOT_SAVED in labels(overlay), what="the save note")
        self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode), "the FIFO is still there")
        self.assertEqual(sorted(os.listdir(workdir)), sorted([NAME, "stderr.txt"]), "no file left beside it")

    def test_a_file_over_a_megabyte_is_not_read(self):
        workdir = tempfile.mkdtemp(prefix="vek-e2e-")
        with open(os.path.join(workdir, NAME), "w") as f:
            f.write("[WINDOW]\nIsMostTop=0\n")
            f.write(";" + "x" * 100 + "\n" * 1)
            f.truncate(50 * 1024 * 1024)  # sparse: 50 MB of zeros after the text
        overlay = self.start(workdir)
        wait_for(lambda: TOO_LARGE in labels(overlay), what="the note on the settings page")
        # Not read: the stay-on-top option keeps its default.
        self.assertTrue(overlay.is_checked(overlay.find(role="check box", name="항상 위로")))


if __name__ == "__main__":
    unittest.main()
