"""The party's key file found readable by others at start: the overlay makes it the player's alone (0600)
with everything it held, and joins the party with it, this start and the next, without asking for the
passphrase. One overlay and a mosquitto on a loopback port; the file is written as a save writes it."""

import os
import stat
import unittest

from harness import Overlay, assert_no_sanitizer_report, new_workdir, wait_for
import party_desktop as party
from test_party import MOSQUITTO, Broker

PARTY_NAME = "검은 달"
KEY = bytes(range(7, 7 + 32))


def key_file_text(password):
    text = "vekparty-secrets 1\nkey " + KEY.hex() + "\nname " + PARTY_NAME.encode().hex() + "\n"
    if password:
        text += "broker-password " + password.encode().hex() + "\n"
    return text


@unittest.skipUnless(os.access(MOSQUITTO, os.X_OK), "needs Debian's mosquitto")
class PartyKeyFileTest(unittest.TestCase):
    def setUp(self):
        self.broker = Broker()
        self.broker.start()
        self.addCleanup(self.broker.kill)

    def joins_without_asking(self, workdir):
        """Starts the overlay in workdir, ticks "파티 공유" and waits until it is connected."""
        overlay = Overlay(workdir=workdir)
        try:
            overlay.select_tab(party.SETTINGS)
            box = overlay.find(role="check box", name="파티 공유", showing=None)
            party.press_action(box)
            wait_for(lambda: " 연결됨 · " in party.status_line(overlay), timeout=30,
                     what="connected with the kept key: " + party.status_line(overlay))
        finally:
            overlay.close_from_settings_page()
        assert_no_sanitizer_report(self, overlay)

    def test_a_key_file_readable_by_others_is_kept_and_made_the_players_alone(self):
        for mode, password in ((0o644, "brokerpw"), (0o604, "")):
            with self.subTest(mode=oct(mode), password=bool(password)):
                workdir = new_workdir()
                user = "guild@" if password else ""
                with open(os.path.join(workdir, "Vek Timer Setting.ini"), "w", encoding="utf-8") as f:
                    f.write(f"[PARTY]\nShare=0\nBroker=mqtt://{user}127.0.0.1:{self.broker.port}\n"
                            f"Name={PARTY_NAME}\nNickname=철수\n")
                key_file = os.path.join(workdir, "Vek Party Key")
                text = key_file_text(password)
                with open(key_file, "w") as f:
                    f.write(text)
                os.chmod(key_file, mode)
                for start in range(2):
                    self.joins_without_asking(workdir)
                    self.assertTrue(os.path.exists(key_file), f"start {start}")
                    self.assertEqual(stat.S_IMODE(os.lstat(key_file).st_mode), 0o600, f"start {start}")
                    with open(key_file) as f:
                        self.assertEqual(f.read(), text, f"start {start}")


if __name__ == "__main__":
    unittest.main()
