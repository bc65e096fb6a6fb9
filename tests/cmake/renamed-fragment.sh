#!/usr/bin/env bash
# A build whose test fragment was renamed must fail to configure, not quietly lose those tests:
#   renamed-fragment.sh SOURCE_DIR
# Copies the build files and sources (not the build folders) aside, renames tests/session.cmake and
# configures the window-free build, which must stop naming the missing fragment.
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work" -xf -
mv "$work/tests/session.cmake" "$work/tests/session-renamed.cmake"
if cmake -S "$work" -B "$work/build" -DVEK_CORE_ONLY=ON >"$work/log" 2>&1; then
    echo "FAIL: configured without tests/session.cmake" >&2
    exit 1
fi
grep -q "session.cmake" "$work/log" || { cat "$work/log" >&2; echo "FAIL: the error does not name the fragment" >&2; exit 1; }
echo "configure stopped at the missing fragment, as it should"
