#!/usr/bin/env python3
"""Measures, window manager by window manager, which way keeps a board window above a focused
fullscreen game: runs vek-above-probe's board (one way at a time) beside its game on a private desktop,
makes the game fullscreen with wmctrl and focuses it, and records what a player would see and get.

    python3 wm-matrix.py --probe build/vek-above-probe [--desktops openbox,xfwm4,...] [--ways ...]
                         [--cycles 20] [--cpu-seconds 20] [--json out.json]

Desktops it starts itself on a fresh Xvfb: openbox, openbox-picom, xfwm4, xfwm4-compositor, kwin,
kwin-nocompose, mutter. "sway" runs on the desktop it is started in: run it under
tests/with-xvfb.sh --sway. Per way it records:

  windowed   the board's pixel over the windowed, focused game
  fs         the board's pixel while the game is fullscreen and focused
  hole       the pixel in the board's see-through hole then (the game's, if the hole is see-through)
  focus      whether the game kept the X input focus and _NET_ACTIVE_WINDOW throughout
  click      where a click on the board's solid part went (board / surface / game)
  holeclick  whether a click on the hole reached the game
  key        whether a key typed then reached the game
  back       the board's pixel after the game left fullscreen, and whether it is in its old place
  cycles     how many of N fullscreen on/off cycles showed the board while fullscreen, and after
  leak       the board client's X windows and the server's window count before and after the cycles
  cpu        for "follow": the board's CPU with the game fullscreen and focused, and windowed
Pixels are named by the nearest of the probe's colours: board, surface (the override-redirect copy),
game, or a blend of board or surface with the game at the board's opacity.
"""

import argparse
import glob
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

BOARD = 0x20C020
SURFACE = 0x20C040
GAME = 0xC02020
OPACITY = 80  # percent, on desktops with a compositor
GEOMETRY = (100, 100, 200, 200)  # the board asks for this place and size
SHOTS = None  # a folder for a screenshot of each way while fullscreen, with --shots
COMPOSITED = {"openbox-picom", "xfwm4-compositor", "kwin", "mutter", "sway"}

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def run(*cmd, check=False, timeout=20):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=timeout)
    if check and r.returncode != 0:
        raise RuntimeError(f"{cmd} failed: {r.stderr.strip()}")
    return r.stdout.strip()


def blend(top, bottom, alpha):
    out = 0
    for shift in (16, 8, 0):
        a = (top >> shift) & 0xFF
        b = (bottom >> shift) & 0xFF
        out |= int(round(a * alpha + b * (1 - alpha))) << shift
    return out


def distance(a, b):
    return sum(abs(((a >> s) & 0xFF) - ((b >> s) & 0xFF)) for s in (16, 8, 0))


def name_pixel(value, opacity):
    names = {"board": BOARD, "surface": SURFACE, "game": GAME}
    if opacity < 100:
        names["board~"] = blend(BOARD, GAME, opacity / 100)
        names["surface~"] = blend(SURFACE, GAME, opacity / 100)
    best = min(names, key=lambda n: distance(names[n], value))
    if distance(names[best], value) <= 12:
        return best
    return f"#{value:06x}"


def shows_board(name):
    return name.startswith("board") or name.startswith("surface")


