"""A board stays in sight above a game made fullscreen and focused, on the desktop tests/with-xvfb.sh set up:
openbox here; xfwm4, KWin and Mutter in the files of this name that end in _xfwm4, _kwin and _mutter.

One overlay on default settings (항상 위로 on, see-through background) shows 혈풍사막 with timers running; the
game is a window of one known colour that records the clicks it gets. With the game fullscreen and focused, a
screenshot shows the board's controls as they were and the game's colour through the board's background; keys
typed into the game start slots; a click on a see-through spot reaches the game, a click on a slot acts; the game
keeps the focus throughout. Leaving fullscreen brings the overlay back to itself in its place, and twenty
fullscreen cycles leave one overlay window and no window more. The overlay's CPU use with the game fullscreen
and windowed is printed and compared: the watch of the stacking order waits for events and never polls.

Where a window manager keeps 항상 위로 windows above a fullscreen one (xfwm4 4.18, Mutter), the overlay's own
window stays in sight and its copy is never shown; elsewhere the copy shows the board. The test asks for the
board in sight either way, and prints which it was. Where the copy shows it, a window mapped over the board
stays below the copy, and the settings tab chosen meanwhile goes under the game. Under Mutter a click on a
see-through spot of the overlay's own window goes to its frame, fullscreen or not (FRAME_TAKES_SEE_THROUGH_CLICKS
below)."""

import ctypes
import glob
import os
import re
import subprocess
import time
import unittest

from harness import (X11_SCRIPT_START, ColourWindow, Overlay, client_area, extents, focused_window, key, near, run,
                     screenshot, select_tab_by_action, slot_buttons, wait_for)

# The game's colour, found nowhere in the overlay's own pictures.
GAME = (200, 40, 150)
CYCLES = 20
CPU_SECONDS = 10
# Where a click on a see-through spot of the managed window goes to the window's own frame instead of the
# window beneath: a window manager that reparents a window without giving its frame the window's input
# shape while it composites, and then hands the focus to the clicked window. Mutter keeps the overlay's own
# window above the fullscreen game (no copy is needed there), and the click goes to the overlay as it does
# beside a windowed game.
FRAME_TAKES_SEE_THROUGH_CLICKS = {"mutter"}


# A window that never takes the focus (its input hint off), as a notification or a chat client's popup: mapped
# at a place of the screen, it goes on top of the stacking order without taking the game's focus.
_QUIET_WINDOW = X11_SCRIPT_START + r"""
x11.XSetWMHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
x11.XSetWMNormalHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]

class WMHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long), ("input", ctypes.c_int), ("initial_state", ctypes.c_int),
                ("icon_pixmap", ctypes.c_ulong), ("icon_window", ctypes.c_ulong), ("icon_x", ctypes.c_int),
                ("icon_y", ctypes.c_int), ("icon_mask", ctypes.c_ulong), ("window_group", ctypes.c_ulong)]

class SizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long), ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("pad", ctypes.c_int * 13)]

x, y, width, height = (int(v) for v in sys.argv[1:5])
display = x11.XOpenDisplay(None)
window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), x, y, width, height, 0, 0, 0x3050d0)
x11.XStoreName(display, window, b"notice")
x11.XSetWMHints(display, window, ctypes.byref(WMHints(flags=1, input=0)))  # InputHint, no input
x11.XSetWMNormalHints(display, window, ctypes.byref(SizeHints(flags=3, x=x, y=y, width=width, height=height)))
x11.XMapWindow(display, window)
x11.XFlush(display)
time.sleep(3600)
"""


def window_manager():
    return os.environ.get("VEK_WM", "openbox")


def active_window():
    found = re.search(r"window id # (0x[0-9a-f]+)", run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False))
    return int(found.group(1), 16) if found else 0


def is_fullscreen(window):
    return "_NET_WM_STATE_FULLSCREEN" in run("xprop", "-id", str(window), "_NET_WM_STATE", check=False)


def game_state(game, fullscreen, timeout=15):
    """Asks until the game is fullscreen (or not) and has the focus, as the window manager and the X server
    say; fails when it never gets there."""
    window = int(game.window)
    asked = 0.0

    def reached():
        nonlocal asked
        if (is_fullscreen(window) == fullscreen and active_window() == window and
                focused_window() == game.window):
            return True
        if time.monotonic() - asked > 1.0:
            if is_fullscreen(window) != fullscreen:
                run("wmctrl", "-i", "-r", game.window, "-b", ("add" if fullscreen else "remove") + ",fullscreen")
            run("xdotool", "windowactivate", game.window, check=False)
            asked = time.monotonic()
        return False

    wait_for(reached, timeout=timeout, interval=0.1,
             what=f"the game {'fullscreen' if fullscreen else 'windowed'} with the focus")


