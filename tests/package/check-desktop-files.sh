#!/usr/bin/env bash
# The desktop entry and the AppStream file as desktops and software centres read them:
#   check-desktop-files.sh DESKTOP_FILE METAINFO_FILE
# Both validators must stay silent; the entry has one main category, a Korean name and comment, and the
# window class the overlay's window carries.
set -euo pipefail
desktop=$1
metainfo=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate has hints or warnings: $out"

value() { awk -v key="$1" 'index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$desktop"; }
# The main categories of the freedesktop.org desktop menu: a menu shows an entry once per main
# category it names.
main_categories=" AudioVideo Audio Video Development Education Game Graphics Network Office Science Settings System Utility "
mains=()
IFS=';' read -ra categories <<<"$(value Categories)"
for c in "${categories[@]}"; do
    [[ "$main_categories" == *" $c "* ]] && mains+=("$c")
done
[ "${mains[*]}" = Game ] || fail "main categories: '${mains[*]}', expected only Game"
((${#categories[@]} > 1)) || fail "no additional category beside Game"
for key in 'Name[ko]' 'Comment[ko]'; do
    [ -n "$(value "$key")" ] || fail "no $key"
done
# Qt names the window's class after the executable: vekdozov2.
[ "$(value StartupWMClass)" = vekdozov2 ] || fail "StartupWMClass is '$(value StartupWMClass)'"
[ "$(value Exec)" = vekdozov2 ] || fail "Exec is '$(value Exec)'"

appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
    fail "the AppStream file does not launch $(basename "$desktop")"
echo "desktop entry and AppStream file: clean"
