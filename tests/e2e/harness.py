"""Drives the real overlay like a user: on the private desktop that tests/with-xvfb.sh sets up, it starts
build/vekdozov2, reads its widgets through the accessibility bus, clicks and types with xdotool and takes
screenshots. Needs Debian's python3 (for pyatspi)."""

import os
import subprocess
import tempfile
import time
import unittest

import pyatspi

APP = os.environ.get("VEK_APP", "build/vekdozov2")
SHOTS = os.environ.get("VEK_SHOTS", "")
CAPTION = "Vek Dozov2 ver 1.4.1"


def run(*args, check=True, timeout=20):
    return subprocess.run(args, check=check, timeout=timeout, capture_output=True, text=True).stdout


def wait_for(predicate, timeout=10.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def walk(node, depth=0):
    """Every accessible below node, depth first, with dead or odd nodes skipped."""
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


class Overlay:
    """One running overlay, in a working directory of its own (where its settings file lives)."""

    def __init__(self, workdir=None, settings=None, env=None):
        self.workdir = workdir or tempfile.mkdtemp(prefix="vek-e2e-")
        if settings is not None:
            with open(os.path.join(self.workdir, "Vek Timer Setting.ini"), "w") as f:
                f.write(settings)
        environment = dict(os.environ)
        environment.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "1",
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=0",
        })
        environment.update(env or {})
        self.stderr_path = os.path.join(self.workdir, "stderr.txt")
        self._stderr = open(self.stderr_path, "w")
        self.process = subprocess.Popen([os.path.abspath(APP)], cwd=self.workdir, env=environment,
                                        stdout=subprocess.DEVNULL, stderr=self._stderr)
        self.window = wait_for(self._find_window, timeout=30, what="the main window")
        self.app = wait_for(self._find_accessible_app, timeout=30, what="the accessible application")

    def _find_window(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + CAPTION + "$"],
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None

    def _find_accessible_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    if any(n.getRoleName() == "page tab" for n in walk(app)):
                        return app
            except Exception:
                continue
        return None

    # Reading widgets

    def find_all(self, role=None, name=None, showing=None):
        found = []
        for node in walk(self.app):
            try:
                if role is not None and node.getRoleName() != role:
                    continue
                if name is not None and node.name != name:
                    continue
                if showing is not None and node.getState().contains(pyatspi.STATE_SHOWING) != showing:
                    continue
            except Exception:
                continue
            found.append(node)
        return found

    def find(self, role=None, name=None, showing=True, timeout=5.0):
        return wait_for(lambda: (self.find_all(role, name, showing) or [None])[0], timeout=timeout,
                        what=f"{role} {name!r}")

    def tabs(self):
        return self.find_all(role="page tab")

    def buttons_starting(self, prefix):
        return [n for n in self.find_all(role="push button", showing=True) if n.name.startswith(prefix)]

    def slot_text(self, key):
        """Text of the shown slot button of this key ("[5 Key]..."), line feeds included."""
        found = self.buttons_starting(f"[{key} Key]")
        return found[0].name if found else None

    def text_of(self, node):
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except Exception:
            return node.name

    def is_checked(self, node):
        return node.getState().contains(pyatspi.STATE_CHECKED)

    def is_showing(self, node):
        return node.getState().contains(pyatspi.STATE_SHOWING)

    # Acting

    def centre(self, node):
        ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return ext.x + ext.width // 2, ext.y + ext.height // 2

    def click(self, node):
        x, y = self.centre(node)
        click_at(x, y)

    def selected_tab(self):
        """Caption of the selected tab: Qt names the tab list after it."""
        lists = self.find_all(role="page tab list")
        return lists[0].name if lists else None

    def select_tab(self, caption):
        self.click(self.find(role="page tab", name=caption))
        wait_for(lambda: self.selected_tab() == caption, what=f"tab {caption} selected")
        time.sleep(0.2)

    def activate(self):
        run("xdotool", "windowactivate", "--sync", self.window, check=False)

    def window_property(self, name):
        return run("xprop", "-id", self.window_frame_or_client(), name, check=False)

    def window_frame_or_client(self):
        return self.window

    def close(self):
        if self.process.poll() is None:
            # The window manager's close (Alt+F4 under openbox) asks the window to close, as a user does.
            run("xdotool", "windowactivate", "--sync", self.window, check=False)
            run("xdotool", "key", "alt+F4", check=False)
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._stderr.close()
        return self.process.returncode

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()


def click_at(x, y):
    # No "--sync": it waits some 15 seconds when the pointer already stands on the spot. The server
    # takes the move before the click all the same.
    run("xdotool", "mousemove", str(x), str(y), "click", "1")


def key(*names):
    run("xdotool", "key", *names)