class Desktop:
    """A private X desktop with one window manager, or the desktop this script was started in."""

    def __init__(self, kind, workdir):
        self.kind = kind
        self.workdir = workdir
        self.procs = []
        self.env = dict(os.environ)
        self.pointer = None

    def start(self):
        if self.kind == "sway":
            if not os.environ.get("WAYLAND_DISPLAY"):
                raise RuntimeError("sway: run this under tests/with-xvfb.sh --sway")
            self.pointer = subprocess.Popen(
                ["python3", os.path.join(REPO, "tests/e2e/wayland_pointer.py"), "1280", "1024"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            self.procs.append(self.pointer)
            # A keyboard on the seat, so that typed keys reach the focused window.
            self.procs.append(subprocess.Popen(["wtype", "-s", "3600000", ""], stderr=subprocess.DEVNULL))
            return
        # A display nobody uses; one that another desktop took at the same moment is given up for the next.
        for _ in range(20):
            n = random.randint(300, 600)
            while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
                n += 1
            os.environ["DISPLAY"] = f":{n}"
            xvfb = self.spawn(["Xvfb", f":{n}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], "xvfb")
            for _ in range(400):
                if xvfb.poll() is not None:
                    break
                try:
                    with open(f"/tmp/.X{n}-lock") as f:
                        ours = f.read().strip() == str(xvfb.pid)
                except OSError:
                    ours = False
                if ours and subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL).returncode == 0:
                    break
                time.sleep(0.05)
            else:
                xvfb.terminate()
                xvfb.wait()
                continue
            if xvfb.poll() is None:
                break
        else:
            raise RuntimeError("no Xvfb started")
        self.env["DISPLAY"] = os.environ["DISPLAY"]
        # Each manager gets a session bus of its own (xfwm4's settings and mutter want one).
        bus = run("dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1", check=True).split()
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        self.bus_pid = int(bus[1])
        wm = {
            "openbox": ["openbox", "--sm-disable"],
            "openbox-picom": ["openbox", "--sm-disable"],
            "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
            "xfwm4-compositor": ["xfwm4", "--compositor=on", "--sm-client-disable"],
            "kwin": ["kwin_x11"],
            "kwin-nocompose": ["kwin_x11"],
            "mutter": ["mutter", "--x11", "--sm-disable"],
        }[self.kind]
        env = dict(os.environ)
        if self.kind == "kwin-nocompose":
            env["KWIN_COMPOSE"] = "N"
        if self.kind.startswith("kwin"):
            env["KDE_FULL_SESSION"] = ""
            env["XDG_CONFIG_HOME"] = os.path.join(self.workdir, "config")
        self.spawn(wm, "wm", env=env)
        for _ in range(300):
            if "_NET_ACTIVE_WINDOW" in run("xprop", "-root", "_NET_SUPPORTED"):
                break
            time.sleep(0.05)
        else:
            with open(os.path.join(self.workdir, "wm.log")) as f:
                raise RuntimeError(f"{self.kind} did not start: {f.read()[-2000:]}")
        if self.kind == "openbox-picom":
            self.spawn(["picom", "--backend", "xrender", "--config", "/dev/null"], "picom")
        time.sleep(1.5)  # compositors take a moment to take the screen

    def spawn(self, cmd, name, env=None):
        out = open(os.path.join(self.workdir, name + ".log"), "w")
        p = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, env=env or os.environ)
        self.procs.append(p)
        return p

    def wm_name(self):
        check = run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").split()[-1]
        return run("xprop", "-id", check, "_NET_WM_NAME").split("=", 1)[-1].strip().strip('"')

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, 15)
            except ProcessLookupError:
                pass

    # What a player does and sees.

    def pixels(self, probe, points):
        if self.kind != "sway":
            out = run(probe, "pixel", *[str(c) for p in points for c in p]).split()
            return [int(v, 16) for v in out]
        shot = os.path.join(self.workdir, "shot.png")
        run("grim", shot, check=True)
        values = []
        for x, y in points:
            txt = run("convert", shot, "-crop", f"1x1+{x}+{y}", "txt:-")
            m = re.search(r"#([0-9A-Fa-f]{6})", txt)
            values.append(int(m.group(1), 16))
        return values

    def save_shot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if self.kind == "sway":
            run("grim", path)
        else:
            run("import", "-window", "root", path)

    def click(self, x, y):
        if self.kind != "sway":
            run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")
            return
        for line in (f"move {x} {y}", "press", "release"):
            self.pointer.stdin.write(line + "\n")
            self.pointer.stdin.flush()
            self.pointer.stdout.readline()

    def key(self):
        if self.kind == "sway":
            run("wtype", "-k", "a")
        else:
            run("xdotool", "key", "a")

    def fullscreen(self, game, on):
        if self.kind == "sway":
            run("swaymsg", f"[title=\"^game$\"] fullscreen {'enable' if on else 'disable'}")
        else:
            run("wmctrl", "-i", "-r", hex(game), "-b", f"{'add' if on else 'remove'},fullscreen")

    def activate(self, game):
        if self.kind == "sway":
            run("swaymsg", "[title=\"^game$\"] focus")
        else:
            run("xdotool", "windowactivate", str(game))


class Probe:
    """One vek-above-probe process and what it printed."""

    def __init__(self, path, args, workdir, name):
        self.logpath = os.path.join(workdir, name + ".out")
        self.out = open(self.logpath, "w")
        self.proc = subprocess.Popen([path] + args, stdout=self.out, stderr=subprocess.STDOUT)
        self.ready = self.wait_for(r"^ready (.*)$")

    def lines(self):
        with open(self.logpath) as f:
            return f.read().splitlines()

    def wait_for(self, pattern, timeout=10, after=0):
        end = time.time() + timeout
        while time.time() < end:
            for line in self.lines()[after:]:
                m = re.search(pattern, line)
                if m:
                    return m
            time.sleep(0.05)
        return None

    def window(self, key):
        return int(re.search(key + r"=0x([0-9a-f]+)", self.ready.group(1)).group(1), 16)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=5)
        self.out.close()


