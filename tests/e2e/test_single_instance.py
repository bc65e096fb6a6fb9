"""One overlay per user and display, guarded in a folder no one else can use: without a runtime folder the
guard moves to a private folder of the user's in the temporary folder, a read-only runtime folder still
gives one overlay, and a start that cannot be guarded or cannot reach the overlay holding the guard says
so (standard error and a desktop notification) and starts anyway instead of ending silently. A second
start while a board is shown brings the overlay to the front with the focus. A second start given another
settings file says that it raised the running overlay and did not use that file."""

import fcntl
import os
import subprocess
import tempfile
import time
import unittest

from harness import (APP, CAPTION, GameWindow, NotificationCatcher, Overlay, focused_window, run, wait_for)

SETTINGS = "시작하기전에..."
HYULPOONG = "혈풍사막"


def visible_overlays():
    return run("xdotool", "search", "--onlyvisible", "--name", "^" + CAPTION + "$", check=False).split()


def guard_name():
    """The lock and socket name of this display, as the overlay makes it."""
    display = os.environ.get("DISPLAY", "")
    return "display" + "".join(c if c.isalnum() or c == "." else "_" for c in display)


def can_mount():
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                            "mount -t tmpfs -o size=16k,ro tmpfs /mnt"], capture_output=True)
    return probe.returncode == 0


