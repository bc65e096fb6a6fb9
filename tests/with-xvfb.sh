#!/usr/bin/env bash
# Runs a command on a private headless desktop: Xvfb on a free display, openbox, and
# (with --a11y) a session bus with the accessibility bus. With --compositor, picom composites the
# desktop as on a composited X11 desktop; with --sway the desktop is instead a headless sway (a
# wlroots Wayland session) whose XWayland the command reaches through DISPLAY, WAYLAND_DISPLAY and
# SWAYSOCK. With --wm NAME another X11 window manager runs in openbox's place: xfwm4 (its compositor off),
# kwin (kwin_x11, compositing) or mutter (mutter --x11, always compositing), each with a session bus of
# its own. VEK_DESKTOP tells the command which desktop: x11, picom or sway; VEK_WM which window manager:
# openbox, xfwm4, kwin, mutter or sway. Everything started here is stopped on exit. XDG_CONFIG_HOME
# points to a fresh folder, removed on exit.
set -euo pipefail

a11y=0
desktop=x11
wm=openbox
while [ $# -gt 0 ]; do
    case "$1" in
        --a11y) a11y=1; shift ;;
        --compositor) desktop=picom; shift ;;
        --sway) desktop=sway; wm=sway; shift ;;
        --wm)
            case "${2:-}" in
                openbox | xfwm4 | kwin | mutter) wm=$2 ;;
                *) echo "--wm takes openbox, xfwm4, kwin or mutter" >&2; exit 2 ;;
            esac
            shift 2 ;;
        *) break ;;
    esac
done
export VEK_DESKTOP="$desktop"
export VEK_WM="$wm"

pids=()
runtime=
own_bus=0
# Overlays started here keep their settings in a configuration folder of this desktop's own, never
# in the caller's home folder.
config_home=$(mktemp -d /tmp/vek-config-XXXXXX)
export XDG_CONFIG_HOME="$config_home"
# What the window manager says of focus, shown when the command fails: a test that waits in vain for
# the focus can then be told from a request the window manager turned down.
wm_log=$(mktemp /tmp/vek-wm-XXXXXX.log)
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -n "$runtime" ]; then rm -rf "$runtime"; fi
    rm -rf "$config_home" "$wm_log"
}
trap cleanup EXIT

if [ "$desktop" = sway ]; then
    # sway refuses to run as root: it runs as nobody, in a runtime folder of its own.
    runtime=$(mktemp -d /tmp/vek-sway-XXXXXX)
    chown 65534:65534 "$runtime"
    chmod 700 "$runtime"
    cat >"$runtime/config" <<'CONFIG'
xwayland enable
output HEADLESS-1 resolution 1280x1024 position 0 0
default_border none
default_floating_border normal
focus_follows_mouse no
exec sh -c 'echo "$DISPLAY" > "$XDG_RUNTIME_DIR/x-display.tmp" && mv "$XDG_RUNTIME_DIR/x-display.tmp" "$XDG_RUNTIME_DIR/x-display"'
CONFIG
    chown 65534:65534 "$runtime/config"
    setpriv --reuid=65534 --regid=65534 --clear-groups \
        env -i HOME="$runtime" XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$runtime/config" >"$runtime/sway.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 200); do [ -s "$runtime/x-display" ] && break; sleep 0.05; done
    if [ ! -s "$runtime/x-display" ]; then
        echo "sway did not start:" >&2
        cat "$runtime/sway.log" >&2
        exit 1
    fi
    export DISPLAY
    DISPLAY=$(cat "$runtime/x-display")
    export WAYLAND_DISPLAY="$runtime/wayland-1"
    export SWAYSOCK
    SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock)
    # XWayland lets in only the user who started it; root (this command) is let in by name.
    for _ in $(seq 100); do
        setpriv --reuid=65534 --regid=65534 --clear-groups env DISPLAY="$DISPLAY" \
            xhost +si:localuser:root >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdpyinfo >/dev/null
else
    # A display nobody uses. Two desktops started at the same moment can pick the same one; then one
    # Xvfb finds it taken and quits, and this desktop tries another rather than run on the other's
    # server. The display is ours once the server that holds its lock is ours and answers.
    xvfb=
    for _ in $(seq 20); do
        n=$(( 90 + RANDOM % 400 ))
        while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb=$!
        pids+=("$xvfb") # stopped on exit, also if this desktop is stopped while it waits
        for _ in $(seq 200); do
            kill -0 "$xvfb" 2>/dev/null || break
            if [ "$( { tr -d ' \n' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$xvfb" ] &&
                DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
                break 2
            fi
            sleep 0.05
        done
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        xvfb=
    done
    if [ -z "$xvfb" ]; then
        echo "Xvfb did not start on a free display" >&2
        exit 1
    fi
    export DISPLAY=":$n"

    if [ "$wm" != openbox ]; then
        # These managers read their settings over a session bus: one of their own, which the command
        # shares (the accessibility bus joins it).
        eval "$(dbus-launch --sh-syntax)"
        pids+=("$DBUS_SESSION_BUS_PID")
        own_bus=1
    fi
    start_wm() {
        case "$wm" in
            openbox) openbox --sm-disable --debug-focus >>"$wm_log" 2>&1 & ;;
            xfwm4) xfwm4 --compositor=off --sm-client-disable >>"$wm_log" 2>&1 & ;;
            # Not part of a Plasma session: no session manager, no Plasma shell asked for.
            kwin) env KDE_FULL_SESSION= kwin_x11 >>"$wm_log" 2>&1 & ;;
            mutter) mutter --x11 --sm-disable >>"$wm_log" 2>&1 & ;;
        esac
        wm_pid=$!
        pids+=("$wm_pid")
    }
    start_wm
    # Ready once it says what it supports: a command that activates a window before then is refused.
    # KWin and Mutter start a compositor first, which takes a while on a loaded machine. A manager that
    # gave up at start (on a machine loaded enough, openbox has been seen to miss the new display) is
    # started again, a few times at most.
    restarts=0
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && break
        if ! kill -0 "$wm_pid" 2>/dev/null && [ "$restarts" -lt 3 ]; then
            restarts=$((restarts + 1))
            echo "--- the window manager ended at start; starting it again" >>"$wm_log"
            start_wm
        fi
        sleep 0.05
    done

    if [ "$desktop" = picom ]; then
        # No configuration file: no shadows, no fading, only what a window's alpha and opacity ask for.
        picom --backend xrender --config /dev/null >/dev/null 2>&1 &
        pids+=($!)
        # Its own window stands for the screen's compositing manager selection, which it takes at start.
        for _ in $(seq 100); do xdotool search --name '^picom$' >/dev/null 2>&1 && break; sleep 0.05; done
        sleep 0.2
    fi
fi

if [ "$a11y" = 1 ]; then
    if [ "$own_bus" = 0 ]; then
        eval "$(dbus-launch --sh-syntax)"
        pids+=("$DBUS_SESSION_BUS_PID")
    fi
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    pids+=($!)
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi
export QT_QPA_PLATFORM=xcb

status=0
"$@" || status=$?
if [ "$status" != 0 ] && [ -s "$wm_log" ]; then
    echo "--- the window manager said (last 80 lines):" >&2
    tail -n 80 "$wm_log" >&2
fi
exit "$status"
