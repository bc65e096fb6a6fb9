"""How the overlay ends when the desktop ends it: a window destroyed by another program, an X server that
dies under it, and many closes while keys stream in and every timer runs. Each time the process must be
gone within two seconds, with no signal and no sanitizer report."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

from harness import APP, GameWindow, Overlay, frame_of, key, run, wait_for, window_geometry

HYULPOONG = "혈풍사막"
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


def wait_exit(process, timeout):
    """Seconds until the process ended, or None when it still runs after timeout."""
    start = time.monotonic()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return time.monotonic() - start


class EndingTest(unittest.TestCase):
    def assert_clean(self, stderr):
        for mark in SANITIZER_MARKS:
            self.assertNotIn(mark, stderr)

    def test_a_window_destroyed_by_another_program_ends_the_overlay(self):
        overlay = Overlay()
        try:
            run("xdotool", "windowclose", overlay.window, check=False)
            took = wait_exit(overlay.process, 5)
            self.assertIsNotNone(took, "the overlay kept running without its window")
            self.assertLess(took, 2.0)
            self.assertGreaterEqual(overlay.process.returncode, 0, "ended by a signal")
        finally:
            overlay.close()
        self.assert_clean(overlay.stderr())

    def test_an_x_server_that_dies_ends_the_overlay_with_a_failure_status(self):
        # An X server of this test's own, to kill.
        number = 600 + os.getpid() % 300
        while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            number += 1
        display = f":{number}"
        server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                   ASAN_OPTIONS="detect_leaks=1:abort_on_error=0")
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        workdir = tempfile.mkdtemp(prefix="vek-e2e-")
        stderr_path = os.path.join(workdir, "stderr.txt")
        try:
            wait_for(lambda: subprocess.run(["xdpyinfo", "-display", display], capture_output=True).returncode == 0,
                     what="the private X server")
            with open(stderr_path, "w") as err:
                overlay = subprocess.Popen([os.path.abspath(APP)], cwd=workdir, env=env,
                                           stdout=subprocess.DEVNULL, stderr=err)
            def window_shown():
                if overlay.poll() is not None:
                    with open(stderr_path) as err:
                        raise AssertionError(f"the overlay ended with {overlay.returncode}: {err.read()}")
                return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vek Dozov2"],
                                      env=env, capture_output=True, text=True).stdout.strip()
            # A start under the sanitizers on a machine busy with other work can take long: wait for the
            # window as long as the overlay runs.
            wait_for(window_shown, timeout=120, interval=0.2, what="the overlay's window")
            time.sleep(1.0)  # every loop running
            server.send_signal(signal.SIGKILL)
            took = wait_exit(overlay, 5)
            if took is None:
                overlay.kill()
                overlay.wait()
            self.assertIsNotNone(took, "the overlay outlived its X server")
            self.assertLess(took, 2.0)
            self.assertGreater(overlay.returncode, 0, "a failure status, not a signal or success")
        finally:
            if server.poll() is None:
                server.kill()
            server.wait()
        with open(stderr_path) as f:
            self.assert_clean(f.read())

    def test_thirty_closes_under_a_stream_of_keys_with_every_timer_running(self):
        game = GameWindow()
        try:
            for round_ in range(30):
                overlay = Overlay()
                try:
                    overlay.select_tab(HYULPOONG)
                    game.focus()
                    key("KP_1", "KP_2", "KP_3", "KP_4", "KP_5", "KP_6", "KP_7", "KP_8", "KP_9")
                    # Some 100 keys a second, for longer than the close takes.
                    stream = subprocess.Popen(["xdotool", "key", "--delay", "10"] +
                                              ["KP_1", "KP_5", "KP_9", "KP_Subtract", "KP_3", "KP_7"] * 50,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    time.sleep(0.3)
                    if round_ % 2 == 0:
                        # The window manager's close.
                        run("xdotool", "windowactivate", "--sync", overlay.window, check=False)
                        run("xdotool", "key", "alt+F4", check=False)
                    else:
                        # The close button of the window's frame (openbox: at its top right corner).
                        x, y, width, _ = window_geometry(frame_of(overlay.window))
                        run("xdotool", "mousemove", str(x + width - 12), str(y + 9), "click", "1")
                    took = wait_exit(overlay.process, 5)
                    stream.kill()
                    stream.wait()
                    self.assertIsNotNone(took, f"round {round_}: the overlay did not end")
                    self.assertLess(took, 2.0, f"round {round_}")
                    self.assertEqual(overlay.process.returncode, 0, f"round {round_}")
                finally:
                    overlay.close()
                self.assert_clean(overlay.stderr())
        finally:
            game.close()


if __name__ == "__main__":
    unittest.main()
