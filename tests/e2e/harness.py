"""Drives the real overlay like a user: on the private desktop that tests/with-xvfb.sh sets up, it starts
build/vekdozov2, reads its widgets through the accessibility bus, clicks and types with xdotool and takes
screenshots. Needs Debian's python3 (for pyatspi)."""

import os
import subprocess
import tempfile
import time
import unittest

import numpy
import pyatspi

APP = os.environ.get("VEK_APP", "build/vekdozov2")
SHOTS = os.environ.get("VEK_SHOTS", "")
# The version is the build's own (project(VERSION) in CMakeLists.txt), asked of the program itself.
VERSION = subprocess.run([os.path.abspath(APP), "--version"], check=True, capture_output=True, text=True,
                         env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0")).stdout.split()[-1]
CAPTION = "Vek Dozov2 ver " + VERSION
SETTINGS_PAGE = "시작하기전에..."  # the settings page's tab
# What AddressSanitizer and UBSan write when they find something.
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:")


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


def new_workdir():
    """A fresh working folder named as the overlay's configuration folder, see config_home_for()."""
    workdir = os.path.join(tempfile.mkdtemp(prefix="vek-e2e-"), "vekdozov2")
    os.mkdir(workdir)
    return workdir


def config_home_for(workdir):
    """XDG_CONFIG_HOME for an overlay started in workdir. For a folder from new_workdir() it is the
    folder above, so the settings and session files land in the working folder whether or not a
    settings file is there at start; for another folder, a configuration folder of its own."""
    workdir = os.path.normpath(workdir)
    if os.path.basename(workdir) == "vekdozov2":
        return os.path.dirname(workdir)
    return tempfile.mkdtemp(prefix="vek-e2e-config-")


class Overlay:
    """One running overlay, in a working directory of its own where its settings file lives (see
    config_home_for)."""

    def __init__(self, workdir=None, settings=None, env=None, args=(), wrap=()):
        """wrap: a command line the overlay is started through (it must exec the overlay, so that the
        process started is the overlay's own)."""
        self.workdir = workdir or new_workdir()
        config_home = config_home_for(self.workdir)
        if settings is not None:
            with open(os.path.join(self.workdir, "Vek Timer Setting.ini"), "w") as f:
                f.write(settings)
        environment = dict(os.environ)
        environment.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "1",
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=0",
            "XDG_CONFIG_HOME": config_home,
        })
        environment.update(env or {})
        self.stderr_path = os.path.join(self.workdir, "stderr.txt")
        self._stderr = open(self.stderr_path, "w")
        self.process = subprocess.Popen([*wrap, os.path.abspath(APP), *args], cwd=self.workdir, env=environment,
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

    # A wait for the control to be there, not a measure of how soon: patient, as a loaded machine needs.
    def find(self, role=None, name=None, showing=True, timeout=10.0):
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

    def close_from_settings_page(self):
        """Closes the overlay with its settings page shown: the window manager's close goes to the focused
        window, and the overlay takes the focus on its settings page, not beside the game on a board."""
        if self.process.poll() is None:
            try:
                self.select_tab(SETTINGS_PAGE)
            except Exception:
                pass
        self.close()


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
                               timeout=30, what="the game window")[0]

    def focus(self):
        def focused():
            if run("xdotool", "getwindowfocus", check=False).strip() == self.window:
                return True
            # Asked again: under a loaded machine the window manager can drop a request, for instance
            # one that reaches it before it manages the window.
            run("xdotool", "windowactivate", self.window, check=False)
            return False

        run("xdotool", "windowactivate", "--sync", self.window, check=False)
        wait_for(focused, timeout=15, interval=0.25, what="focus on the game window")

    def close(self):
        self.process.terminate()
        self.process.wait()


def assert_no_sanitizer_report(test, overlay):
    """Fails the test when the overlay's error output holds a report of AddressSanitizer or UBSan."""
    err = overlay.stderr()
    for mark in SANITIZER_MARKS:
        test.assertNotIn(mark, err)


