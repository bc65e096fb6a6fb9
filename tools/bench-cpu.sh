#!/usr/bin/env bash
# CPU use of the overlay on a private headless desktop: idle (no timer running) against every timer of
# both boards running. Sums the first field of /proc/PID/task/*/schedstat (ns on a CPU) and the context
# switches of every thread, and gives the UI thread's own time apart (the main thread: its task id is the
# process id). Beside the overlay, over the same spans and on the same desktop, runs the floor: a plain Qt
# window that rewrites one label once a second (tools/bench-floor.cpp), and prints the overlay's CPU as a
# multiple of it. Beside them runs a second floor, the schedule: the overlay's loops with empty passes and
# three labels each rewritten once a second by the loop that writes the clock, the slots or the summary
# (bench-floor --schedule). It shows what any program with the overlay's periods spends on this machine
# with every timer running, before it draws or counts anything.
# The three phases are measured in turn, BENCH_ROUNDS times (default 3; 리셋 clears both boards between
# rounds), each over BENCH_SECONDS (default 30), and each figure is the median of its rounds, with the
# lowest and highest: on a shared or virtual machine the floor alone moves by half from one span to the
# next. Builds a release build into build-bench/ first. Not a test: prints a table, judge it yourself.
#
# BENCH_BEFORE=path/to/another/vekdozov2 runs that build beside this one, over the same spans and on the
# same desktop, and prints this build's CPU as a multiple of it: the fair way to tell a before from an
# after, as whatever slows the machine down slows both. Each overlay keeps its settings, session and
# single-instance lock in folders of its own. Two overlays share the X server, so each one's figures come
# out a little higher than alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_TESTS=OFF >/dev/null
cmake --build build-bench --target vekdozov2 -j2 >/dev/null
# shellcheck disable=SC2046 # pkg-config's words are meant to split
g++ -O2 -std=c++17 -fPIC -pthread tools/bench-floor.cpp -o build-bench/bench-floor \
    $(pkg-config --cflags --libs Qt6Widgets)

export VEK_APP="$root/build-bench/vekdozov2"
export VEK_BENCH_FLOOR="$root/build-bench/bench-floor"
export BENCH_SECONDS="${BENCH_SECONDS:-30}"
export BENCH_ROUNDS="${BENCH_ROUNDS:-3}"
export BENCH_BEFORE="${BENCH_BEFORE:+$(realpath "$BENCH_BEFORE")}"
export PYTHONPATH="$root/tests/e2e"
export PYTHONDONTWRITEBYTECODE=1

exec tests/with-xvfb.sh --a11y /usr/bin/python3 -W ignore - <<'EOF'
import glob
import os
import statistics
import subprocess
import tempfile
import time

from harness import APP, CAPTION, GameWindow, Overlay, key, run, screenshot, wait_for

SECONDS = float(os.environ["BENCH_SECONDS"])
ROUNDS = int(os.environ["BENCH_ROUNDS"])


def client_origin(window):
    shell = dict(line.split("=", 1) for line in run("xdotool", "getwindowgeometry", "--shell", window).split())
    return int(shell["X"]), int(shell["Y"])


