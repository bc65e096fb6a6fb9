#!/usr/bin/env bash
# Installs what building, running and testing the overlay need on Debian 12.
# Safe to run again: packages already present are not fetched twice.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-qpa-plugins
    libx11-dev libxi-dev libxext-dev libxcb1-dev libxcb-xinput-dev libsimpleini-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # fuzz tests: clang with libFuzzer
    clang libclang-rt-14-dev
    # alarm sound output straight to the PulseAudio server
    libpulse-dev
    # runtime: Korean font, audio back end for Qt Multimedia
    fonts-nanum fonts-dejavu-core libqt6multimedia6 gstreamer1.0-plugins-base pulseaudio-utils
    # desktop tests: X server, window manager, accessibility bus, sound server
    xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick
    dbus-x11 at-spi2-core python3 python3-pyatspi pulseaudio
    # see-through tests on a composited X11 desktop and on a wlroots Wayland session
    picom sway xwayland grim
    # resource generators
    espeak-ng sox
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    if [ "$(id -u)" -ne 0 ]; then
        SUDO=sudo
    else
        SUDO=
    fi
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