class OverlayTestCase(unittest.TestCase):
    """Starts one overlay per test; fails a test whose overlay reported a sanitizer error. A test case that
    starts its overlay otherwise overrides setUp and sets self.overlay."""

    settings = None

    def setUp(self):
        self.overlay = Overlay(settings=self.settings)

    def tearDown(self):
        self.overlay.close()
        assert_no_sanitizer_report(self, self.overlay)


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


# A known colour beneath the overlay, and what the screen shows over it.

# Drawn by a plain X window of its own: the whole window one colour, each button press on it printed as
# "press X Y" (root coordinates), so a test can tell that a click went through the overlay to it.
# The start of a script that draws a plain X window of its own through Xlib.
X11_SCRIPT_START = r"""
import ctypes, sys, time
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
"""

_COLOUR_WINDOW = X11_SCRIPT_START + r"""
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]

class Button(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("button", ctypes.c_uint)]

class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("button", Button), ("pad", ctypes.c_long * 24)]

name, pixel, width, height = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3]), int(sys.argv[4])
display = x11.XOpenDisplay(None)
window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, width, height, 0, 0, pixel)
x11.XStoreName(display, window, name.encode())
x11.XSelectInput(display, window, 1 << 2)  # ButtonPressMask
x11.XMapWindow(display, window)
event = Event()
while True:
    x11.XNextEvent(display, ctypes.byref(event))
    if event.type == 4:  # ButtonPress
        print("press", event.button.x_root, event.button.y_root, event.button.x, event.button.y, flush=True)
"""


class ColourWindow:
    """A window of one solid colour (r, g, b) covering the screen, beneath the overlay. It records the
    button presses that reach it."""

    def __init__(self, colour, name="beneath", size=(1280, 1024)):
        self.colour = colour
        self.name = name
        pixel = "%02x%02x%02x" % colour
        self.presses_path = tempfile.mktemp(prefix="vek-presses-")
        self._out = open(self.presses_path, "w")
        self._err = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen(["/usr/bin/python3", "-c", _COLOUR_WINDOW, name, pixel, str(size[0]),
                                         str(size[1])], stdout=self._out, stderr=self._err)

        def shown():
            found = run("xdotool", "search", "--onlyvisible", "--name", "^" + name + "$", check=False).split()
            if not found and self.process.poll() is not None:
                self._err.seek(0)
                raise AssertionError(f"the coloured window's program ended ({self.process.returncode}): "
                                     + self._err.read()[-2000:])
            return found

        # A wait, not a measure: on a loaded machine a Python start and the window manager's map take a while.
        self.window = wait_for(shown, timeout=30, what="the coloured window")[0]

    def presses(self):
        """Button presses seen so far, as (x, y) in screen coordinates."""
        with open(self.presses_path) as f:
            return [tuple(int(v) for v in line.split()[1:3]) for line in f if line.startswith("press ")]

    def close(self):
        self.process.terminate()
        self.process.wait()
        self._out.close()
        self._err.close()
        os.unlink(self.presses_path)


class Shot:
    """A screenshot's pixels: .width, .height and .pixel(x, y) as (r, g, b) in 0 to 255."""

    def __init__(self, path):
        self.path = path
        size = run("identify", "-format", "%w %h", path).split()
        self.width, self.height = int(size[0]), int(size[1])
        self.data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, timeout=30,
                                   capture_output=True).stdout

        # Rows, columns, (r, g, b): what the checks over whole areas read, a picture at a time.
        self.array = numpy.frombuffer(self.data, numpy.uint8).reshape(self.height, self.width, 3)

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def area(self, left, top, width, height, exclude=(), margin=0):
        """A mask of the picture: the pixels of the rectangle, clipped to the picture, less those of every
        box (left, top, width, height) in exclude, each widened by margin on every side."""
        mask = numpy.zeros((self.height, self.width), bool)
        mask[max(0, top):max(0, top + height), max(0, left):max(0, left + width)] = True
        for x, y, w, h in exclude:
            mask[max(0, y - margin):max(0, y + h + margin), max(0, x - margin):max(0, x + w + margin)] = False
        return mask

    def near(self, colour, tolerance=6):
        """A mask of the pixels whose every channel is within tolerance of the colour's, as near() says."""
        difference = numpy.abs(self.array.astype(numpy.int16) - numpy.array(colour, numpy.int16))
        return (difference <= tolerance).all(axis=2)

    def share(self, mask, colour):
        """Share of the masked pixels near the colour, and how many pixels the mask holds."""
        count = int(mask.sum())
        if count == 0:
            return 0.0, 0
        return float((mask & self.near(colour)).sum()) / count, count

    @staticmethod
    def positions(mask):
        """(x, y) of every pixel of a mask, row by row."""
        ys, xs = numpy.nonzero(mask)
        return list(zip(xs.tolist(), ys.tolist()))

    def pixels(self, left, top, width, height):
        """(x, y, (r, g, b)) of every pixel of a rectangle, clipped to the picture."""
        for y in range(max(0, top), min(self.height, top + height)):
            for x in range(max(0, left), min(self.width, left + width)):
                yield x, y, self.pixel(x, y)

    def magenta(self):
        """Positions of every pixel that is magenta or close to it, in the whole picture."""
        red, green, blue = self.array[:, :, 0], self.array[:, :, 1], self.array[:, :, 2]
        return self.positions((red > 200) & (green < 80) & (blue > 200))