def sample(pid):
    """CPU ns and voluntary context switches, summed over the live threads; and the CPU ns of the main (UI)
    thread alone."""
    cpu = voluntary = main = 0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(task + "/schedstat") as f:
                ns = int(f.read().split()[0])
            cpu += ns
            if os.path.basename(task) == str(pid):
                main = ns
            with open(task + "/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        voluntary += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            continue
    return cpu, voluntary, main


def threads_of(pid):
    """CPU ns of each live thread, by its name and task id."""
    shares = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(task + "/comm") as f:
                name = f.read().strip()
            with open(task + "/schedstat") as f:
                shares[(name, os.path.basename(task))] = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue
    return shares


def measure(seconds):
    """Each overlay's figures and each floor's CPU ns over the same span, and the busiest threads of this
    build."""
    pid = overlay.pid
    threads_before = threads_of(pid)
    before = {name: sample(process.pid) for name, process in overlays.items()}
    floors_before, started = {name: sample(process.pid)[0] for name, process in floors.items()}, time.monotonic()
    time.sleep(seconds)
    after = {name: sample(process.pid) for name, process in overlays.items()}
    floors_after, span = {name: sample(process.pid)[0] for name, process in floors.items()}, time.monotonic() - started
    threads_after = threads_of(pid)
    busiest = sorted(((ns - threads_before.get(task, 0), task) for task, ns in threads_after.items()), reverse=True)
    used = {name: [a - b for a, b in zip(after[name], before[name])] for name in overlays}
    floors_used = {name: floors_after[name] - floors_before[name] for name in floors}
    return span, used, floors_used, busiest[:6]


# 1. Where the tabs and the reset button are, read once through the accessibility bus.
probe = Overlay()
origin = client_origin(probe.window)


def offset_of(node):
    return tuple(c - o for c, o in zip(probe.centre(node), origin))


offsets = {t.name: offset_of(t) for t in probe.tabs()}
probe.select_tab("혈풍사막")
offsets["리셋"] = offset_of(probe.find(role="push button", name="리셋"))
probe.close()

# 2. The measured overlays run without accessibility, as a player's does, each with settings, session and
# single-instance lock of its own: "after" is this build, "before" the one BENCH_BEFORE names.
base_env = {k: v for k, v in os.environ.items() if k not in ("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY")}
base_env["QT_QPA_PLATFORM"] = "xcb"
builds = {"after": os.path.abspath(APP)}
if os.environ["BENCH_BEFORE"]:
    builds["before"] = os.environ["BENCH_BEFORE"]
overlays = {}
windows = {}
for column, (name, binary) in enumerate(builds.items()):
    workdir = tempfile.mkdtemp(prefix=f"vek-bench-{name}-")
    env = dict(base_env)
    for variable, folder in (("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "runtime")):
        env[variable] = os.path.join(workdir, folder)
        os.mkdir(env[variable], 0o700)
    shown = set(run("xdotool", "search", "--onlyvisible", "--name", "^" + CAPTION + "$", check=False).split())
    overlays[name] = subprocess.Popen([binary], cwd=workdir, env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
    windows[name] = wait_for(lambda: [w for w in run("xdotool", "search", "--onlyvisible", "--name",
                                                     "^" + CAPTION + "$", check=False).split() if w not in shown],
                             timeout=30, what=f"the {name} overlay")[0]
    # Side by side, so that a click meant for one never lands on the other.
    run("xdotool", "windowmove", "--sync", windows[name], str(600 * column), "0", check=False)
overlay = overlays["after"]
# The floors, started the same way and left alone on the same desktop, below the overlays.
floors = {}
for column, (name, arguments, title) in enumerate((("floor", [], "vek-bench-floor"),
                                                   ("schedule", ["--schedule"], "vek-bench-schedule"))):
    floors[name] = subprocess.Popen([os.environ["VEK_BENCH_FLOOR"], *arguments],
                                    cwd=tempfile.mkdtemp(prefix=f"vek-bench-{name}-"), env=base_env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    floor_window = wait_for(lambda: run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$",
                                        check=False).split(), timeout=30, what=f"the {name} window")[0]
    run("xdotool", "windowmove", "--sync", floor_window, str(300 + 300 * column), "600", check=False)
game = GameWindow()
time.sleep(3)
threads = len(os.listdir(f"/proc/{overlay.pid}/task"))


def click(name):
    for window in windows.values():
        x, y = client_origin(window)
        dx, dy = offsets[name]
        run("xdotool", "mousemove", "--sync", str(x + dx), str(y + dy), "click", "1")
        time.sleep(0.3)


def show(caption):
    click(caption)
    game.focus()


PHASES = ("idle, 혈풍사막 shown", "9 + 5 timers, 혈풍사막 shown", "9 + 5 timers, 부유도 shown")
rounds = []
shot = None
for _ in range(ROUNDS):
    # Both boards cleared: each round starts its timers afresh, so none reaches Ready while measured.
    for caption in ("부유도", "혈풍사막"):
        click(caption)
        click("리셋")
    show("혈풍사막")
    time.sleep(1)
    figures = [measure(SECONDS)]
    # Every spawn point; on the field-boss board the most bosses that run at once: 빙백신조 and 폭열신조
    # killed start 월석고룡, 대왕고룡 killed starts both birds, then 월각수 and 수호신장.
    for k in range(1, 10):
        key(f"KP_{k}")
    show("부유도")
    for k in (1, 4, 2, 3, 6):
        key(f"KP_{k}")
        time.sleep(0.3)
    show("혈풍사막")
    time.sleep(2)
    if shot is None:
        shot = screenshot("bench-running")  # to see that the timers run; VEK_SHOTS names its folder
    figures.append(measure(SECONDS))
    show("부유도")
    figures.append(measure(SECONDS))
    rounds.append(figures)


def spread(values, form):
    """The median, then the lowest and highest in brackets."""
    return f"{form.format(statistics.median(values))} ({form.format(min(values))}-{form.format(max(values))})"


print(f"\nvekdozov2 (RelWithDebInfo), {threads} threads, Xvfb + openbox, no accessibility bus client")
if "before" in overlays:
    print(f"before: {builds['before']}, run beside this build")
print(f"screenshot with the timers running: {shot}")
print(f"{ROUNDS} rounds of {SECONDS:.0f} s per phase; each figure: the median of the rounds (lowest-highest)")
print("UI ms/s is the main thread's CPU; floor: one label rewritten each second; schedule: the overlay's loops "
      "with empty passes, three labels rewritten each second")
print(f"{'phase':30} {'build':6} {'CPU %':>17} {'UI ms/s':>17} {'floor %':>20} {'x floor':>17} "
      f"{'schedule %':>20} {'x schedule':>17} {'vol cs/s':>9}")
for index, name in enumerate(PHASES):
    spans = [r[index] for r in rounds]
    floor_cpu = [100 * f["floor"] / 1e9 / span for span, _, f, _ in spans]
    schedule_cpu = [100 * f["schedule"] / 1e9 / span for span, _, f, _ in spans]
    for build in overlays:
        used = [(span, u[build], f["floor"], f["schedule"]) for span, u, f, _ in spans]
        cpu = [100 * c[0] / 1e9 / span for span, c, _, _ in used]
        ui = [1e3 * c[2] / 1e9 / span for span, c, _, _ in used]
        ratio = [c[0] / f for _, c, f, _ in used if f > 0]
        schedule_ratio = [c[0] / s for _, c, _, s in used if s > 0]
        switches = [c[1] / span for span, c, _, _ in used]
        print(f"{name:30} {build:6} {spread(cpu, '{:.2f}'):>17} {spread(ui, '{:.2f}'):>17} "
              f"{spread(floor_cpu, '{:.3f}'):>20} {spread(ratio, '{:.2f}') if ratio else '-':>17} "
              f"{spread(schedule_cpu, '{:.3f}'):>20} "
              f"{spread(schedule_ratio, '{:.2f}') if schedule_ratio else '-':>17} "
              f"{statistics.median(switches):9.1f}")
    if "before" in overlays:
        change = [u["after"][0] / u["before"][0] for _, u, _, _ in spans if u["before"][0] > 0]
        print(f"{'':30} after / before, CPU: {spread(change, '{:.3f}')}")
print("\nbusiest threads of this build in the last round, CPU ms over the span (the UI thread's task id is the "
      "process id)")
for name, (span, _, _, busiest) in zip(PHASES, rounds[-1]):
    print(f"{name:30} " + ", ".join(f"{thread} {tid}: {ns / 1e6:.1f}" for ns, (thread, tid) in busiest))

game.close()
for process in floors.values():
    process.terminate()
    process.wait()
for window in windows.values():
    run("xdotool", "windowactivate", "--sync", window, check=False)
    run("xdotool", "key", "alt+F4", check=False)
for process in overlays.values():
    try:
        process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
EOF
