"""What the overlay does with files it finds or cannot write: a link in the session file's place is never
written through, an unreadable session file is kept aside, a session write that fails says so on the
settings page until one succeeds (a folder in the file's place, a full disk), a settings file named by bytes
that are not UTF-8 is the very file used, and times in a session file that no press could make are dropped
with a note while a window place with only its title bar on the screen comes back with its tabs reachable."""

import glob
import os
import re
import subprocess
import tempfile
import time
import unittest

import pyatspi

from harness import (GameWindow, Overlay, assert_no_sanitizer_report, frame_of, key, new_workdir, run, slot_buttons,
                     wait_for)

HYULPOONG = "혈풍사막"
SETTINGS = "시작하기전에..."
SESSION = "Vek Timer Session.ini"


def status_lines(overlay):
    """Every label of the settings page, joined: the status lines among them."""
    return "\n".join(node.name or "" for node in overlay.find_all(role="label"))


def whole_session(slots="", window=""):
    return ("[VekTimerSession]\nVersion=1\nTab=1\n%s[Hyulpoong]\nMinusTen=0\n%s[Buyodo]\nMinusTen=0\n[End]\n"
            % (window, slots))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def can_mount():
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                            "mount -t tmpfs -o size=16k tmpfs /mnt"], capture_output=True)
    return probe.returncode == 0