class Holder:
    """Another process holding the lock of the guard folder without answering on its socket."""

    def __init__(self, folder):
        self.file = open(os.path.join(folder, guard_name() + ".lock"), "w")
        fcntl.flock(self.file, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def close(self):
        self.file.close()


class SingleInstanceTest(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.mkdtemp(prefix="vek-e2e-tmp-")
        self.env = dict(os.environ, TMPDIR=self.temporary)
        self.env.pop("XDG_RUNTIME_DIR", None)
        self.folder = os.path.join(self.temporary, "vekdozov2-%d" % os.getuid())
        self.catcher = NotificationCatcher()
        self.overlays = []
        self.processes = []

    def tearDown(self):
        for overlay in self.overlays:
            overlay.close_from_settings_page()
            self.assertNotIn("ERROR: AddressSanitizer", overlay.stderr())
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.wait()
        self.catcher.close()

    def start(self, env=None, wrap=()):
        overlay = Overlay(env=env if env is not None else self.env, wrap=wrap)
        self.overlays.append(overlay)
        return overlay

    def second_start(self, env=None, wrap=(), args=(), cwd=None):
        """A later start from the menu: its status and standard error once it ends."""
        environment = dict(env if env is not None else self.env, ASAN_OPTIONS="detect_leaks=0")
        second = subprocess.Popen([*wrap, os.path.abspath(APP), *args], cwd=cwd or tempfile.mkdtemp(prefix="vek-e2e-"),
                                  env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.processes.append(second)
        _, err = second.communicate(timeout=60)
        return second.returncode, err

    def test_a_start_that_cannot_be_guarded_says_so_and_starts_anyway(self):
        def foreign_folder():
            os.mkdir(self.folder, 0o700)
            os.chown(self.folder, 65534, 65534)

        def open_folder():
            os.mkdir(self.folder)
            os.chmod(self.folder, 0o777)

        def holder_and(socket_place=None):
            def make():
                os.mkdir(self.folder, 0o700)
                self.holder = Holder(self.folder)
                if socket_place is not None:
                    socket_place(os.path.join(self.folder, guard_name() + ".socket"))
            return make

        cases = (
            # name, what is there before the start, what the message names
            ("the folder belongs to another user", foreign_folder, "다른 사용자의 것이거나"),
            ("the folder is open to others", open_folder, "다른 사람도 쓸 수 있습니다"),
            ("a holder that never answers", holder_and(), "답하지 않았습니다"),
            ("a regular file in the socket's place", holder_and(lambda p: open(p, "w").close()), "답하지 않았습니다"),
            ("a folder in the socket's place", holder_and(os.mkdir), "답하지 않았습니다"),
        )
        for name, make, reason in cases:
            with self.subTest(name):
                self.holder = None
                before = len(self.catcher.notifications())
                make()
                try:
                    started = time.monotonic()
                    overlay = self.start()
                    self.assertEqual(len(visible_overlays()), 1)
                    err = overlay.stderr()
                    self.assertIn("새로 시작합니다", err)
                    self.assertIn(reason, err)
                    told = wait_for(lambda: self.catcher.notifications()[before:], timeout=5,
                                    what="the desktop notification")
                    self.assertIn(reason, told[0][2])
                    self.assertLess(time.monotonic() - started, 30)
                    overlay.select_tab(SETTINGS)
                    overlay.close()
                    self.overlays.remove(overlay)
                finally:
                    if self.holder is not None:
                        self.holder.close()
                    subprocess.run(["rm", "-rf", self.folder])

    def test_without_a_runtime_folder_the_guard_is_private_and_holds(self):
        first = self.start()
        status = os.stat(self.folder)
        self.assertEqual(status.st_uid, os.getuid())
        self.assertEqual(status.st_mode & 0o777, 0o700)
        self.assertEqual(sorted(os.listdir(self.folder)), [guard_name() + ".lock", guard_name() + ".socket"])
        code, err = self.second_start()
        self.assertEqual(code, 0, err)
        self.assertEqual(visible_overlays(), [first.window])
        self.assertEqual(self.catcher.notifications(), [])

    def test_a_second_start_with_another_settings_file_says_it_was_not_used(self):
        first = self.start()
        # The running overlay's file, as its settings page names it.
        place = wait_for(lambda: [n.name for n in first.find_all(role="label") if (n.name or "").startswith("설정 파일: ")],
                         what="the settings file's line")[0]
        running = place[len("설정 파일: "):]
        self.assertTrue(os.path.isabs(running), running)
        other = os.path.join(tempfile.mkdtemp(prefix="vek-e2e-other-"), "other.ini")
        # args, where it starts, whether it tells
        cases = (
            (["--settings", other], None, True),
            # The running overlay's own file, named through another path: nothing to tell.
            (["--settings", "./" + os.path.basename(running)], os.path.dirname(running), False),
            # No file named: a start from the menu only raises it.
            ([], None, False),
        )
        for args, cwd, tells in cases:
            with self.subTest(args=args):
                before = len(self.catcher.notifications())
                code, err = self.second_start(args=args, cwd=cwd)
                self.assertEqual(code, 0, err)
                self.assertEqual(visible_overlays(), [first.window])
                if tells:
                    self.assertIn("실행 중인 오버레이를 앞으로 가져왔습니다", err)
                    self.assertIn(other, err)
                    self.assertIn(running, err)
                    self.assertIn("was not used", err)
                    told = wait_for(lambda: self.catcher.notifications()[before:], timeout=5,
                                    what="the desktop notification")
                    self.assertIn(other, told[0][2])
                else:
                    self.assertNotIn("가져왔습니다", err)
                    self.assertNotIn("--settings", err)
                    time.sleep(0.5)
                    self.assertEqual(self.catcher.notifications()[before:], [])
        self.assertFalse(os.path.exists(other), "the file given is neither read nor made")

    @unittest.skipUnless(can_mount(), "mounting a read-only file system needs CAP_SYS_ADMIN")
    def test_a_read_only_runtime_folder_still_gives_one_overlay(self):
        runtime = tempfile.mkdtemp(prefix="vek-e2e-runtime-")
        env = dict(self.env, XDG_RUNTIME_DIR=runtime)
        # Each start in a mount namespace of its own, where the runtime folder is a read-only file system.
        wrap = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                'mount -t tmpfs -o ro,size=16k tmpfs "$1" && shift && exec "$@"', "sh", runtime]
        first = self.start(env=env, wrap=wrap)
        code, err = self.second_start(env=env, wrap=wrap)
        self.assertEqual(code, 0, err)
        time.sleep(1.0)
        self.assertEqual(visible_overlays(), [first.window])

    def test_a_second_start_while_a_board_is_shown_gives_the_overlay_the_focus(self):
        game = GameWindow()
        try:
            first = self.start()
            first.select_tab(HYULPOONG)
            game.focus()
            code, err = self.second_start()
            self.assertEqual(code, 0, err)
            wait_for(lambda: focused_window() == first.window, timeout=5, what="the overlay focused")
            # Once it has the focus, a board is back to leaving it with the game on a click.
            game.focus()
            first.click(first.find(role="page tab", name="부유도"))
            time.sleep(0.6)
            self.assertEqual(focused_window(), game.window)
        finally:
            game.close()


if __name__ == "__main__":
    unittest.main()