def active_window():
    out = run("xprop", "-root", "_NET_ACTIVE_WINDOW")
    m = re.search(r"0x[0-9a-f]+", out)
    return int(m.group(0), 16) if m else 0


def input_focus():
    out = run("xdotool", "getwindowfocus")
    return int(out) if out.isdigit() else 0


def is_fullscreen(window):
    return "_NET_WM_STATE_FULLSCREEN" in run("xprop", "-id", str(window), "_NET_WM_STATE")


def place(window):
    out = run("xwininfo", "-id", str(window))
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))
    return x, y


def wait_state(desktop, game, fullscreen, timeout=8):
    """Asks until the game is focused and in the wanted state; returns whether it got there."""
    end = time.time() + timeout
    asked = 0
    while time.time() < end:
        if is_fullscreen(game) == fullscreen and active_window() == game and input_focus() == game:
            return True
        if time.time() - asked > 1.0:
            if is_fullscreen(game) != fullscreen:
                desktop.fullscreen(game, fullscreen)
            desktop.activate(game)
            asked = time.time()
        time.sleep(0.05)
    return False


def stacking(game, board):
    """Which of the two the manager lists higher in _NET_CLIENT_LIST_STACKING (bottom to top)."""
    ids = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", run("xprop", "-root", "_NET_CLIENT_LIST_STACKING"))]
    if game not in ids or board not in ids:
        return "unlisted"
    return "game>board" if ids.index(game) > ids.index(board) else "board>game"


def client_windows(board):
    """The board client's window count from the X resource extension."""
    base = board & ~0x1FFFFF
    out = run("xrestop", "-b", "-m", "1")
    for block in re.split(r"^\d+ - ", out, flags=re.M):
        m = re.search(r"res_base\s*:\s*0x([0-9a-f]+)", block)
        if m and int(m.group(1), 16) == base:
            return int(re.search(r"windows\s*:\s*(\d+)", block).group(1))
    return None


def server_windows():
    return len(re.findall(r"^\s+0x[0-9a-f]+", run("xwininfo", "-root", "-tree"), re.M))


