"""Two overlays share their boards through a mosquitto the test starts on a loopback port. Overlay A runs
on this desktop; overlay B on a second desktop of its own (tests/with-xvfb.sh starts it, with its own X
server, window manager, accessibility bus and configuration folder), driven by tests/e2e/party_peer.py,
and under libfaketime an hour ahead of A, so every comparison of remaining times below is also one of
two clocks an hour apart. Each overlay has its own configuration and runtime folders.

In order, with one start of each overlay for most of it: the party is set up through the settings page
and its dialog (the key file is the player's alone and holds no passphrase); keypad 3 on A shows slot 3
on B with the same remaining time within 1 s, and the press-to-other-board latency over 50 presses; a
부유도 kill on B shows its chain on A; the broker killed while A keeps pressing, then restarted: A's board
never paused and B catches up within 5 s; B killed and restarted gets the boards from A and its
session, the newer winning; a member with another passphrase changes nothing and the status lines say
so; B, an hour ahead and named so on A's status line, presses and leaves, and A, leaving and joining
again, keeps the true remaining time; B's captured operation and state, published again (the state
retained), change nothing; B back with its clock nine hours ahead is heard and named so; a flood of
garbage, oversized and replayed messages leaves both responsive and their CPU back to idle within a
second after it stops. The figures measured are printed."""

import json
import os
import random
import select
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from harness import APP, GameWindow, Overlay, new_workdir, screenshot, wait_for
import party_desktop as party
from party_desktop import MOSQUITTO, Broker

HERE = os.path.dirname(os.path.abspath(__file__))
WITH_XVFB = os.path.normpath(os.path.join(HERE, "..", "with-xvfb.sh"))
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
PARTY_NAME = "검은 달"
PASSPHRASE = "달빛 아래 일곱 번째 모닥불"
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:")
LATENCY_PRESSES = 50


