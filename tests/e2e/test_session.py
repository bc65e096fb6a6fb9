"""Never lose a board: running timers, the window's place and the board tab come back after a kill -9; a
session file that is cut or garbage gives a clean start that says so; a second start brings the running
overlay to the front instead of opening another; and kills at random moments under a stream of keys leave
a whole session file each time."""

import os
import random
import re
import signal
import subprocess
import tempfile
import time
import unittest

from harness import (APP, CAPTION, GameWindow, Overlay, assert_no_sanitizer_report, config_home_for, focused_window,
                     key, new_workdir, run, slot_buttons, summary_text, wait_for, window_geometry)

HYULPOONG = "혈풍사막"
BUYODO = "부유도"
SETTINGS = "시작하기전에..."
SESSION = "Vek Timer Session.ini"


def remaining(text):
    """Seconds left on a Counting slot's text ("...\n▷DIE◁\n6분 58초"), or None."""
    found = re.search(r"▷DIE◁\n(?:(\d+)분 )?(\d+)초$", text or "")
    if not found:
        return None
    return int(found.group(1) or 0) * 60 + int(found.group(2))


def is_whole(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.startswith(b"[VekTimerSession]\nVersion=1\n") and data.endswith(b"\n[End]\n")


def listening_sockets(pid):
    """How many local (unix) sockets a process listens on, from /proc."""
    try:
        links = [os.readlink(f"/proc/{pid}/fd/{fd}") for fd in os.listdir(f"/proc/{pid}/fd")]
    except FileNotFoundError:
        return 0
    inodes = {link[8:-1] for link in links if link.startswith("socket:[")}
    count = 0
    with open("/proc/net/unix") as table:
        next(table)
        for row in table:
            fields = row.split()
            # Flags holds __SO_ACCEPTCON (0x10000) for a listening socket.
            if int(fields[3], 16) & 0x10000 and fields[6] in inodes:
                count += 1
    return count


def visible_overlays():
    return run("xdotool", "search", "--onlyvisible", "--name", "^" + CAPTION + "$", check=False).split()


def file_note(overlay):
    """The settings page's file status lines."""
    for node in overlay.find_all(role="label"):
        if "세션 파일" in (node.name or ""):
            return node.name
    return ""


class SessionTest(unittest.TestCase):
    def setUp(self):
        self.game = GameWindow()
        self.overlays = []

    def tearDown(self):
        for overlay in self.overlays:
            overlay.close_from_settings_page()
            assert_no_sanitizer_report(self, overlay)
        self.game.close()

    def start(self, workdir=None):
        overlay = Overlay(workdir=workdir)
        self.overlays.append(overlay)
        return overlay

    def show(self, overlay, tab):
        overlay.select_tab(tab)
        self.game.focus()

    def session_file(self, overlay):
        return os.path.join(overlay.workdir, SESSION)

    def wait_written(self, overlay, pattern, what):
        def found():
            path = self.session_file(overlay)
            if not os.path.exists(path):
                return False
            with open(path) as f:
                return re.search(pattern, f.read(), re.M)
        wait_for(found, timeout=5, what=what)

    def test_three_timers_a_kill_the_tab_and_the_place_survive_kill_9(self):
        first = self.start()
        run("xdotool", "windowmove", "--sync", first.window, "180", "140", check=False)
        wait_for(lambda: window_geometry(first.window)[:2] != (0, 0), what="the window moved")
        self.wait_written(first, r"^Window=", "the window's place in the session file")
        place = window_geometry(first.window)

        self.show(first, BUYODO)
        key("KP_4")  # 폭열신조 killed: 빙백신조 comes at 899 s, named by its own name
        wait_for(lambda: remaining(slot_buttons(first)[1].name) is not None, timeout=3, what="빙백신조 counting")
        self.show(first, HYULPOONG)
        for name in ("KP_1", "KP_5", "KP_9"):
            key(name)
            time.sleep(0.25)
        wait_for(lambda: all(remaining(slot_buttons(first)[k].name) for k in (1, 5, 9)), timeout=3,
                 what="three slots counting")
        self.wait_written(first, r"^Slot=9,", "the third slot in the session file")
        time.sleep(1.2)
        buttons = slot_buttons(first)
        before = {k: remaining(buttons[k].name) for k in (1, 5, 9)}
        summary_before = summary_text(first)

        first.process.send_signal(signal.SIGKILL)
        first.process.wait()
        self.assertTrue(is_whole(self.session_file(first)))
        killed_at = time.monotonic()

        again = self.start(first.workdir)
        # The board last shown is shown, and the keypad acts on it at once.
        self.assertEqual(again.selected_tab(), HYULPOONG)
        buttons = slot_buttons(again)
        elapsed = time.monotonic() - killed_at
        for k in (1, 5, 9):
            left = remaining(buttons[k].name)
            self.assertIsNotNone(left, buttons[k].name)
            self.assertAlmostEqual(left, before[k] - elapsed, delta=2.5, msg=f"slot {k}")
        self.assertEqual(sorted(k for k, b in buttons.items() if remaining(b.name) is None), [2, 3, 4, 6, 7, 8])
        lines = wait_for(lambda: (summary_text(again) or "").split("\n"), what="the summary")
        names = re.compile(r"뒤 ?\[([^\]]+)\]")
        self.assertEqual(names.findall("\n".join(lines)), names.findall(summary_before))
        self.assertEqual(len(names.findall(summary_before)), 3)
        self.assertEqual(window_geometry(again.window)[:2], place[:2])

        self.game.focus()
        key("KP_3")
        wait_for(lambda: remaining(slot_buttons(again)[3].name) is not None, timeout=1.5,
                 what="keypad 3 acting at once")

        self.show(again, BUYODO)
        self.assertIsNotNone(remaining(slot_buttons(again)[1].name))
        wait_for(lambda: re.match(r"^14분 \d+초 뒤 \[빙백신조\]\n\n$", summary_text(again) or ""),
                 what="the 빙백신조 wording after the 폭열신조 kill")

    def test_a_cut_or_garbage_session_file_gives_a_clean_start_that_says_so(self):
        whole = ("[VekTimerSession]\nVersion=1\nTab=1\n[Hyulpoong]\nMinusTen=0\nSlot=5,%d,0\n"
                 "[Buyodo]\nMinusTen=0\n[End]\n" % (time.time() + 600))
        for name, content in (("cut", whole[:len(whole) // 2]), ("garbage", "\x00\xff" * 300 + "\n")):
            with self.subTest(name):
                workdir = new_workdir()
                path = os.path.join(workdir, SESSION)
                with open(path, "w", encoding="latin-1") as f:
                    f.write(content)
                overlay = self.start(workdir)
                self.assertEqual(overlay.selected_tab(), SETTINGS)
                self.assertIn("세션 파일", wait_for(lambda: file_note(overlay), what="the session note"))
                self.assertTrue(all(remaining(b.name) is None for b in slot_buttons(overlay, showing=None).values()))
                # The next change replaces it with a whole file.
                self.show(overlay, HYULPOONG)
                wait_for(lambda: is_whole(path), timeout=5, what="a whole session file")
                overlay.close_from_settings_page()

    def test_a_second_start_brings_the_first_to_the_front_and_ends(self):
        first = self.start()
        self.game.focus()
        second = subprocess.Popen([os.path.abspath(APP)], cwd=tempfile.mkdtemp(prefix="vek-e2e-"),
                                  env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
        pids = {first.process.pid, second.pid}
        _, err = second.communicate(timeout=60)
        self.assertEqual(second.returncode, 0, err)
        self.assertEqual(visible_overlays(), [first.window])
        wait_for(lambda: focused_window() == first.window, timeout=5, what="the overlay focused")
        # Other desktops on this machine may run overlays of their own: only these two processes count.
        self.assertEqual({pid: listening_sockets(pid) for pid in pids}, {first.process.pid: 1, second.pid: 0})

    def test_two_starts_at_once_give_one_window(self):
        workdir = tempfile.mkdtemp(prefix="vek-e2e-")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", ASAN_OPTIONS="detect_leaks=0")
        both = [subprocess.Popen([os.path.abspath(APP)], cwd=workdir, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL) for _ in range(2)]
        try:
            ended = wait_for(lambda: [p for p in both if p.poll() is not None], timeout=60, what="one start ending")
            self.assertEqual(len(ended), 1)
            self.assertEqual(ended[0].returncode, 0)
            wait_for(visible_overlays, timeout=30, what="the window")
            time.sleep(1.0)
            self.assertEqual(len(visible_overlays()), 1)
        finally:
            for p in both:
                if p.poll() is None:
                    p.kill()
                p.wait()

    def test_kills_at_random_moments_under_a_stream_of_keys_leave_a_whole_file(self):
        # Twenty kills of the real overlay here; the library test kills a writer 200 times.
        workdir = new_workdir()
        path = os.path.join(workdir, SESSION)
        overlay = self.start(workdir)
        self.show(overlay, HYULPOONG)
        self.wait_written(overlay, r"^Tab=1$", "the board tab in the session file")
        # Every start from here on shows the board, so that the keys below act and are written.
        overlay.process.send_signal(signal.SIGKILL)
        overlay.process.wait()
        overlay.close()
        self.overlays.remove(overlay)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", ASAN_OPTIONS="detect_leaks=0",
                   XDG_CONFIG_HOME=config_home_for(workdir))
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        chance = random.Random(1216)
        keys = ["KP_%d" % d for d in range(1, 10)] + ["KP_Subtract", "Delete"]
        for kill in range(20):
            process = subprocess.Popen([os.path.abspath(APP)], cwd=workdir, env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            try:
                wait_for(visible_overlays, timeout=30, what="the window")
                stream = subprocess.Popen(["xdotool", "key", "--delay", "15"] +
                                          [chance.choice(keys) for _ in range(200)])
                time.sleep(chance.uniform(0.1, 1.5))
                process.send_signal(signal.SIGKILL)
                process.wait()
                stream.kill()
                stream.wait()
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            wait_for(lambda: not visible_overlays(), timeout=10, what="the window gone")
            self.assertTrue(is_whole(path), f"after kill {kill}")
        last = self.start(workdir)
        self.assertEqual(last.selected_tab(), HYULPOONG)
        self.assertEqual(file_note(last), "")


if __name__ == "__main__":
    unittest.main()
