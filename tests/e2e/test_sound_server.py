"""The sound server going away under the overlay and coming back: "듣기" pressed while it is gone leaves the
overlay running and silent, and once the server is started again the next "듣기" is heard at once."""

import os
import time
import unittest

from harness import wait_for
from test_sound_preview import SoundServerTestCase, loud_seconds, needs_sound_server


@needs_sound_server
class SoundServerComesBackTest(SoundServerTestCase):

    def record_click(self, seconds):
        """Clicks "듣기" with the sink's monitor recording, once the recording runs; returns the seconds
        heard loud within the given time after the click."""
        path = os.path.join(self.overlay.workdir, f"heard-{time.monotonic_ns()}.raw")
        recorder = self.server.record(path)
        try:
            # A null sink just started delivers to its monitor only after a while: wait until it does, so
            # that what is measured is the overlay alone.
            wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout=10,
                     what="the recording to run")
            self.overlay.click(self.overlay.find(role="push button", name="듣기"))
            time.sleep(seconds)
        finally:
            recorder.terminate()
            recorder.wait()
        return loud_seconds(path)

    def test_preview_is_heard_again_once_the_killed_server_is_back(self):
        overlay = self.overlay
        heard = self.record_click(2.0)
        self.assertGreater(heard, 0.05, f"the preview was heard before the server went ({heard:.2f} s loud)")

        self.server.kill()
        for _ in range(3):
            overlay.click(overlay.find(role="push button", name="듣기"))
            time.sleep(0.4)
        self.assertIsNone(overlay.process.poll(), "the overlay is still running without a sound server")
        # Still answering: the settings page is there to be read.
        overlay.find(role="check box", name="알람 On/Off")

        self.server.start()
        heard = self.record_click(2.0)
        self.assertGreater(heard, 0.05, f"the preview was heard within 2 s of the click ({heard:.2f} s loud)")
        self.assertIsNone(overlay.process.poll())

        # Said once that alarms stay silent, not once per press.
        err = overlay.stderr()
        self.assertEqual(err.count("no sound output"), 1, err)


if __name__ == "__main__":
    unittest.main()