def near(colour, other, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, other))


def desktop_screenshot(name):
    """screenshot() on the desktop the tests run on: grim on a Wayland session (VEK_WAYLAND set), the X
    root window otherwise."""
    if not os.environ.get("WAYLAND_DISPLAY"):
        return screenshot(name)
    folder = SHOTS or tempfile.gettempdir()
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    run("grim", path)
    return path


def extents(node):
    """(x, y, width, height) of an accessible on the screen."""
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


# The same steps on every desktop: X11 with or without a compositor, or XWayland under sway. Widgets are
# pressed through their accessible actions, the pointer goes through the desktop's own input.

def desktop():
    """The desktop tests/with-xvfb.sh set up: "x11", "picom" or "sway"."""
    return os.environ.get("VEK_DESKTOP", "x11")


def press(node):
    """Presses a tab, button or check box through its accessible action, as a screen reader would."""
    node.queryAction().doAction(0)


def select_tab_by_action(overlay, caption):
    press(overlay.find(role="page tab", name=caption, showing=None))
    wait_for(lambda: overlay.selected_tab() == caption, what=f"tab {caption} selected")
    time.sleep(0.3)


def set_checked(overlay, name, on):
    """Ticks or unticks a shown check box with a click: its accessible action would toggle it without the
    click that the settings page acts on."""
    box = overlay.find(role="check box", name=name)
    if overlay.is_checked(box) != on:
        pointer_click(*overlay.centre(box))
    wait_for(lambda: overlay.is_checked(overlay.find(role="check box", name=name)) == on,
             what=f"{name} {'ticked' if on else 'unticked'}")
    pointer_park()


def set_slider(overlay, value):
    """Moves the shown 투명도 track bar to a value as a user does: a click gives it the focus, then Home or End
    and the arrow keys. Its accessible value would move it without the notification the settings page
    acts on."""
    slider = overlay.find(role="slider", name="투명도")
    pointer_click(*overlay.centre(slider))
    if value - 30 < 100 - value:
        desktop_keys("Home", *["Right"] * (value - 30))
    else:
        desktop_keys("End", *["Left"] * (100 - value))
    wait_for(lambda: overlay.find(role="slider", name="투명도").queryValue().currentValue == value,
             what=f"track bar at {value}")
    pointer_park()


def desktop_keys(*names):
    """Types keys into the focused window: through the compositor's seat on sway, else through the X server's
    test extension."""
    if desktop() == "sway":
        WaylandPointer.shared()
        args = []
        for name in names:
            args += ["-k", name]
        run("wtype", *args)
    else:
        run("xdotool", "key", *names)


