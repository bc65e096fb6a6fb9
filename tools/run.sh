#!/usr/bin/env bash
# Installs what is missing (through sudo when not root), builds the overlay into build/ and starts
# it, as the user who runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEK_TESTS=OFF >/dev/null
cmake --build build --target vekdozov2
# Staying on top and hearing global keys need X11: under Wayland the overlay runs through XWayland.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
exec ./build/vekdozov2