class Peer:
    """The second desktop's driver: one JSON request a line in, one answer a line out."""

    def __init__(self):
        self.process = subprocess.Popen([WITH_XVFB, "--a11y", "/usr/bin/python3", "party_peer.py"], cwd=HERE,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def call(self, op, timeout=120, **args):
        self.process.stdin.write(json.dumps(dict(args, op=op)) + "\n")
        self.process.stdin.flush()
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        if not ready:
            raise AssertionError(f"the second desktop did not answer {op} within {timeout} s")
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError(f"the second desktop ended during {op}")
        answer = json.loads(line)
        if not answer.pop("ok"):
            raise AssertionError(f"the second desktop failed {op}: {answer['error']}")
        return answer

    def quit(self):
        try:
            self.call("quit", timeout=60)
        except (AssertionError, OSError, ValueError):
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def within(predicate, timeout, interval=0.05):
    """Whether predicate() came true within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(interval)
    return True


def cpu_rate(pids, seconds):
    """CPU seconds a second of the processes over `seconds`, each."""
    before = [party.cpu_seconds(pid) for pid in pids]
    time.sleep(seconds)
    after = [party.cpu_seconds(pid) for pid in pids]
    return [(b - a) / seconds for a, b in zip(before, after)]


@unittest.skipUnless(os.access(MOSQUITTO, os.X_OK), "needs Debian's mosquitto")
@unittest.skipUnless(os.path.exists(FAKETIME_LIB), "needs Debian's faketime")
class PartyTest(unittest.TestCase):
    figures = {}

    @classmethod
    def setUpClass(cls):
        cls.broker = Broker()
        cls.broker.start()
        # What setUpClass started goes even when a later start fails (tearDownClass then never runs).
        cls.addClassCleanup(cls.broker.kill)
        cls.game = GameWindow()
        cls.runtime_a = tempfile.mkdtemp(prefix="vek-run-a-")
        cls.runtime_b = tempfile.mkdtemp(prefix="vek-run-b-")
        cls.a = Overlay(env={"XDG_RUNTIME_DIR": cls.runtime_a})
        cls.peer = Peer()
        cls.b_env = {
            "XDG_RUNTIME_DIR": cls.runtime_b,
            "LD_PRELOAD": FAKETIME_LIB,
            "FAKETIME": "+3600s",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1",
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=0:verify_asan_link_order=0",
        }
        cls.b = cls.peer.call("start", env=cls.b_env)

    @classmethod
    def tearDownClass(cls):
        errors = ""
        try:
            answer = cls.peer.call("close", timeout=60)
            errors += answer["stderr"]
        except AssertionError:
            pass
        cls.peer.quit()
        cls.a.close()
        errors += cls.a.stderr()
        cls.game.close()
        cls.broker.kill()
        for folder in (cls.runtime_a, cls.runtime_b):
            shutil.rmtree(folder, ignore_errors=True)
        print("\nparty figures:", json.dumps(cls.figures, ensure_ascii=False, indent=1))
        for mark in SANITIZER_MARKS:
            assert mark not in errors, errors

    # ---- helpers ----

    def a_press(self, keypad):
        self.game.focus()
        return party.x_display().press(f"KP_{keypad}")

    def a_clear(self, key):
        """Brings a running slot of A back to rest: a press half a second or more after the one before
        starts it again, a quick second press clears it. The quick one goes without asking the window
        manager for the focus again, which can take longer than the half second."""
        wait_for(lambda: party.slot_remaining(self.a, key) is not None, timeout=2, what=f"slot {key} running on A")
        for _ in range(3):
            time.sleep(0.6)
            self.a_press(key)
            time.sleep(0.1)
            party.x_display().press(f"KP_{key}")
            if within(lambda: party.slot_resting(self.a, key), 1.5):
                return
        self.fail(f"slot {key} of A did not come to rest")

    def b_remaining(self, *keys):
        answer = self.peer.call("remaining", keys=list(keys))
        return {int(k): v for k, v in answer["remaining"].items()}

    def both_remaining(self, key):
        """(A's, B's) remaining seconds of a slot, read as close together as can be."""
        mine = party.slot_remaining(self.a, key)
        theirs = self.b_remaining(key)[key]
        return mine, theirs

    def assert_same_remaining(self, key, timeout=5.0):
        """The slot runs on both boards with the same remaining time within a second. Two reads a few
        milliseconds apart may straddle a board's tick: a pair further apart is read again."""
        pairs = []

        def agree():
            pair = self.both_remaining(key)
            pairs.append(pair)
            return None not in pair and abs(pair[0] - pair[1]) <= 1

        wait_for(agree, timeout=timeout, interval=0.2, what=f"slot {key} alike on both boards: {pairs[-3:]}")
        return pairs[-1]

    def b_idle(self, key):
        return self.peer.call("remaining", keys=[key])["resting"][str(key)]

    def a_status(self):
        return party.status_line(self.a)

    def b_status(self):
        return self.peer.call("status")["status"]

    def tabs(self, caption):
        self.a.select_tab(caption)
        self.peer.call("tab", caption=caption)
        self.game.focus()
        self.peer.call("focus_game")

    # ---- the steps, in order ----

    def test_1_the_party_is_set_up_through_the_settings_page(self):
        # The CPU of an overlay with sharing off, before anything is set up.
        self.game.focus()
        time.sleep(2)
        self.figures["cpu_sharing_off"] = round(cpu_rate([self.a.process.pid], 10)[0], 4)

        party.set_up_party(self.a, self.broker.address(), PARTY_NAME, PASSPHRASE, "철수")
        self.peer.call("setup", broker=self.broker.address(), party_name=PARTY_NAME, passphrase=PASSPHRASE,
                       nickname="영희")
        wait_for(lambda: "함께: 영희" in self.a_status(), timeout=30, what="A connected with B")
        wait_for(lambda: "함께: 철수" in self.b_status(), timeout=30, what="B connected with A")
        self.assertIn("암호화 안 된 연결(mqtt://)", self.a_status())

        # The key is kept for the player alone, the passphrase nowhere.
        settings = os.path.join(self.a.workdir, "Vek Timer Setting.ini")
        key_file = os.path.join(self.a.workdir, "Vek Party Key")
        wait_for(lambda: os.path.exists(key_file), timeout=10, what="the key file")
        self.assertEqual(stat.S_IMODE(os.stat(key_file).st_mode), 0o600)
        for path in (settings, key_file):
            with open(path, "rb") as f:
                self.assertNotIn(PASSPHRASE.encode(), f.read(), path)
        with open(settings, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("[PARTY]\nShare=1\nBroker=" + self.broker.address() + "\nName=" + PARTY_NAME, text)

        time.sleep(3)
        self.figures["cpu_connected_idle"] = round(cpu_rate([self.a.process.pid], 10)[0], 4)
        self.assertLess(self.figures["cpu_connected_idle"], self.figures["cpu_sharing_off"] * 1.5 + 0.01)

    def test_2_keypad_3_on_a_shows_on_b_with_the_same_remaining_time(self):
        self.tabs(party.HYULPOONG)
        self.a_press(3)
        wait_for(lambda: not self.b_idle(3), timeout=5, what="slot 3 on B")
        mine, theirs = self.assert_same_remaining(3)
        self.assertGreaterEqual(mine, 415)
        lines = self.peer.call("status")["events"]
        self.assertTrue(any(line.endswith("철수: 혈풍사막 3 시작") for line in lines), lines)

    def test_3_press_to_other_board_latency(self):
        self.tabs(party.HYULPOONG)
        latencies = []
        for i in range(LATENCY_PRESSES):
            key = 4 + i % 6  # 4..9: slot 3 keeps running for the later steps
            try:
                wait_for(lambda: self.b_idle(key), timeout=5, what=f"slot {key} at rest on B")
            except AssertionError as error:
                raise AssertionError(f"{error} after press {i}: B {self.b_remaining(*range(1, 10))}, A "
                                     f"{[party.slot_remaining(self.a, k) for k in range(1, 10)]}, "
                                     f"B events {self.peer.call('status')['events']}") from None
            self.peer.call("watch", key=key, timeout=5.0)
            time.sleep(random.uniform(0.05, 0.4))  # at random phases against the boards' loops
            pressed = self.a_press(key)
            seen = self.peer.call("watched")["at"]
            self.assertIsNotNone(seen, f"press {i} of slot {key} never showed on B")
            latencies.append(seen - pressed)
            # Back to rest: a second press within half a second of the first clears the slot (the focus is
            # still on the game). Should it come later, it started the slot again: cleared the long way.
            party.x_display().press(f"KP_{key}")
            if not within(lambda: party.slot_resting(self.a, key), 1.0):
                self.a_clear(key)
        wait_for(lambda: all(self.peer.call("remaining", keys=[4, 5, 6, 7, 8, 9])["resting"].values()), timeout=5,
                 what="slots 4 to 9 at rest on B")
        latencies.sort()
        self.figures["latency_ms_median"] = round(1000 * latencies[len(latencies) // 2], 1)
        self.figures["latency_ms_worst"] = round(1000 * latencies[-1], 1)
        self.assertLess(latencies[-1], 1.0)

    def test_4_a_kill_on_b_shows_its_chain_on_a(self):
        self.tabs(party.BUYODO)
        self.peer.call("press", name="KP_1")  # 빙백신조 killed: 폭열신조 starts, 대왕고룡 clears
        wait_for(lambda: party.slot_remaining(self.a, 4) is not None, timeout=5, what="폭열신조 on A")
        self.assert_same_remaining(4)
        self.assertIsNone(party.slot_remaining(self.a, 1))
        self.assertIsNone(party.slot_remaining(self.a, 2))

    def test_5_the_broker_goes_away_while_a_presses_on(self):
        self.tabs(party.HYULPOONG)
        self.broker.kill()
        wait_for(lambda: "연결 못 함" in self.a_status(), timeout=10, what="A says the broker is gone")
        # A's board goes on: its clock ticks every second, and each press shows at once.
        clock_seen = []
        for keypad in (5, 6):
            pressed = time.monotonic()
            self.a_press(keypad)
            wait_for(lambda: party.slot_remaining(self.a, keypad) is not None, timeout=2, interval=0.02,
                     what=f"slot {keypad} on A at once")
            self.assertLess(time.monotonic() - pressed, 1.0)
            for _ in range(10):
                clock_seen.append(self.a_clock())
                time.sleep(0.2)
        seconds = [c for c in clock_seen if c is not None]
        self.assertGreaterEqual(len(set(seconds)), 3, f"A's clock stood still: {seconds}")
        self.assertTrue(self.b_idle(5) and self.b_idle(6))

        self.broker.start()
        back = time.monotonic()
        wait_for(lambda: not self.b_idle(5) and not self.b_idle(6), timeout=5, interval=0.1,
                 what="B caught up within 5 s of the broker's return")
        self.figures["catch_up_after_broker_return_s"] = round(time.monotonic() - back, 2)
        self.assert_same_remaining(5)
        self.assert_same_remaining(6)

    def a_clock(self):
        for node in self.a.find_all(role="label", showing=True):
            if (node.name or "").startswith("현재 시간 : "):
                return node.name
        return None

    def test_6_b_restarted_gets_the_boards_from_a_and_its_session(self):
        self.tabs(party.HYULPOONG)
        # B presses 9 while the broker is away: only B's session has it.
        self.broker.kill()
        wait_for(lambda: "연결 못 함" in self.b_status(), timeout=10, what="B says the broker is gone")
        self.peer.call("focus_game")
        self.peer.call("press", name="KP_9")
        time.sleep(1.5)  # the session file is written
        self.peer.call("kill")
        self.broker.start()
        wait_for(lambda: "연결됨" in self.a_status(), timeout=10, what="A back on the broker")
        # While B is gone, A clears slot 3: newer than what B's session holds of it. B gets it in A's answer.
        self.a_clear(3)

        self.peer.call("start", env=self.b_env)
        self.peer.call("tab", caption=party.HYULPOONG)
        wait_for(lambda: "함께: 철수" in self.b_status(), timeout=30, what="B back in the party")
        wait_for(lambda: self.b_idle(3), timeout=10, what="A's newer clear of slot 3 on B")
        self.assert_same_remaining(5)
        self.assert_same_remaining(6)
        # B's session's own slot 9 reaches A with B's board state.
        wait_for(lambda: party.slot_remaining(self.a, 9) is not None, timeout=15, what="B's slot 9 on A")
        self.assert_same_remaining(9)

    def test_7_a_member_with_another_passphrase_changes_nothing(self):
        self.tabs(party.HYULPOONG)
        self.peer.call("setup", broker=self.broker.address(), party_name=PARTY_NAME, passphrase="다른 암호",
                       nickname="영희", save=False)
        wait_for(lambda: "아직 아무도 없음" in self.b_status(), timeout=30, what="B alone in another party")
        self.assertIn("같은 파티 이름과 암호인지 확인하세요", self.b_status())
        wait_for(lambda: "아직 아무도 없음" in self.a_status(), timeout=10,
                 what="A sees B gone: " + self.a_status())
        self.peer.call("focus_game")
        self.peer.call("press", name="KP_2")
        time.sleep(2)
        self.assertIsNone(party.slot_remaining(self.a, 2))
        # Back with the right passphrase.
        self.peer.call("setup", broker=self.broker.address(), party_name=PARTY_NAME, passphrase=PASSPHRASE,
                       nickname="영희", save=False)
        wait_for(lambda: "함께: 영희" in self.a_status(), timeout=30, what="B back with A")

    def a_due(self, key):
        """The second of the day slot `key` of A is due at, by A's own clock label and remaining time, read
        from one tick of its board; None while the slot rests."""
        # Three reads within one tick of the clock: a busy machine can take longer than a tick for them,
        # so they are tried again until they fall within one.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            clock, remaining, again = self.a_clock(), party.slot_remaining(self.a, key), self.a_clock()
            if remaining is None:
                return None
            if clock is not None and clock == again:
                h, m, sec = (int(v) for v in clock.split(" : ", 1)[1].split(":"))
                return h * 3600 + m * 60 + sec + remaining
        self.fail("A's clock label could not be read")

    def test_8_clocks_hours_off_and_captured_messages(self):
        self.tabs(party.HYULPOONG)
        # B's clock is an hour ahead: A's status line names it.
        wait_for(lambda: "영희의 시계가 1시간 빠릅니다" in self.a_status(), timeout=10,
                 what="B's clock on A's status line: " + self.a_status())
        # Anyone on the broker captures B's next operation and board state.
        capture = subprocess.Popen(["mosquitto_sub", "-p", str(self.broker.port), "-t", "vekparty/+/op", "-t",
                                    "vekparty/+/state/+", "-C", "2", "-W", "20", "-F", "%t %x"],
                                   stdout=subprocess.PIPE, text=True)
        time.sleep(0.5)
        self.peer.call("focus_game")
        self.peer.call("press", name="KP_4")
        wait_for(lambda: party.slot_remaining(self.a, 4) is not None, timeout=5, what="B's slot 4 on A")
        self.assert_same_remaining(4)
        captured = [line.split() for line in capture.communicate(timeout=30)[0].splitlines()]
        self.assertEqual(len(captured), 2, captured)

        # B leaves; A leaves and joins again: slot 4 stays due when it was, by A's own clock.
        self.peer.call("close")
        wait_for(lambda: "아직 아무도 없음" in self.a_status(), timeout=10, what="B gone from A's status line")
        due = self.a_due(4)
        self.a.select_tab(party.SETTINGS)
        party.press_action(self.a.find(role="push button", name="파티..."))
        box = self.a.find(role="check box", name="파티 공유", showing=None)
        for on, says in ((False, "꺼짐"), (True, "연결됨")):
            party.press_action(box)
            wait_for(lambda: self.a.is_checked(box) == on and says in self.a_status(), timeout=30,
                     what=f"A's sharing {'on' if on else 'off'}: {self.a_status()}")
        party.press_action(self.a.find(role="push button", name="닫기", showing=None))
        wait_for(lambda: not self.a.find_all(role="text", name="브로커", showing=True), timeout=10,
                 what="the 파티 dialog closed")
        self.a.select_tab(party.HYULPOONG)
        # What could move it would come at once: watch it for the time A's own state takes to go out.
        deadline = time.monotonic() + 7
        while time.monotonic() < deadline:
            self.assertLessEqual(abs(self.a_due(4) - due), 1, "slot 4 of A moved on joining again")
            time.sleep(0.2)

        # A clears slot 4; the captured operation and state are published again, the state retained.
        self.a_clear(4)
        folder = tempfile.mkdtemp(prefix="vek-captured-")
        for i, (topic, payload) in enumerate(captured):
            path = os.path.join(folder, str(i))
            with open(path, "wb") as f:
                f.write(bytes.fromhex(payload))
            retain = ["-r"] if "/state/" in topic else []
            subprocess.run(["mosquitto_pub", "-p", str(self.broker.port), "-q", "1", "-t", topic, "-f", path] + retain,
                           check=True, timeout=20)
        shutil.rmtree(folder, ignore_errors=True)
        self.assertFalse(within(lambda: not party.slot_resting(self.a, 4), 2), "a captured message started slot 4")

        # B back with its clock nine hours ahead: it gets the retained capture, and A's boards from A.
        self.peer.call("start", env=dict(self.b_env, FAKETIME="+32400s"))
        self.peer.call("tab", caption=party.HYULPOONG)
        wait_for(lambda: "함께: 철수" in self.b_status(), timeout=30, what="B back in the party")
        wait_for(lambda: "영희의 시계가 9시간 빠릅니다" in self.a_status(), timeout=10,
                 what="B's clock on A's status line: " + self.a_status())
        self.assertNotIn("암호인지", self.a_status())
        self.a.select_tab(party.SETTINGS)
        screenshot("party-status-clock-ahead")
        self.a.select_tab(party.HYULPOONG)
        wait_for(lambda: self.b_idle(4), timeout=10, what="A's clear of slot 4 on B")
        # Watched for as long as a member takes to send its own state after joining.
        self.assertFalse(within(lambda: not self.b_idle(4) or not party.slot_resting(self.a, 4), 7),
                         "the retained capture started slot 4")
        self.peer.call("focus_game")
        self.peer.call("press", name="KP_1")
        wait_for(lambda: party.slot_remaining(self.a, 1) is not None, timeout=5, what="B's slot 1 on A")
        self.assert_same_remaining(1)

    def test_9_a_flood_of_garbage_leaves_both_responsive(self):
        self.tabs(party.HYULPOONG)
        pids = [self.a.process.pid, self.peer.call("pid")["pid"]]
        time.sleep(2)
        idle = cpu_rate(pids, 3)
        # A real message to replay, and the party's topics: the next operation A publishes.
        capture = subprocess.Popen(["mosquitto_sub", "-p", str(self.broker.port), "-t", "vekparty/+/op", "-C", "1",
                                    "-W", "10", "-F", "%t %x"], stdout=subprocess.PIPE, text=True)
        time.sleep(0.5)
        self.a_press(7)
        topic, payload = capture.communicate(timeout=20)[0].split()
        prefix = topic.rsplit("/", 1)[0]
        replay = bytes.fromhex(payload)
        folder = tempfile.mkdtemp(prefix="vek-flood-")
        with open(os.path.join(folder, "replay"), "wb") as f:
            f.write(replay)
        with open(os.path.join(folder, "big"), "wb") as f:
            f.write(os.urandom(200 * 1024))
        with open(os.path.join(folder, "stranger"), "wb") as f:
            f.write(b"\x01" + os.urandom(99))
        with open(os.path.join(folder, "lines"), "w") as f:
            for _ in range(5000):
                f.write(os.urandom(random.randint(1, 300)).hex() + "\n")

        pub = ["mosquitto_pub", "-p", str(self.broker.port), "-t", prefix + "/op"]
        started = time.monotonic()
        with open(os.path.join(folder, "lines")) as lines:
            subprocess.run(pub + ["-l"], stdin=lines, check=True, timeout=60)
        for _ in range(10):
            subprocess.run(pub + ["-f", os.path.join(folder, "big")], check=True, timeout=20)
        for _ in range(30):
            subprocess.run(pub + ["-f", os.path.join(folder, "replay")], check=True, timeout=20)
        subprocess.run(pub + ["-f", os.path.join(folder, "stranger")], check=True, timeout=20)
        ended = time.monotonic()
        shutil.rmtree(folder, ignore_errors=True)
        self.figures["flood_seconds"] = round(ended - started, 2)

        time.sleep(1.0)
        after = cpu_rate(pids, 2)
        self.figures["cpu_idle_before_flood"] = [round(v, 4) for v in idle]
        self.figures["cpu_from_1s_after_flood"] = [round(v, 4) for v in after]
        for before, later in zip(idle, after):
            self.assertLess(later, before * 2 + 0.05)
        # Both still answer: a press on A shows on B, and both are still connected. The garbage was dropped
        # without a word: another passphrase publishes on other topics, so nothing here blames one.
        self.assertNotIn("다른 파티", self.a_status())
        self.a_press(8)
        wait_for(lambda: not self.b_idle(8), timeout=2, what="a press after the flood on B")
        self.assertIn("함께: 영희", self.a_status())
        self.assertIn("함께: 철수", self.b_status())


if __name__ == "__main__":
    unittest.main()
