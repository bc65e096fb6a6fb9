"""The command line: --version and --help answer without a display or a sound server, a wrong option ends
with status 2 and says why, and --settings picks the settings file. A start without a display to open the
window on (none named, a Wayland session without XWayland, an X display that refuses or never answers)
ends with status 1 and says what is missing and what to do, on standard error and as a notification."""

import os
import socket
import subprocess
import tempfile
import time
import unittest

from harness import APP, CAPTION, NotificationCatcher, Overlay, OverlayTestCase, click_without_sync, wait_for

FILE = "Vek Timer Setting.ini"


def run_without_desktop(*args, env=None):
    """Runs the overlay with no display, no Wayland session and no sound server to reach; env adds to that."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP",
                                "SWAYSOCK")}
    environment["PULSE_SERVER"] = "unix:/nonexistent/vek-no-server"
    # As for every overlay the tests start: leaks at exit are not looked for, other sanitizer errors are.
    environment["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0"
    environment.update(env or {})
    workdir = tempfile.mkdtemp(prefix="vek-cli-")
    result = subprocess.run([os.path.abspath(APP), *args], cwd=workdir, env=environment, timeout=30,
                            capture_output=True, text=True)
    return result, os.listdir(workdir)


class SilentDisplay:
    """An X display that takes connections and never answers, as a hung X server does."""

    def __init__(self):
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        self.number = 700
        while os.path.exists(f"/tmp/.X11-unix/X{self.number}") or os.path.exists(f"/tmp/.X{self.number}-lock"):
            self.number += 1
        self.path = f"/tmp/.X11-unix/X{self.number}"
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.bind(self.path)
        self.socket.listen(8)

    def close(self):
        self.socket.close()
        os.unlink(self.path)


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
        for option in ("-h, --help", "-v, --version", "--settings <file>", "--check-board"):
            self.assertIn(option, result.stdout)
        # The option's text is wrapped into a column: compare with the spaces folded.
        self.assertIn(f'"{FILE}"', " ".join(result.stdout.split()))

    def test_check_board_says_what_is_wrong_with_each_file(self):
        folder = tempfile.mkdtemp(prefix="vek-boards-")
        files = {
            "good.toml": 'schema = 1\nid = "cave"\ncaption = "동굴"\n[[slot]]\nkey = 1\nname = "박쥐"\nrespawn = 90\n',
            "place.toml": 'schema = 1\nid = "lake"\ncaption = "호수"\n[[slot]]\nkey = 1\nname = "물고기"\n'
                         'respawn = 90\nplace = [0, 0, 1]\n',
            "again.toml": 'schema = 1\nid = "cave"\ncaption = "동굴 2"\n[[slot]]\nkey = 1\nname = "박쥐"\n'
                          'respawn = 60\n',
            "newer.toml": 'schema = 7\nid = "sky"\n',
        }
        for name, text in files.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        path = lambda name: os.path.join(folder, name)

        result, left = run_without_desktop("--check-board", path("good.toml"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.stdout, f"{path('good.toml')}: 보드 `cave` (동굴, 슬롯 1개): 쓸 수 있습니다\n")
        self.assertEqual(left, [])

        result, _ = run_without_desktop("--check-board", *(path(n) for n in files))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines(), [
            f"{path('place.toml')}: 8행 9열: `place`는 [x, y, 너비, 높이]이고 시계와 요약 아래, 보드 안(x 0~182, y 48~216)에 "
            "들어가야 합니다",
            f"{path('again.toml')}: id `cave`는 이미 good.toml에서 쓰였습니다",
            f"{path('newer.toml')}: 1행 10열: 이 파일은 schema 7 형식입니다. 이 프로그램은 schema 1까지 읽습니다: "
            "프로그램을 새 버전으로 올리세요",
        ])

        result, _ = run_without_desktop("--check-board", path("missing.toml"))
        self.assertEqual((result.returncode, result.stderr), (1, f"{path('missing.toml')}: 파일을 읽을 수 없습니다\n"))


class NoDisplayTest(unittest.TestCase):
    def setUp(self):
        # The desktop's session bus is there (tests/with-xvfb.sh): the message goes out as a notification too.
        self.catcher = NotificationCatcher()
        self.addCleanup(self.catcher.close)

    def test_no_display_ends_with_status_one_and_says_what_to_do(self):
        silent = SilentDisplay()
        self.addCleanup(silent.close)
        free = 690
        while os.path.exists(f"/tmp/.X11-unix/X{free}") or os.path.exists(f"/tmp/.X{free}-lock"):
            free += 1
        # environment, what the message says (in Korean and in English), how long it may take at most
        cases = [
            ("no display", {}, ["DISPLAY", "데스크톱 세션 안에서", "from within a desktop session"], 10),
            ("Wayland without XWayland on sway", {"WAYLAND_DISPLAY": "wayland-1", "XDG_CURRENT_DESKTOP": "sway"},
             ["XWayland", "'xwayland enable'", "restart sway"], 10),
            ("Wayland without XWayland on GNOME", {"WAYLAND_DISPLAY": "wayland-0", "XDG_CURRENT_DESKTOP": "GNOME"},
             ["GNOME: XWayland는", "GNOME: XWayland is on unless it was disabled"], 10),
            ("Wayland without XWayland on KDE", {"WAYLAND_DISPLAY": "wayland-0", "XDG_CURRENT_DESKTOP": "KDE"},
             ["Legacy X11 App Support"], 10),
            ("a display nobody serves", {"DISPLAY": f":{free}"}, [f":{free}에 연결할 수 없어", "refused"], 10),
            ("a display that never answers", {"DISPLAY": f":{silent.number}"},
             [f":{silent.number}에서 답이 없어", "does not answer", "Waited 5 s"], 20),
        ]
        for name, env, says, within in cases:
            with self.subTest(name):
                before = len(self.catcher.notifications())
                started = time.monotonic()
                result, left = run_without_desktop(env=env)
                took = time.monotonic() - started
                # Status 1 from the program's own exit: no abort, no core.
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertNotIn("Reinstalling the application", result.stderr)
                self.assertNotIn("ERROR: AddressSanitizer", result.stderr)
                for piece in says:
                    self.assertIn(piece, result.stderr)
                self.assertLess(took, within)
                self.assertEqual(left, [], "nothing is written where it was started")
                told = wait_for(lambda: self.catcher.notifications()[before:], timeout=5,
                                what="the desktop notification")
                self.assertEqual(len(told), 1)
                app, summary, body = told[0]
                self.assertIn(summary, result.stderr)
                self.assertIn(body, result.stderr)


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
