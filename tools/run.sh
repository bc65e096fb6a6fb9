#!/usr/bin/env bash
# Installs what is missing (through sudo when not root), builds the overlay into build/ and starts
# it, as the user who runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
if [ -e build ] && [ ! -w build ]; then
    echo "build/ is not yours (left by a run as root?): remove it with 'sudo rm -rf build' and run this again." >&2
    exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_TESTS=OFF >/dev/null
cmake --build build --target vekdozov2
# Staying on top and hearing global keys need X11: under Wayland the overlay runs through XWayland.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
exec ./build/vekdozov2
