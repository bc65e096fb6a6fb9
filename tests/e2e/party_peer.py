"""The second member of tests/e2e/test_party.py, on a desktop of its own: tests/with-xvfb.sh starts it with
its own X server, window manager, accessibility bus and configuration folder. It drives one overlay and
answers the test over its standard input and output, one JSON object a line: {"op": ..., ...} in,
{"ok": true, ...} or {"ok": false, "error": "..."} out."""

import json
import signal
import sys
import threading
import time
import traceback

from harness import GameWindow, Overlay, key, slot_buttons, wait_for
import party_desktop as party


class Peer:
    def __init__(self):
        self.overlay = None
        self.workdir = None
        self.start_env = {}
        self.game = None
        self.watch_thread = None
        self.watch_result = None

    def op_start(self, env=None, workdir=None):
        if self.game is None:
            self.game = GameWindow()
        self.start_env = env or self.start_env
        self.overlay = Overlay(workdir=workdir or self.workdir, env=self.start_env)
        self.workdir = self.overlay.workdir
        return {"pid": self.overlay.process.pid, "workdir": self.workdir}

    def op_pid(self):
        return {"pid": self.overlay.process.pid}

    def op_kill(self):
        """Killed at once, as a crash or a power cut does."""
        self.overlay.process.send_signal(signal.SIGKILL)
        self.overlay.process.wait()
        return {}

    def op_close(self):
        code = self.overlay.close()
        return {"code": code, "stderr": self.overlay.stderr()}

    def op_setup(self, broker, party_name, passphrase, nickname, share=True, save=True):
        party.set_up_party(self.overlay, broker, party_name, passphrase, nickname, share, save)
        return {}

    def op_tab(self, caption):
        self.overlay.select_tab(caption)
        return {}

    def op_focus_game(self):
        self.game.focus()
        return {}

    def op_key(self, name):
        key(name)
        return {}

    def op_press(self, name):
        return {"at": party.x_display().press(name)}

    def op_remaining(self, keys):
        buttons = slot_buttons(self.overlay)
        return {"remaining": {str(k): party.remaining(buttons[k].name) if k in buttons else None for k in keys},
                "resting": {str(k): k in buttons and party.resting(buttons[k].name) for k in keys},
                "at": time.monotonic()}

    def op_slot_text(self, key):
        return {"text": self.overlay.slot_text(key)}

    def op_status(self):
        return {"status": party.status_line(self.overlay), "events": party.event_lines(self.overlay)}

    def op_watch(self, key, timeout=5.0):
        """Takes a first look at the slot's pixels and watches them from then on; op_watched gives the
        moment they changed."""
        ext = slot_buttons(self.overlay)[key].queryComponent().getExtents(0)
        area = (ext.x, ext.y, ext.width, ext.height)
        first = party.x_display().pixels(*area)
        until = time.monotonic() + timeout
        self.watch_result = None

        def watch():
            self.watch_result = party.watch_for_change(area, until, first=first)

        self.watch_thread = threading.Thread(target=watch)
        self.watch_thread.start()
        return {}

    def op_watched(self):
        self.watch_thread.join()
        return {"at": self.watch_result}

    def op_quit(self):
        if self.overlay is not None and self.overlay.process.poll() is None:
            self.overlay.close()
        if self.game is not None:
            self.game.close()
        return {}


def main():
    peer = Peer()
    for line in sys.stdin:
        request = json.loads(line)
        op = request.pop("op")
        try:
            answer = getattr(peer, "op_" + op)(**request)
            answer["ok"] = True
        except Exception as error:  # the test reads what went wrong
            answer = {"ok": False, "error": f"{type(error).__name__}: {error}\n{traceback.format_exc()}"}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()
        if op == "quit":
            break


if __name__ == "__main__":
    main()