class WaylandPointer:
    """The virtual pointer of wayland_pointer.py on the compositor's seat; one per test process, kept for its
    whole run, as a pointer device leaving the seat would drop the clients' pointer. A virtual keyboard
    that does nothing but stay (wtype sleeping) keeps the seat's keyboard for the same reason: each wtype
    that types brings a keyboard of its own, which would come too late for the window in focus."""

    _shared = None

    def __init__(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland_pointer.py")
        self.process = subprocess.Popen(["/usr/bin/python3", script, "1280", "1024"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise AssertionError("no virtual pointer on the Wayland seat")
        self.keyboard = subprocess.Popen(["wtype", "-s", "86400000"], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
        time.sleep(0.2)

    @classmethod
    def shared(cls):
        if cls._shared is None:
            import atexit
            cls._shared = cls()
            atexit.register(cls._shared.close)
        return cls._shared

    def close(self):
        self.keyboard.terminate()
        self.keyboard.wait()
        self.process.stdin.close()
        self.process.wait(timeout=10)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        if self.process.stdout.readline().strip() != "ok":
            raise AssertionError("the virtual pointer did not take " + command)


def pointer_click(x, y):
    """A real click of the first button at (x, y) on the screen: through the compositor's seat on sway, else
    through the X server's test extension."""
    if desktop() == "sway":
        pointer = WaylandPointer.shared()
        pointer.send(f"move {x} {y}")
        pointer.send("press")
        pointer.send("release")
    else:
        click_without_sync(x, y)


def pointer_park():
    """Moves the pointer to the screen's top-left corner, off the overlay."""
    if desktop() == "sway":
        WaylandPointer.shared().send("move 2 2")
    else:
        run("xdotool", "mousemove", "2", "2")


def close_overlay(overlay):
    """Closes the overlay as its desktop's window manager does, and returns its exit status."""
    if desktop() == "sway" and overlay.process.poll() is None:
        run("swaymsg", f"[pid={overlay.process.pid}] kill", check=False)
        try:
            overlay.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            pass
    return overlay.close()


def client_area(window):
    """(x, y, width, height) of a window's own area on the screen, without its frame, as the X server has it."""
    fields = {}
    for line in run("xwininfo", "-id", str(window)).splitlines():
        if ":" in line:
            name, value = line.split(":", 1)
            fields[name.strip()] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]), int(fields["Width"]),
            int(fields["Height"]))


class GameAndOverlayTestCase(unittest.TestCase):
    """One overlay and a game window for all the tests of a class; the class fails on a sanitizer report."""

    @classmethod
    def setUpClass(cls):
        cls.game = GameWindow()
        cls.overlay = Overlay()

    @classmethod
    def tearDownClass(cls):
        cls.overlay.close()
        cls.game.close()
        err = cls.overlay.stderr()
        if "ERROR: AddressSanitizer" in err or "runtime error:" in err:
            raise AssertionError("the overlay reported a sanitizer error:\n" + err)


# Desktop notifications: a stand-in for the desktop's notification service on the session bus.

_NOTIFICATION_SERVICE = r"""
import sys
from gi.repository import Gio, GLib

XML = '''<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
</interface></node>'''
out = open(sys.argv[1], "a", buffering=1)
counter = [0]

def call(connection, sender, path, interface, method, params, invocation):
    if method == "Notify":
        counter[0] += 1
        app, _, _, summary, body = params.unpack()[:5]
        out.write(repr((app, summary, body)) + "\n")
        invocation.return_value(GLib.Variant("(u)", (counter[0],)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("catcher", "vek", "1", "1.2")))

def acquired(connection, name):
    print("ready", flush=True)

def bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object("/org/freedesktop/Notifications", info, call, None, None)

Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.REPLACE, bus,
                 acquired, None)
GLib.MainLoop().run()
"""


class NotificationCatcher:
    """Owns org.freedesktop.Notifications on the session bus while it lives and keeps every notification
    sent to it as (application, summary, body)."""

    def __init__(self):
        self.path = tempfile.mktemp(prefix="vek-notifications-")
        open(self.path, "w").close()
        self.process = subprocess.Popen(["/usr/bin/python3", "-c", _NOTIFICATION_SERVICE, self.path],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if line.strip() != "ready":
            raise AssertionError("the notification stand-in did not start")

    def notifications(self):
        import ast
        with open(self.path) as f:
            return [ast.literal_eval(line) for line in f if line.strip()]

    def close(self):
        self.process.terminate()
        self.process.wait()