def client_resources(window):
    """The overlay client's windows and pixmaps, as the X resource extension counts them."""
    base = int(window) & ~0x1FFFFF
    for block in re.split(r"^\d+ - ", run("xrestop", "-b", "-m", "1"), flags=re.M):
        found = re.search(r"res_base\s*:\s*0x([0-9a-f]+)", block)
        if found and int(found.group(1), 16) == base:
            return (int(re.search(r"windows\s*:\s*(\d+)", block).group(1)),
                    int(re.search(r"pixmaps\s*:\s*(\d+)", block).group(1)))
    raise AssertionError("the overlay is not among the X server's clients")


def stacking_from_top():
    """The root's children, top of the stacking order first, as xwininfo lists them."""
    return [str(int(w, 16)) for w in re.findall(r"^\s+(0x[0-9a-f]+)", run("xwininfo", "-root", "-children"), re.M)]


def top_level_of(window):
    """The root's child that holds a window: the window manager's frame around it, or the window itself."""
    while True:
        tree = run("xwininfo", "-id", str(window), "-tree")
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)( \(the root window\))?", tree)
        if parent is None or parent.group(2):
            return str(int(window))
        window = int(parent.group(1), 16)


def shown_windows(pid):
    """The overlay's windows that are on the screen now (viewable), by id."""
    return set(run("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False).split())


def managed_windows(pid):
    """The overlay's windows in the window manager's client list."""
    listed = re.findall(r"0x[0-9a-f]+", run("xprop", "-root", "_NET_CLIENT_LIST", check=False).split("#")[-1])
    ours = []
    for window in listed:
        found = re.search(r"= (\d+)", run("xprop", "-id", window, "_NET_WM_PID", check=False))
        if found and int(found.group(1)) == pid:
            ours.append(str(int(window, 16)))
    return ours


def cpu_ms(pid):
    """Time on a CPU of every thread of the process so far, in milliseconds."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total / 1e6


class Screen:
    """Reads rectangles of the screen from the X server (XGetImage on the root window, as a screenshot does):
    quick enough for the checks of every cycle."""

    def __init__(self):
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.display = x11.XOpenDisplay(None)
        self.root = x11.XDefaultRootWindow(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def mean(self, box):
        """Mean (r, g, b) of a rectangle (x, y, width, height) of the screen."""
        x, y, width, height = box
        image = self.x11.XGetImage(self.display, self.root, x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise AssertionError(f"no pixels of {box} from the X server")
        total = [0, 0, 0]
        for row in range(height):
            for column in range(width):
                value = self.x11.XGetPixel(image, column, row)
                total[0] += (value >> 16) & 0xFF
                total[1] += (value >> 8) & 0xFF
                total[2] += value & 0xFF
        self.x11.XDestroyImage(image)
        return tuple(channel / (width * height) for channel in total)

    def pixel(self, x, y):
        return self.mean((x, y, 1, 1))


class AboveFullscreenTest(unittest.TestCase):
    def setUp(self):
        self.game = ColourWindow(GAME, name="game", size=(400, 300))
        self.addCleanup(self.game.close)
        self.overlay = Overlay()
        self.addCleanup(self.check_overlay_ends_cleanly)
        self.screen = Screen()
        self.addCleanup(self.screen.close)

    def check_overlay_ends_cleanly(self):
        self.overlay.close()
        err = self.overlay.stderr()
        self.assertNotIn("ERROR: AddressSanitizer", err)
        self.assertNotIn("runtime error:", err)
        self.assertNotIn("XCB error", err)

    def shot(self, name):
        """A screenshot to look at afterwards (VEK_SHOTS)."""
        screenshot(f"above-fullscreen-{window_manager()}-{name}")

    def board_layout(self):
        """Boxes on the screen of controls whose pixels do not change while the test runs (idle slots, 리셋),
        and a see-through spot: the point of the board's free background nearest its middle."""
        overlay = self.overlay
        slots = slot_buttons(overlay)
        solid = [extents(slots[n]) for n in (7, 8, 4, 6)] + [extents(overlay.find(role="push button", name="리셋"))]
        controls = [extents(node) for node in overlay.find_all(showing=True)
                    if node.getRoleName() in ("push button", "check box", "label", "text")]
        tabs = extents(overlay.find(role="page tab list"))
        boxes = [extents(node) for node in slots.values()]
        left, top = min(b[0] for b in boxes), tabs[1] + tabs[3]
        right, bottom = max(b[0] + b[2] for b in boxes), max(b[1] + b[3] for b in boxes)

        def free(x, y):
            return not any(c[0] - 6 <= x < c[0] + c[2] + 6 and c[1] - 6 <= y < c[1] + c[3] + 6 for c in controls)

        spots = [(x, y) for x in range(left, right, 3) for y in range(top, bottom, 3) if free(x, y)]
        self.assertTrue(spots, "a see-through spot on the board")
        middle = ((left + right) // 2, (top + bottom) // 2)
        spot = min(spots, key=lambda p: (p[0] - middle[0]) ** 2 + (p[1] - middle[1]) ** 2)
        return solid, spot

    def assert_board_in_sight(self, solid, baseline, what):
        for box, colour in zip(solid, baseline):
            seen = self.screen.mean(box)
            self.assertTrue(near(seen, colour, tolerance=3),
                            f"{what}: the control at {box} shows as it did beside the windowed game "
                            f"({seen} against {colour})")

    def assert_game_has_focus(self, what):
        time.sleep(0.3)  # a window manager's offer of the focus and the answer take a moment
        self.assertEqual(focused_window(), self.game.window, f"{what}: the game has the keyboard focus")
        self.assertEqual(active_window(), int(self.game.window), f"{what}: the game is the active window")

    def check_copy_stays_above_a_new_window(self, copy, solid, baseline):
        """A window mapped over the board while the copy shows it: the copy stays above it (raised again when
        the window manager stacks the new window on top of everything), and the game keeps the focus."""
        x, y, width, height = solid[0]
        quiet = subprocess.Popen(["/usr/bin/python3", "-c", _QUIET_WINDOW, str(x), str(y), str(width), str(height)])
        self.addCleanup(quiet.wait)
        self.addCleanup(quiet.terminate)
        notice = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name", "^notice$", check=False).split(),
                          what="the window mapped over the board")[0]
        time.sleep(0.5)
        order = stacking_from_top()
        self.assertLess(order.index(copy), order.index(top_level_of(notice)), "the copy above the new window")
        self.assert_board_in_sight(solid, baseline, "a window mapped over the board")
        self.assert_game_has_focus("a window mapped over the board")
        quiet.terminate()
        quiet.wait()

    def check_settings_page_stays_under_the_game(self, solid, baseline):
        """The settings tab chosen while the copy shows the board: the settings page goes home, under the game,
        and the copy comes back with a board."""
        select_tab_by_action(self.overlay, "시작하기전에...")
        time.sleep(0.5)
        pid = self.overlay.process.pid
        self.assertEqual(shown_windows(pid), {self.overlay.window}, "no copy of the settings page")
        for box in solid:
            self.assertTrue(near(self.screen.mean(box), GAME), "the game covers the overlay with its settings page")
        self.shot("settings-under-the-game")
        select_tab_by_action(self.overlay, "혈풍사막")
        time.sleep(0.5)
        self.assert_board_in_sight(solid, baseline, "the board chosen again")
        self.assert_game_has_focus("the tabs chosen")

    def test_the_board_stays_in_sight_above_a_fullscreen_game(self):
        overlay = self.overlay
        pid = overlay.process.pid
        wm = window_manager()
        select_tab_by_action(overlay, "혈풍사막")
        game_state(self.game, False)
        # Timers running: one started by a key typed into the game.
        key("KP_1")
        wait_for(lambda: "▷DIE◁" in slot_buttons(overlay)[1].name, what="slot 1 counting")
        time.sleep(0.5)
        place = client_area(overlay.window)
        solid, spot = self.board_layout()
        self.shot("windowed")
        baseline = [self.screen.mean(box) for box in solid]
        self.assertEqual(shown_windows(pid), {overlay.window}, "beside a windowed game, the overlay's window alone")

        # Fullscreen and focused: the board in sight where it was, the game's colour through its background.
        game_state(self.game, True)
        time.sleep(1.0)
        self.shot("fullscreen")
        self.assert_board_in_sight(solid, baseline, "fullscreen")
        self.assertTrue(near(self.screen.pixel(*spot), GAME), "the game shows through the board's background")
        self.assertTrue(near(self.screen.pixel(5, 5), GAME) and near(self.screen.pixel(1275, 1019), GAME),
                        "the game fills the screen")
        copy_shown = shown_windows(pid) - {overlay.window}
        self.assertLessEqual(len(copy_shown), 1)
        print(f"\n{wm}: the board is shown by {'its copy' if copy_shown else 'the overlay window itself'}",
              flush=True)

        # Keys typed into the game start slots; clicks on the board act; the game keeps the focus.
        key("KP_5")
        wait_for(lambda: "▷DIE◁" in slot_buttons(overlay)[5].name, what="slot 5 counting from a key")
        self.assert_game_has_focus("a key")
        slot = slot_buttons(overlay)[9]
        x, y, width, height = extents(slot)
        run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
        wait_for(lambda: "▷DIE◁" in slot_buttons(overlay)[9].name, what="slot 9 counting from a click")
        self.assert_game_has_focus("a click on a slot")
        self.assertEqual(self.game.presses(), [], "the click on the slot stayed with the overlay")
        run("xdotool", "mousemove", str(spot[0]), str(spot[1]), "click", "1")
        if wm in FRAME_TAKES_SEE_THROUGH_CLICKS and not copy_shown:
            time.sleep(0.5)
            self.assertEqual(self.game.presses(), [], f"{wm}'s frame takes the click, as beside a windowed game")
            # And with it the focus, for the overlay, as beside a windowed game: given back to the game here.
            game_state(self.game, True)
        else:
            self.assertEqual(wait_for(self.game.presses, what="the click on the see-through spot in the game"),
                             [spot])
            self.assert_game_has_focus("a click on a see-through spot")
        run("xdotool", "mousemove", "640", "1010")
        if copy_shown:
            self.check_copy_stays_above_a_new_window(copy_shown.pop(), solid, baseline)
            self.check_settings_page_stays_under_the_game(solid, baseline)

        # The CPU of the overlay, fullscreen against windowed, the same timers running in both.
        before = cpu_ms(pid)
        time.sleep(CPU_SECONDS)
        cpu_fullscreen = cpu_ms(pid) - before
        game_state(self.game, False)
        time.sleep(1.0)
        before = cpu_ms(pid)
        time.sleep(CPU_SECONDS)
        cpu_windowed = cpu_ms(pid) - before
        print(f"{wm}: the overlay's CPU over {CPU_SECONDS} s: {cpu_fullscreen:.0f} ms with the game fullscreen "
              f"and focused, {cpu_windowed:.0f} ms with it windowed", flush=True)
        # A watch that polled would wake many times a second; events alone cost next to nothing. The board
        # repaints the same texts in both states: the copy must not cost much more than the window itself.
        self.assertLess(cpu_fullscreen, 1.5 * cpu_windowed + 200)

        # Back beside the windowed game: the overlay's window alone, in its place, the board as it was.
        self.assertEqual(shown_windows(pid), {overlay.window}, "the copy is gone")
        self.assertEqual(client_area(overlay.window), place, "the overlay's window is in its place")
        self.shot("back")
        self.assert_board_in_sight(solid, baseline, "back")

        # Twenty cycles: the board in sight each time, one overlay window after them, no window more.
        resources = client_resources(overlay.window)
        for cycle in range(CYCLES):
            game_state(self.game, True)
            time.sleep(0.4)
            self.assert_board_in_sight(solid, baseline, f"cycle {cycle}, fullscreen")
            game_state(self.game, False)
            time.sleep(0.4)
            self.assert_board_in_sight(solid, baseline, f"cycle {cycle}, windowed")
        self.assertEqual(managed_windows(pid), [overlay.window], "one overlay window")
        self.assertEqual(shown_windows(pid), {overlay.window}, "and nothing else of it on the screen")
        self.assertEqual(client_area(overlay.window), place, "in its place")
        self.assertEqual(client_resources(overlay.window), resources,
                         "the overlay holds as many windows and pixmaps as before the cycles")
        self.assert_game_has_focus("the cycles")


if __name__ == "__main__":
    unittest.main()
