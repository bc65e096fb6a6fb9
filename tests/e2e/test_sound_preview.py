"""What "듣기" sounds like: the overlay plays on a private sound server whose only output is a null sink,
and the sink's monitor is recorded."""

import array
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import Overlay, OverlayTestCase, wait_for

RATE = 22050
THRESHOLD = 1000  # of 32767: well above the silence of a null sink


class SoundServer:
    """A PulseAudio server of its own in a private runtime folder, with one null sink named vek. It can be
    killed as a crash would and started again in the same folder, where the overlay looks for it."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="vek-pulse-")
        os.chmod(self.runtime, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        self.env.pop("PULSE_SERVER", None)
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--load=module-null-sink sink_name=vek", "--load=module-native-protocol-unix"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0,
                 what="the sound server")
        subprocess.run(["pactl", "set-default-sink", "vek"], env=self.env, check=True, capture_output=True)

    def kill(self):
        self.process.kill()
        self.process.wait()

    def record(self, path):
        return subprocess.Popen(["parec", "-d", "vek.monitor", "--format=s16le", f"--rate={RATE}", "--channels=1",
                                 path], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def loud_seconds(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[: len(data) // 2 * 2])
    return sum(1 for s in samples if abs(s) > THRESHOLD) / RATE


needs_sound_server = unittest.skipUnless(
    shutil.which("pulseaudio") and shutil.which("parec") and shutil.which("pactl"),
    "pulseaudio, parec and pactl are needed to hear the overlay (Debian: pulseaudio, pulseaudio-utils)")


class SoundServerTestCase(OverlayTestCase):
    """One overlay per test, on a private sound server of its own (self.server)."""

    def setUp(self):
        self.server = SoundServer()
        self.addCleanup(self.server.close)
        self.overlay = Overlay(env={"XDG_RUNTIME_DIR": self.server.runtime})


@needs_sound_server
class SoundPreviewTest(SoundServerTestCase):

    def listen(self, action, seconds=2.5):
        path = os.path.join(self.overlay.workdir, f"heard-{time.monotonic_ns()}.raw")
        recorder = self.server.record(path)
        time.sleep(0.5)
        action()
        time.sleep(seconds)
        recorder.terminate()
        recorder.wait()
        return loud_seconds(path)

    def test_preview_plays_the_chosen_sound_with_the_alarm_off(self):
        overlay = self.overlay
        self.assertLess(self.listen(lambda: None, seconds=1.0), 0.01, "silence before any preview")

        # The alarm switch does not matter to the preview.
        alarm = overlay.find(role="check box", name="알람 On/Off")
        overlay.click(alarm)
        wait_for(lambda: not overlay.is_checked(alarm), what="알람 On/Off unticked")

        heard = self.listen(lambda: overlay.click(overlay.find(role="push button", name="듣기")))
        self.assertGreater(heard, 0.05, f"the preview of Beam was heard ({heard:.2f} s loud)")


if __name__ == "__main__":
    unittest.main()
