"""Every thread of the running overlay has a name of its own, so that top -H tells who spends the CPU."""

import glob
import os
import unittest

from harness import OverlayTestCase, wait_for

# The overlay's own threads: five loops per board, the key listener and the session writer (from the
# first change on). The sound thread lives only while a sound plays.
OURS = {f"{board}-{loop}" for board in ("hyul", "buyo")
        for loop in ("clock", "state", "countdown", "summary", "pulse")} | {"keys", "session"}


def thread_names(pid):
    names = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(os.path.join(task, "comm")) as f:
                names[int(os.path.basename(task))] = f.read().strip()
        except FileNotFoundError:
            continue
    return names


class ThreadNamesTest(OverlayTestCase):
    def test_every_thread_is_named(self):
        pid = self.overlay.process.pid
        self.overlay.select_tab("혈풍사막")  # a change: the session writer starts
        wait_for(lambda: OURS <= set(thread_names(pid).values()), what="the overlay's threads")
        names = thread_names(pid)
        program = names.pop(pid)
        # Threads that did not name themselves carry the program's name; only the main thread may.
        self.assertNotIn(program, names.values(), sorted(names.values()))
        self.assertTrue(all(1 <= len(name) <= 15 for name in names.values()))


if __name__ == "__main__":
    unittest.main()
