"""What the party tests do on one desktop, in whichever process drives it: run a loopback mosquitto, set the
party up through the settings page and its "파티" dialog, read the status line, the events and a slot's remaining time, press a
board key through XTest, watch a slot's pixels for a change, and read a process's CPU time. Each desktop is
driven by a Python process of its own (pyatspi binds to the first accessibility bus it meets)."""

import ctypes
import os
import re
import socket
import subprocess
import time

from harness import slot_buttons, wait_for

SETTINGS = "시작하기전에..."
HYULPOONG = "혈풍사막"
BUYODO = "부유도"
EVENT = re.compile(r"^\d\d:\d\d:\d\d ")
MOSQUITTO = "/usr/sbin/mosquitto"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Broker:
    """mosquitto on a loopback port, with no configuration: loopback only, anonymous clients let in."""

    def __init__(self):
        self.port = free_port()
        self.process = None

    def start(self):
        self.process = subprocess.Popen([MOSQUITTO, "-p", str(self.port)], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        wait_for(self.accepting, timeout=10, what="mosquitto accepting")

    def accepting(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                return True
        except OSError:
            return False

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def address(self):
        return f"mqtt://127.0.0.1:{self.port}"


def remaining(text):
    """Seconds left on a running slot's text ("...\n▷DIE◁\n6분 58초", "...READY◀◁\n5초"), or None at rest."""
    found = re.search(r"(?:▷DIE◁|READY◀◁|LIVE◀◀)\n(?:(\d+)분 )?(-?\d+)초", text or "")
    if not found:
        return None
    return int(found.group(1) or 0) * 60 + int(found.group(2))


def resting(text):
    """Whether a slot's text is its idle one: its label alone ("[3 Key]\n지휘 사갈\n"). A slot just started
    shows its label and one more line break until its state pass writes the mark there, which remaining()
    cannot tell from rest."""
    return text is not None and remaining(text) is None and not text.endswith("\n\n")


def slot_resting(overlay, key):
    buttons = slot_buttons(overlay)
    return key in buttons and resting(buttons[key].name)


def slot_remaining(overlay, key):
    buttons = slot_buttons(overlay)
    return remaining(buttons[key].name) if key in buttons else None


def press_action(node):
    node.queryAction().doAction(0)


def status_line(overlay):
    """The party's status line as the settings page names it ("파티: ...")."""
    for node in overlay.find_all(role="label"):
        name = node.name or ""
        if name.startswith("파티: "):
            return name
    return ""


def event_lines(overlay):
    """The "파티" dialog's event lines, the newest first."""
    return [n.name for n in overlay.find_all(role="label") if EVENT.match(n.name or "")]


def set_field(overlay, name, text):
    field = overlay.find(role="password text" if name == "암호" else "text", name=name, showing=None)
    field.queryEditableText().setTextContents(text)
    wait_for(lambda: name == "암호" or overlay.text_of(field) == text, timeout=5, what=f"the field {name}")


def set_up_party(overlay, broker, party, passphrase, nickname, share=True, save=True):
    """Writes the party's fields in the "파티" dialog, applies them, ticks "파티 공유" and saves, as a player
    does."""
    overlay.select_tab(SETTINGS)
    press_action(overlay.find(role="push button", name="파티..."))
    wait_for(lambda: overlay.find_all(role="text", name="브로커", showing=True), timeout=10, what="the 파티 dialog")
    set_field(overlay, "브로커", broker)
    set_field(overlay, "파티 이름", party)
    set_field(overlay, "암호", passphrase)
    set_field(overlay, "별명", nickname)
    press_action(overlay.find(role="push button", name="적용"))
    box = overlay.find(role="check box", name="파티 공유", showing=None)
    if overlay.is_checked(box) != share:
        press_action(box)
        wait_for(lambda: overlay.is_checked(box) == share, timeout=5, what="파티 공유 ticked")
    if save:
        press_action(overlay.find(role="push button", name="설정 저장", showing=None))
    press_action(overlay.find(role="push button", name="닫기", showing=None))


# ---- X: keys through XTest, pixels through XGetImage ----

class _X:
    def __init__(self):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage = None
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        self.root = self.x11.XDefaultRootWindow(self.display)

    def press(self, keysym_name):
        """Presses and releases a key; returns the monotonic time the press was handed to the server."""
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(keysym_name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.x11.XSync(self.display, 0)
        pressed = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XSync(self.display, 0)
        return pressed

    def pixels(self, x, y, width, height):
        """The bytes of a rectangle of the screen (ZPixmap, 32 bits a pixel)."""
        image = self.x11.XGetImage(self.display, self.root, x, y, width, height, 0xFFFFFFFF, 2)
        if not image:
            return b""
        # XImage: width, height, xoffset, format, data (char*) ... bytes_per_line at a fixed offset.
        fields = ctypes.cast(image, ctypes.POINTER(ctypes.c_int))
        data = ctypes.cast(image, ctypes.POINTER(ctypes.c_void_p))[2]
        bytes_per_line = fields[11]
        content = ctypes.string_at(data, bytes_per_line * height)
        destroy = ctypes.cast(image, ctypes.POINTER(ctypes.c_void_p))[6 + 6]  # XImage.f.destroy_image
        ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)(destroy)(image)
        return content


_x = None


def x_display():
    global _x
    if _x is None:
        _x = _X()
    return _x


def watch_for_change(area, until, stop=None, first=None):
    """Polls a screen rectangle until its pixels differ from `first` (or from its first look); the monotonic
    time of the first look that differed, or None at `until` (a monotonic time) or when stop() says so."""
    x, y, width, height = area
    if first is None:
        first = x_display().pixels(x, y, width, height)
    while time.monotonic() < until and not (stop and stop()):
        now = x_display().pixels(x, y, width, height)
        seen = time.monotonic()
        if now != first:
            return seen
        time.sleep(0.001)
    return None


def cpu_seconds(pid):
    """CPU time a process has had, summed over its threads (/proc/PID/task/*/schedstat)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue
    return total / 1e9
