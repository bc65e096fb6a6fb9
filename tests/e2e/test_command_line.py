"""The command line: --version and --help answer without a display or a sound server, a wrong option ends
with status 2 and says why, and --settings picks the settings file."""

import os
import subprocess
import tempfile
import unittest

from harness import APP, CAPTION, Overlay, OverlayTestCase, click_without_sync, wait_for

FILE = "Vek Timer Setting.ini"


def run_without_desktop(*args):
    """Runs the overlay with no display, no Wayland session and no sound server to reach."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM")}
    environment["PULSE_SERVER"] = "unix:/nonexistent/vek-no-server"
    # As for every overlay the tests start: leaks at exit are not looked for, other sanitizer errors are.
    environment["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0"
    workdir = tempfile.mkdtemp(prefix="vek-cli-")
    result = subprocess.run([os.path.abspath(APP), *args], cwd=workdir, env=environment, timeout=20,
                            capture_output=True, text=True)
    return result, os.listdir(workdir)


class CommandLineTest(unittest.TestCase):
    def test_answers_and_mistakes(self):
        version = CAPTION.rsplit(" ", 1)[1]
        # args, exit status, text expected on stdout, text expected on stderr
        cases = [
            (["--version"], 0, f"vekdozov2 {version}\n", None),
            (["-v"], 0, f"vekdozov2 {version}\n", None),
            (["--help"], 0, "--settings <file>", None),
            (["-h"], 0, "--version", None),
            (["--bogus"], 2, None, "Unknown option 'bogus'."),
            (["-x"], 2, None, "Unknown option 'x'."),
            (["stray"], 2, None, "Unexpected argument 'stray'."),
            (["--settings"], 2, None, "Missing value after '--settings'."),
            (["--settings", ""], 2, None, "--settings needs a file name."),
            (["--help-all"], 2, None, "Unknown option 'help-all'."),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                result, left = run_without_desktop(*args)
                self.assertEqual(result.returncode, status, result.stderr)
                if out is not None:
                    if out.endswith("\n"):
                        self.assertEqual(result.stdout, out)
                    else:
                        self.assertIn(out, result.stdout)
                    self.assertEqual(result.stderr, "")
                if err is not None:
                    self.assertEqual(result.stdout, "")
                    self.assertIn(f"vekdozov2: {err}\n", result.stderr)
                    self.assertIn("vekdozov2 --help", result.stderr)
                self.assertEqual(left, [], "nothing is written where it was started")

    def test_help_names_every_option(self):
        result, _ = run_without_desktop("--help")
        for option in ("-h, --help", "-v, --version", "--settings <file>"):
            self.assertIn(option, result.stdout)
        # The option's text is wrapped into a column: compare with the spaces folded.
        self.assertIn(f'"{FILE}"', " ".join(result.stdout.split()))


class SettingsOptionTest(OverlayTestCase):
    """Two settings files: the one in the working folder, and the one named by --settings, relative to it."""

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="vek-cli-")
        self.own = os.path.join(self.workdir, FILE)
        with open(self.own, "w") as f:
            f.write("[WINDOW]\nIsMostTop=1\n[MOUSE]\nIsUse=1\n")
        os.mkdir(os.path.join(self.workdir, "profiles"))
        self.chosen = os.path.join(self.workdir, "profiles", "second.ini")
        with open(self.chosen, "w") as f:
            f.write("[WINDOW]\nIsMostTop=0\n[MOUSE]\nIsUse=0\n")
        self.overlay = Overlay(workdir=self.workdir, args=["--settings", "profiles/second.ini"])

    def test_the_named_file_is_read_and_saved_and_the_other_left_alone(self):
        overlay = self.overlay
        top = overlay.find(role="check box", name="항상 위로")
        mouse = overlay.find(role="check box", name="마우스 사용")
        self.assertFalse(overlay.is_checked(top))
        self.assertFalse(overlay.is_checked(mouse))

        with open(self.own) as f:
            own_before = f.read()
        before = os.stat(self.chosen).st_mtime_ns
        click_without_sync(*overlay.centre(overlay.find(role="push button", name="설정 저장")))
        wait_for(lambda: os.stat(self.chosen).st_mtime_ns != before, what="the named file saved")
        with open(self.chosen) as f:
            saved = f.read().splitlines()
        self.assertIn("IsMostTop=0", saved)
        self.assertIn("TransparencyRate=100", saved)
        with open(self.own) as f:
            self.assertEqual(f.read(), own_before, "the working folder's file is not touched")


if __name__ == "__main__":
    unittest.main()