class FileSafetyTest(unittest.TestCase):
    def setUp(self):
        self.game = GameWindow()
        self.overlays = []

    def tearDown(self):
        for overlay in list(self.overlays):
            self.close(overlay)
        self.game.close()

    def close(self, overlay):
        overlay.close_from_settings_page()
        self.overlays.remove(overlay)
        assert_no_sanitizer_report(self, overlay)

    def start(self, **kwargs):
        overlay = Overlay(**kwargs)
        self.overlays.append(overlay)
        return overlay

    def press_on_board(self, overlay, *keys):
        overlay.select_tab(HYULPOONG)
        self.game.focus()
        for name in keys:
            key(name)
            time.sleep(0.3)

    def test_what_is_found_in_the_session_files_place(self):
        outside = os.path.join(tempfile.mkdtemp(prefix="vek-e2e-outside-"), "p.txt")
        notes = "the player's own notes\nnot a session\n"
        cases = (
            # name, what to put in the file's place, what the note says, the file's place afterwards
            ("a link to another file", lambda path: os.symlink(outside, path), "링크", "link"),
            ("garbage", lambda path: write_bytes(path, b"\x00\xff" * 300 + b"\n"), "옮겨 두고", "session"),
        )
        for name, make, note, after in cases:
            with self.subTest(name):
                with open(outside, "w") as f:
                    f.write(notes)
                workdir = new_workdir()
                path = os.path.join(workdir, SESSION)
                make(path)
                overlay = self.start(workdir=workdir)
                self.assertIn(note, wait_for(lambda: "세션" in status_lines(overlay) and status_lines(overlay),
                                             what="the session note"))
                self.press_on_board(overlay, "KP_3")
                self.assertIn("▷DIE◁", wait_for(lambda: slot_buttons(overlay)[3].name, what="slot 3"))
                time.sleep(1.0)
                with open(outside) as f:
                    self.assertEqual(f.read(), notes, "what a link points at is never written")
                if after == "link":
                    self.assertEqual(os.readlink(path), outside)
                else:
                    aside = glob.glob(glob.escape(path) + ".unreadable-*")
                    self.assertEqual(len(aside), 1)
                    with open(aside[0], "rb") as f:
                        self.assertEqual(f.read(), b"\x00\xff" * 300 + b"\n")
                    self.assertIn(os.path.basename(aside[0]), status_lines(overlay))
                    wait_for(lambda: b"Slot=3," in read_bytes(path), timeout=5, what="a new session file")
                self.close(overlay)

    def test_a_session_write_that_fails_says_why_until_one_succeeds(self):
        workdir = new_workdir()
        path = os.path.join(workdir, SESSION)
        overlay = self.start(workdir=workdir)
        self.press_on_board(overlay, "KP_1")
        wait_for(lambda: os.path.isfile(path), timeout=5, what="the first session file")
        os.remove(path)
        os.mkdir(path)
        self.press_on_board(overlay, "KP_2")
        overlay.select_tab(SETTINGS)
        line = wait_for(lambda: re.search(r"세션을 저장하지 못했습니다\([^)]*일반 파일이 아닌 것[^)]*\)",
                                          status_lines(overlay)), what="the failed write's line")
        self.assertTrue(line)
        os.rmdir(path)
        self.press_on_board(overlay, "KP_4")
        overlay.select_tab(SETTINGS)
        wait_for(lambda: "세션을 저장하지 못했습니다" not in status_lines(overlay), what="the line gone")
        with open(path) as f:
            self.assertEqual(len(re.findall(r"^Slot=", f.read(), re.M)), 3)

    @unittest.skipUnless(can_mount(), "mounting a small file system needs CAP_SYS_ADMIN")
    def test_a_full_disk_is_named_and_the_next_good_write_clears_it(self):
        # The configuration folder on a tiny file system of its own, in a mount namespace of the overlay's
        # own; the test reaches it through /proc/PID/root.
        workdir = new_workdir()
        config = tempfile.mkdtemp(prefix="vek-e2e-full-")
        script = ('mount -t tmpfs -o size=64k tmpfs "$1" && mkdir "$1/vekdozov2" && '
                  'dd if=/dev/zero of="$1/filler" bs=4k count=100 2>/dev/null; shift; exec "$@"')
        overlay = self.start(workdir=workdir, env={"XDG_CONFIG_HOME": config},
                             wrap=["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh",
                                   config])
        inside = "/proc/%d/root%s" % (overlay.process.pid, config)
        self.press_on_board(overlay, "KP_5")
        overlay.select_tab(SETTINGS)
        wait_for(lambda: "디스크가 가득 찼습니다" in status_lines(overlay), what="the full disk named")
        os.remove(os.path.join(inside, "filler"))
        self.press_on_board(overlay, "KP_6")
        overlay.select_tab(SETTINGS)
        wait_for(lambda: "세션을 저장하지 못했습니다" not in status_lines(overlay), what="the line gone")
        with open(os.path.join(inside, "vekdozov2", SESSION)) as f:
            self.assertIn("Slot=6,", f.read())

    def test_a_settings_file_name_that_is_not_utf8_is_the_file_used(self):
        folder = tempfile.mkdtemp(prefix="vek-e2e-bytes-")
        name = os.path.join(os.fsencode(folder), b"set\xff\xfe.ini")
        with open(name, "wb") as f:
            f.write(b"[ALRAM]\nKindOf=7\n")
        overlay = self.start(workdir=new_workdir(), args=[b"--settings", name])
        self.assertEqual(overlay.find(role="combo box").name, "Jing")
        overlay.click(overlay.find(role="push button", name="설정 저장"))
        wait_for(lambda: b"IsMostTop=1" in read_bytes(name), what="the named file saved")
        # No file of another name (set\xef\xbf\xbd... for the replaced bytes) was made beside it.
        self.assertEqual([n for n in os.listdir(os.fsencode(folder)) if n.startswith(b"set")], [b"set\xff\xfe.ini"])

    def test_times_no_press_could_make_are_dropped_and_the_tabs_stay_on_the_screen(self):
        now = int(time.time())
        slots = ("Slot=1,%d,0\n" % (now + 4000 * 365 * 86400) +  # some 4000 years ahead
                 "Slot=2,%d,-1073741820\n" % (now + 300) +        # a billion seconds of shifts
                 "Slot=3,%d,0\n" % (now + 300))
        workdir = new_workdir()
        with open(os.path.join(workdir, SESSION), "w") as f:
            f.write(whole_session(slots, window="Window=1216,1000\n"))
        overlay = self.start(workdir=workdir)
        self.game.focus()
        texts = wait_for(lambda: slot_buttons(overlay), what="the board")
        self.assertRegex(texts[3].name, r"▷DIE◁\n[45]분 \d+초$")
        for key_number in (1, 2):
            self.assertEqual(texts[key_number].name.count("\n"), 2, texts[key_number].name)  # label only: idle
        overlay.select_tab(SETTINGS)
        self.assertIn("2개는 시간이 맞지 않아 뺐습니다", status_lines(overlay))
        # The window came back where its title bar and its tab captions are on the 1280 x 1024 screen: the
        # tabs' places within the window (from the accessibility bus) put where the X server has the window.
        client_x, client_y = absolute_place(overlay.window)
        window_ext = overlay.app.getChildAtIndex(0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        for tab in overlay.tabs():
            ext = tab.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            self.assertLessEqual(client_x + ext.x - window_ext.x + ext.width, 1280, tab.name)
            self.assertLessEqual(client_y + ext.y - window_ext.y + ext.height, 1024, tab.name)
        frame_x, frame_y = absolute_place(frame_of(overlay.window))
        self.assertGreaterEqual(frame_x, 0)
        self.assertGreaterEqual(frame_y, 0)


def absolute_place(window):
    """The window's top-left corner on the screen, as the X server has it."""
    out = run("xwininfo", "-id", str(window))
    x = re.search(r"Absolute upper-left X:\s+(-?\d+)", out)
    y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", out)
    return int(x.group(1)), int(y.group(1))


if __name__ == "__main__":
    unittest.main()
