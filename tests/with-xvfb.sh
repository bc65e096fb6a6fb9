#!/usr/bin/env bash
# Runs a command on a private headless desktop: Xvfb on a free display, openbox, and
# (with --a11y) a session bus with the accessibility bus. Everything started here is stopped on exit.
set -euo pipefail

a11y=0
if [ "${1:-}" = "--a11y" ]; then a11y=1; shift; fi

n=$(( 90 + RANDOM % 400 ))
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=":$n"

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)

if [ "$a11y" = 1 ]; then
    eval "$(dbus-launch --sh-syntax)"
    pids+=("$DBUS_SESSION_BUS_PID")
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    pids+=($!)
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi
export QT_QPA_PLATFORM=xcb

"$@"