def cpu_ns(pid):
    total = 0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        with open(stat) as f:
            total += int(f.read().split()[0])
    return total


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def measure_way(desktop, probe_path, way, cycles, cpu_seconds, workdir, extra):
    composited = desktop.kind in COMPOSITED
    opacity = OPACITY if composited else 100
    r = {"way": way}
    game = Probe(probe_path, ["game", "--geometry", "400x300+0+0"], workdir, f"game-{way}")
    gid = game.window("game")
    args = ["board", way, "--geometry", "{2}x{3}+{0}+{1}".format(*GEOMETRY)]
    if composited:
        args += ["--argb", "--opacity", str(opacity)]
    args += extra
    board = Probe(probe_path, args, workdir, f"board-{way}")
    bid = board.window("board")
    try:
        time.sleep(1.0)
        if not wait_state(desktop, gid, False):
            r["error"] = "game not focused"
            return r
        time.sleep(0.5)
        bx, by = place(bid)
        solid = (bx + 20, by + 20)
        hole = (bx + GEOMETRY[2] // 2, by + GEOMETRY[3] // 2)
        # Away from the pointer, which a Wayland screenshot shows, and which the hole click leaves there.
        hole_sample = (hole[0] - 20, hole[1] - 20)
        r["windowed"] = name_pixel(desktop.pixels(probe_path, [solid])[0], opacity)

        # Fullscreen and focused.
        mark = len(board.lines())
        desktop.fullscreen(gid, True)
        r["fs_reached"] = wait_state(desktop, gid, True)
        time.sleep(1.0)
        fs_solid, fs_hole = desktop.pixels(probe_path, [solid, hole_sample])
        r["fs"] = name_pixel(fs_solid, opacity)
        if SHOTS:
            desktop.save_shot(os.path.join(SHOTS, f"{desktop.kind}-{way}-fullscreen.png"))
        r["stack"] = stacking(gid, bid)
        r["hole"] = name_pixel(fs_hole, opacity)
        lost = []

        def check_focus(stage):
            if not (active_window() == gid and input_focus() == gid):
                lost.append(stage)

        check_focus("fullscreen")

        game_mark = len(game.lines())
        desktop.click(*solid)
        time.sleep(0.5)
        clicked = [l.split()[1] for l in board.lines()[mark:] + game.lines()[game_mark:] if l.startswith("click ")]
        r["click"] = "/".join(clicked) or "none"
        check_focus("board click")

        game_mark = len(game.lines())
        desktop.click(*hole)
        time.sleep(0.5)
        r["holeclick"] = any(l.startswith("click game") for l in game.lines()[game_mark:])
        check_focus("hole click")

        game_mark = len(game.lines())
        desktop.key()
        time.sleep(0.4)
        r["key"] = any(l.startswith("key game") for l in game.lines()[game_mark:])
        check_focus("key")
        r["focus"] = "kept" if not lost else "lost at " + ", ".join(lost)
        r["raises"] = sum(1 for l in board.lines()[mark:] if l.startswith("raise"))

        # Back to windowed.
        desktop.fullscreen(gid, False)
        back_ok = wait_state(desktop, gid, False)
        time.sleep(0.8)
        r["back"] = name_pixel(desktop.pixels(probe_path, [solid])[0], opacity)
        r["back_place"] = place(bid) == (bx, by) and back_ok

        if cycles and (shows_board(r["fs"]) or way == "follow"):
            windows_before = client_windows(bid)
            server_before = server_windows()
            rss_before = rss_kb(board.proc.pid)
            shown_fs = shown_back = 0
            for _ in range(cycles):
                desktop.fullscreen(gid, True)
                wait_state(desktop, gid, True)
                time.sleep(0.4)
                shown_fs += shows_board(name_pixel(desktop.pixels(probe_path, [solid])[0], opacity))
                desktop.fullscreen(gid, False)
                wait_state(desktop, gid, False)
                time.sleep(0.4)
                shown_back += shows_board(name_pixel(desktop.pixels(probe_path, [solid])[0], opacity))
            r["cycles"] = f"{shown_fs}/{cycles} fs, {shown_back}/{cycles} back"
            r["leak"] = {
                "board_windows": [windows_before, client_windows(bid)],
                "server_windows": [server_before, server_windows()],
                "board_rss_kb": [rss_before, rss_kb(board.proc.pid)],
            }
        if way == "follow":
            # Another window mapped while the copy is shown goes on top of the stack: the copy is raised
            # again, and the game keeps the focus (the newcomer does not take it).
            desktop.fullscreen(gid, True)
            wait_state(desktop, gid, True)
            time.sleep(0.5)
            mark = len(board.lines())
            newcomer = Probe(probe_path, ["board", "above", "--geometry", "60x60+{}+{}".format(bx + 150, by + 150)],
                             workdir, "newcomer")
            time.sleep(1.0)
            r["newcomer"] = {
                "raises": sum(1 for l in board.lines()[mark:] if l.startswith("raise")),
                "shown": shows_board(name_pixel(desktop.pixels(probe_path, [solid])[0], opacity)),
                "focus_kept": active_window() == gid and input_focus() == gid,
            }
            newcomer.stop()
        if cpu_seconds and way == "follow":
            r["cpu_ms"] = {}
            for state in (True, False):
                desktop.fullscreen(gid, state)
                wait_state(desktop, gid, state)
                time.sleep(1.0)
                before = cpu_ns(board.proc.pid)
                time.sleep(cpu_seconds)
                r["cpu_ms"]["fullscreen" if state else "windowed"] = round((cpu_ns(board.proc.pid) - before) / 1e6, 2)
            # The same, fullscreen, while another window moves 100 times a second.
            desktop.fullscreen(gid, True)
            wait_state(desktop, gid, True)
            time.sleep(1.0)
            before = cpu_ns(board.proc.pid)
            churn = subprocess.run([probe_path, "churn", "100", str(int(cpu_seconds))], stdout=subprocess.PIPE,
                                   text=True, timeout=cpu_seconds * 3 + 30)
            r["cpu_ms"]["fullscreen, 100 moves/s"] = round((cpu_ns(board.proc.pid) - before) / 1e6, 2)
            r["cpu_ms"]["churn_done"] = "done" in churn.stdout
            r["still_shown_after_churn"] = shows_board(name_pixel(desktop.pixels(probe_path, [solid])[0], opacity))
        r["events"] = sum(1 for l in board.lines() if l.startswith(("engaged", "released")))
        return r
    finally:
        board.stop()
        game.stop()


def measure_qt(desktop, probe_path, qt_path, cycles, workdir):
    """Runs vek-above-qt's two ways beside a fullscreen, focused game; returns what each printed."""
    out = {}
    game = Probe(probe_path, ["game", "--geometry", "400x300+0+0"], workdir, "game-qt")
    gid = game.window("game")
    try:
        time.sleep(0.5)
        desktop.fullscreen(gid, True)
        wait_state(desktop, gid, True)
        time.sleep(0.5)
        for mode in ("switch", "surface"):
            text = run(qt_path, mode, str(cycles), timeout=120)
            lines = [l for l in text.splitlines() if l.startswith(("shown", "above", "back", "mode="))]
            lost = [l for l in lines if "focus=" in l and f"focus={hex(gid)}" not in l]
            out[mode] = {"summary": lines[-1] if lines else text[-300:], "focus_lost_steps": len(lost),
                         "above_shown": "{}/{}".format(
                             sum(1 for l in lines if l.startswith("above") and "pixel=20c020" in l),
                             sum(1 for l in lines if l.startswith("above"))),
                         "back_managed": all("managed=1" in l for l in lines if l.startswith("back"))}
        out["game_still_fullscreen_and_focused"] = wait_state(desktop, gid, True, timeout=1)
    finally:
        game.stop()
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--desktops", default="openbox,openbox-picom,xfwm4,xfwm4-compositor,kwin,kwin-nocompose,mutter")
    parser.add_argument("--ways", default="above,notification,dock,osd,critical,follow")
    parser.add_argument("--cycles", type=int, default=20)
    parser.add_argument("--cpu-seconds", type=float, default=20)
    parser.add_argument("--board-args", default="", help="more arguments for the board, split at blanks")
    parser.add_argument("--qt", help="vek-above-qt, to compare its two ways on each desktop")
    parser.add_argument("--json")
    parser.add_argument("--shots", help="a folder to keep a screenshot of each way while fullscreen in")
    args = parser.parse_args()
    global SHOTS
    SHOTS = args.shots and os.path.abspath(args.shots)
    probe = os.path.abspath(args.probe)
    results = []
    for kind in args.desktops.split(","):
        workdir = tempfile.mkdtemp(prefix=f"vek-fs-{kind}-")
        desktop = Desktop(kind, workdir)
        try:
            desktop.start()
            wm = desktop.wm_name()
            log(f"== {kind}: window manager {wm}")
            for way in filter(None, args.ways.split(",")):
                r = measure_way(desktop, probe, way, args.cycles, args.cpu_seconds, workdir, args.board_args.split())
                r["desktop"] = kind
                r["wm"] = wm
                log(json.dumps(r))
                results.append(r)
            if args.qt:
                r = {"desktop": kind, "wm": wm, "qt": measure_qt(desktop, probe, os.path.abspath(args.qt), 5, workdir)}
                log(json.dumps(r))
                results.append(r)
        except Exception as e:  # one desktop failing leaves the others to measure
            log(f"{kind}: {e!r}")
            results.append({"desktop": kind, "error": repr(e)})
        finally:
            desktop.stop()
            shutil.rmtree(workdir, ignore_errors=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