def screenshot(name):
    """Saves the whole screen as a PNG when VEK_SHOTS names a folder; returns the path."""
    folder = SHOTS or tempfile.gettempdir()
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    run("import", "-window", "root", path)
    return path


class GameWindow:
    """Another program holding the keyboard focus, as the game does."""

    def __init__(self):
        self.process = subprocess.Popen(["xmessage", "-name", "game", "-geometry", "300x200+900+700", "game"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_for(lambda: run("xdotool", "search", "--name", "^game$", check=False).split(),
                               what="the game window")[0]

    def focus(self):
        run("xdotool", "windowactivate", "--sync", self.window, check=False)
        wait_for(lambda: run("xdotool", "getwindowfocus", check=False).strip() == self.window, timeout=5,
                 what="focus on the game window")

    def close(self):
        self.process.terminate()
        self.process.wait()


class OverlayTestCase(unittest.TestCase):
    """Starts one overlay per test; fails a test whose overlay reported a sanitizer error."""

    settings = None

    def setUp(self):
        self.overlay = Overlay(settings=self.settings)

    def tearDown(self):
        self.overlay.close()
        err = self.overlay.stderr()
        self.assertNotIn("ERROR: AddressSanitizer", err)
        self.assertNotIn("runtime error:", err)


# Board pages: keys held and released, the NumLock state, and what a board shows.

def key_down(name):
    run("xdotool", "keydown", name)


def key_up(name):
    run("xdotool", "keyup", name)


def num_lock_on():
    """NumLock state of the desktop's keyboard, as `xset q` reports it."""
    import re
    found = re.search(r"Num Lock:\s+(on|off)", run("xset", "q"))
    return found is not None and found.group(1) == "on"


def set_num_lock(on):
    if num_lock_on() != on:
        key("Num_Lock")
        wait_for(lambda: num_lock_on() == on, timeout=5, what=f"NumLock {'on' if on else 'off'}")


def slot_buttons(overlay, showing=True):
    """Slot buttons of the shown board (or of both boards with showing=None), by key."""
    import re
    found = {}
    for node in overlay.find_all(role="push button", showing=showing):
        match = re.match(r"\[(\d) Key\]", node.name or "")
        if match:
            found.setdefault(int(match.group(1)), node)
    return found


def summary_text(overlay):
    """Lines of the shown board's summary box."""
    found = overlay.find_all(role="text", name="다음에 나올 몬스터", showing=True)
    return overlay.text_of(found[0]) if found else None


def mean_colour(path, x, y, width, height):
    """Mean red, green and blue (0 to 1) of a rectangle of a screenshot."""
    out = run("convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-format",
              "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]", "info:")
    return tuple(float(v) for v in out.split())


# Window properties and the pointer, as the window manager and other programs see them.

def frame_of(window):
    """The window manager's frame around a client window (its parent below the root), or the client."""
    tree = run("xwininfo", "-id", str(window), "-tree", check=False)
    for line in tree.splitlines():
        if "Parent window id:" in line:
            parent = line.split("Parent window id:")[1].split()[0]
            if "(the root window)" not in line:
                return str(int(parent, 16))
    return str(window)


def window_opacity(window):
    """_NET_WM_WINDOW_OPACITY of a window (0 to 0xffffffff), or None when it has none."""
    out = run("xprop", "-id", str(window), "_NET_WM_WINDOW_OPACITY", check=False)
    if "=" not in out:
        return None
    return int(out.split("=")[1].strip())


def opacity_for_alpha(alpha):
    """The property value for a window alpha of 0 to 255, as Qt writes it."""
    return round(alpha / 255 * 0xFFFFFFFF)


def net_wm_state(window):
    """The atoms of a window's _NET_WM_STATE."""
    out = run("xprop", "-id", str(window), "_NET_WM_STATE", check=False)
    if "=" not in out:
        return []
    return [atom.strip() for atom in out.split("=")[1].split(",") if atom.strip()]


def window_at(x, y):
    """Moves the pointer to (x, y) and returns the id of the top-level window under it."""
    out = run("xdotool", "mousemove", str(x), str(y), "getmouselocation", "--shell")
    fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return fields.get("WINDOW")


def focused_window():
    return run("xdotool", "getwindowfocus", check=False).strip()


def window_geometry(window):
    """(x, y, width, height) of a window on the screen."""
    out = run("xdotool", "getwindowgeometry", "--shell", str(window))
    fields = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])


def click_without_sync(x, y):
    """click_at for a spot the pointer may already be on: "mousemove --sync" waits some 15 seconds for a
    move that never comes there. The server takes the move before the click all the same."""
    run("xdotool", "mousemove", str(x), str(y), "click", "1")
