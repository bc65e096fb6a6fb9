"""The spoken alarm heard on a null sink: with "음성 알림" on, every slot's Ready is announced, each in its turn;
with it off, a start owes one alarm as it always did, and with "알람 On/Off" off nothing is heard.

The slots are put in Ready's way through the session file, due a fixed time after the overlay starts, and
their Ready is read off their buttons while the sink's monitor is recorded into memory, each block with the
moment it arrived, so that sound and Ready are measured on one clock. Lengths and pauses within the sound are
measured in the recording's own samples, which a busy machine does not stretch."""

import array
import math
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest
import wave

from harness import Overlay, new_workdir, slot_buttons, wait_for
from test_sound_preview import RATE, THRESHOLD, SoundServer

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:")
# How long after the overlay is started the first slot is due: its Ready comes 9 s before that, by when
# the overlay has long shown its board.
FIRST_DUE = 26
# Quiet shorter than this lies inside one announcement: after the attention sound (150 ms), between names
# (220 ms) and before the ending (120 ms). Announcements are at least 300 ms apart.
GAP = 0.26


class SinkListener:
    """parec on the sink's monitor, read on a thread of its own; keeps every block with the time it arrived."""

    def __init__(self, server):
        self.process = subprocess.Popen(
            ["parec", "-d", "vek.monitor", "--format=s16le", f"--rate={RATE}", "--channels=1", "--latency-msec=20"],
            env=server.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.blocks = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        # A null sink just started delivers to its monitor only after a while.
        wait_for(lambda: self.received() > RATE // 10, timeout=10, what="the recording to run")

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            data = os.read(fd, 4096)
            if not data:
                return
            with self.lock:
                self.blocks.append((time.monotonic(), data))

    def received(self):
        with self.lock:
            return sum(len(data) for _, data in self.blocks) // 2

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.thread.join(timeout=5)

    def loud_spans(self, since, gap=GAP):
        """(start, end) on the monotonic clock of each stretch of sound after `since`, quiet shorter than
        `gap` within it. Every sample is placed by its index in the recording, from one moment: that of the
        block that arrived soonest after its samples were played (a recorder that a busy machine held up
        delivers later, never sooner), so spans and the quiet between them are the recording's own."""
        with self.lock:
            blocks = list(self.blocks)
        data = b"".join(d for _, d in blocks)
        samples = array.array("h")
        samples.frombytes(data[: len(data) // 2 * 2])
        # Each block arrived once its last sample had been played.
        origin = None
        total = 0
        for arrived, block in blocks:
            total += len(block) // 2
            origin = arrived - total / RATE if origin is None else min(origin, arrived - total / RATE)
        spans = []
        for index, sample in enumerate(samples):
            if abs(sample) <= THRESHOLD:
                continue
            at = origin + index / RATE
            if at < since:
                continue
            if spans and at - spans[-1][1] < gap:
                spans[-1][1] = at
            else:
                spans.append([at, at])
        return [tuple(span) for span in spans]


def tone(path, seconds, frequency=440.0):
    """A loud sine as 16-bit mono PCM WAV: a recording of the player's own that is easy to hear out."""
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        frames = array.array("h", (int(16000 * math.sin(2 * math.pi * frequency * n / RATE))
                                   for n in range(int(seconds * RATE))))
        out.writeframes(frames.tobytes())


def session_text(dues, owed_since=None):
    """A session file with 혈풍사막 shown and its slots running, keys 1, 2, ... due at the given moments."""
    lines = ["[VekTimerSession]", "Version=1", "Tab=1", "[Hyulpoong]", "MinusTen=0"]
    if owed_since is not None:
        lines.append(f"AlarmOwedSince={owed_since}")
    lines += [f"Slot={key},{due},0" for key, due in enumerate(dues, start=1)]
    lines += ["[Buyodo]", "MinusTen=0", "[End]"]
    return "\n".join(lines) + "\n"


@unittest.skipUnless(shutil.which("pulseaudio") and shutil.which("parec") and shutil.which("pactl"),
                     "pulseaudio, parec and pactl are needed to hear the overlay (Debian: pulseaudio, pulseaudio-utils)")
class SpokenAlarmTest(unittest.TestCase):
    def setUp(self):
        self.server = SoundServer()
        self.addCleanup(self.server.close)
        self.data_home = tempfile.mkdtemp(prefix="vek-e2e-data-")
        self.addCleanup(shutil.rmtree, self.data_home, True)
        self.overlay = None

    def tearDown(self):
        if self.overlay is not None:
            # The window manager's close goes to the focused window: the overlay takes the focus on its
            # settings page, not beside the game on a board.
            if self.overlay.process.poll() is None:
                try:
                    self.overlay.select_tab("시작하기전에...")
                except Exception:
                    pass
            self.overlay.close()
            err = self.overlay.stderr()
            for mark in SANITIZER_MARKS:
                self.assertNotIn(mark, err)

    def start(self, voice, apart, owed=False, alarm=True, kind=1):
        """Starts the overlay with keys 1 and 2 of 혈풍사막 due FIRST_DUE and FIRST_DUE + apart seconds on,
        and the alarm sound of the given kind (1, "Beam", lasts 3.7 s; 0, "Anvil", 0.32 s); returns the two
        slot buttons."""
        workdir = new_workdir()
        now = int(time.time())
        with open(os.path.join(workdir, "Vek Timer Session.ini"), "w") as f:
            f.write(session_text([now + FIRST_DUE, now + FIRST_DUE + apart], owed_since=now - 60 if owed else None))
        with open(os.path.join(workdir, "Vek Timer Setting.ini"), "w") as f:
            f.write(f"[ALRAM]\nIsUse={int(alarm)}\nKindOf={kind}\n" + ("IsVoice=1\n" if voice else ""))
        self.overlay = Overlay(workdir=workdir, env={"XDG_RUNTIME_DIR": self.server.runtime,
                                                     "XDG_DATA_HOME": self.data_home})
        buttons = wait_for(lambda: (lambda b: b if 1 in b and 2 in b else None)(slot_buttons(self.overlay)),
                           what="the slots of 혈풍사막")
        self.assertNotIn("READY", buttons[1].name, "the overlay took too long to start: the slot is Ready already")
        return buttons[1], buttons[2]

    def ready_moments(self, buttons, listener, after):
        """The moments the buttons first show READY, polled; then records on until `after` seconds after
        the last."""
        moments = [None] * len(buttons)
        deadline = time.monotonic() + FIRST_DUE + 20
        while None in moments:
            self.assertLess(time.monotonic(), deadline, "a slot never turned Ready")
            for i, button in enumerate(buttons):
                if moments[i] is None and "READY" in (button.name or ""):
                    moments[i] = time.monotonic()
            time.sleep(0.01)
        time.sleep(after)
        return moments

    def voice_folder(self):
        folder = os.path.join(self.data_home, "vekdozov2", "voice")
        os.makedirs(folder)
        return folder

    def test_slots_due_six_seconds_apart_are_each_announced_within_300_ms_of_their_ready(self):
        buttons = self.start(voice=True, apart=6)
        listener = SinkListener(self.server)
        self.addCleanup(listener.stop)
        start = time.monotonic()
        ready = self.ready_moments(buttons, listener, after=4.5)
        spans = listener.loud_spans(start)
        listener.stop()

        # Each announcement is the attention sound, then speech: heard from its start on for well over
        # the 0.3 s of the alarm wave alone, and its first sound follows its Ready within 300 ms.
        starts = [next((s for s in spans if s[0] > moment - 0.5), None) for moment in ready]
        for key, (moment, span) in enumerate(zip(ready, starts), start=1):
            self.assertIsNotNone(span, f"key {key}: nothing heard after its Ready; heard {spans}")
            self.assertLess(abs(span[0] - moment), 0.3, f"key {key}: heard {span[0] - moment:+.3f} s from its Ready")
        first_end = max(end for begin, end in spans if begin < ready[1] - 0.5)
        self.assertGreater(first_end - starts[0][0], 1.2, f"the first announcement spoke: {spans}")
        self.assertLess(first_end, ready[1] - 0.5, "the first announcement was over before the second Ready")
        self.assertFalse([s for s in spans if s[0] < ready[0] - 0.5], f"nothing before the first Ready: {spans}")

    def test_slots_due_a_second_apart_are_announced_one_after_the_other(self):
        folder = self.voice_folder()
        # The player's own recordings of both names and the ending: sounds of a known length.
        tone(os.path.join(folder, "무막 옆 사갈.wav"), 1.0)
        tone(os.path.join(folder, "흰길 사갈.wav"), 1.0, frequency=660.0)
        tone(os.path.join(folder, "십 초 전.wav"), 0.4, frequency=550.0)
        with open(os.path.join(folder, "혈돼.wav"), "wb") as f:
            f.write(b"RIFF\x10\x00\x00\x00WAVEnot a wave at all")
        buttons = self.start(voice=True, apart=1)
        listener = SinkListener(self.server)
        self.addCleanup(listener.stop)
        start = time.monotonic()
        ready = self.ready_moments(buttons, listener, after=5.5)
        spans = listener.loud_spans(start)
        listener.stop()

        # Two announcements, never at once: the attention sound (the first 0.5 s of Beam, loud from 10 ms on),
        # 0.15 s, a name (1.0 s), 0.12 s, the ending (0.4 s): 2.16 s heard; then the second, 0.3 s after the
        # first has been heard to its end.
        self.assertEqual(len(spans), 2, f"two announcements, apart: {spans}")
        (first_start, first_end), (second_start, second_end) = spans
        self.assertLess(abs(first_start - ready[0]), 0.3, f"the first {first_start - ready[0]:+.3f} s from its Ready")
        for which, (begin, end) in zip(("first", "second"), spans):
            self.assertAlmostEqual(end - begin, 2.16, delta=0.03, msg=f"the {which} heard whole: {spans}")
        pause = second_start - first_end
        print(f"announcements heard {first_end - first_start:.3f} and {second_end - second_start:.3f} s, "
              f"{pause:.3f} s apart")
        # The 10 ms before Beam is loud, and a stream made afresh: a little over 0.3 s.
        self.assertGreaterEqual(pause, 0.3, "the second waits for the first to end")
        self.assertLess(pause, 0.45, "and follows it at the pause, half a pause at most for threads woken on a busy machine")
        self.assertLess(second_start - ready[1], 5.0, "within five seconds of its own Ready")

        # The settings page says which of the recordings were used, and why one was not.
        self.overlay.select_tab("시작하기전에...")
        note = wait_for(lambda: next((n for n in self.overlay.find_all(role="label")
                                      if "녹음" in (n.name or "")), None), what="the voice's note")
        self.assertIn("내 녹음 3개를 씁니다.", note.name)
        self.assertIn("혈돼.wav (PCM WAV 파일이 아니거나 잘렸습니다", note.name)

    def test_with_the_voice_off_a_start_owes_one_alarm_as_before(self):
        buttons = self.start(voice=False, apart=1, owed=True, kind=0)
        listener = SinkListener(self.server)
        self.addCleanup(listener.stop)
        start = time.monotonic()
        ready = self.ready_moments(buttons, listener, after=3.0)
        spans = listener.loud_spans(start, gap=0.5)
        listener.stop()

        # One Anvil (0.32 s) at the first Ready, and nothing at the second.
        self.assertEqual(len(spans), 1, f"one alarm: {spans}")
        begin, end = spans[0]
        self.assertLess(abs(begin - ready[0]), 0.3, f"the alarm {begin - ready[0]:+.3f} s from the first Ready")
        self.assertLess(end - begin, 0.4, f"one wave long: {spans}")

    def test_the_alarm_switch_silences_the_voice(self):
        buttons = self.start(voice=True, apart=1, alarm=False)
        listener = SinkListener(self.server)
        self.addCleanup(listener.stop)
        start = time.monotonic()
        self.ready_moments(buttons, listener, after=3.0)
        spans = listener.loud_spans(start)
        listener.stop()
        self.assertEqual(spans, [], "nothing heard with 알람 On/Off off")


if __name__ == "__main__":
    unittest.main()
