#!/usr/bin/env bash
# On the desktop with-xvfb.sh made: starts the installed overlay from its menu entry's command, finds its
# window by caption, checks the window's class against the entry's StartupWMClass, and closes it.
#   run-installed.sh VERSION
set -euo pipefail
version=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
entry=/usr/share/applications/vekdozov2.desktop
command=$(sed -n 's/^Exec=//p' "$entry")
class=$(sed -n 's/^StartupWMClass=//p' "$entry")

workdir=$(mktemp -d)
cd "$workdir"
QT_QPA_PLATFORM=xcb $command 2>"$workdir/stderr" &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$workdir"' EXIT

window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "^Vek Dozov2 ver $version\$" 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    kill -0 $pid 2>/dev/null || fail "the overlay ended: $(cat "$workdir/stderr")"
    sleep 0.1
done
[ -n "$window" ] || fail "no window captioned 'Vek Dozov2 ver $version'"
xprop -id "$window" WM_CLASS | grep -q "\"$class\", \"$class\"" ||
    fail "window class $(xprop -id "$window" WM_CLASS), the entry says $class"
[ "$(readlink "/proc/$pid/exe")" = /usr/bin/vekdozov2 ] || fail "not the installed binary"
echo "window $window of the installed overlay, class $class"
