#!/usr/bin/env bash
# Installs the Debian 12 packages a task needs, only those missing, and nothing else.
#
#   bash tools/setup.sh            what building and running the overlay need
#   bash tools/setup.sh --package  that, and what building its Debian package needs
#   bash tools/setup.sh --test     all of the above, and what the tests and the art generators need
#
# Run it as yourself: when something is missing it says what and asks sudo to install it; when
# nothing is, it changes nothing and needs no rights. As root (CI) it calls apt-get directly.
# Safe to run again: packages already present are not fetched twice.
set -euo pipefail

run_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
    libx11-dev libxi-dev libxext-dev libxcb1-dev libxcb-xinput-dev libxcb-xkb-dev libsimpleini-dev
    # board files (TOML)
    libtomlplusplus-dev
    # alarm sound output straight to the PulseAudio server
    libpulse-dev
    # the party's sealed messages and key derivation, and its connection to an MQTT broker
    libsodium-dev libmosquitto-dev
    # the spoken alarm: eSpeak NG's library, in-process, and its voices (Korean among them)
    libespeak-ng-dev espeak-ng-data
    # Korean font for the pages and the manual
    fonts-nanum fonts-dejavu-core
)

# CPack's Debian generator reads the binaries' types with file(1).
package_packages=(file)

test_packages=(
    clang-format
    libgtest-dev libgmock-dev libbenchmark-dev
    # fuzz tests: clang with libFuzzer
    clang libclang-rt-14-dev
    pulseaudio-utils
    # desktop tests: X server, window manager, accessibility bus, sound server (numpy reads screenshots)
    xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick
    dbus-x11 at-spi2-core python3 python3-pyatspi python3-numpy pulseaudio
    # clock tests: a shifted wall clock (daylight-saving changes, clock steps)
    faketime
    # party tests: a broker of their own, its clients, and a private certificate authority for TLS
    mosquitto mosquitto-clients openssl
    # see-through tests on a composited X11 desktop and on a wlroots Wayland session
    picom sway xwayland grim wtype
    # above-fullscreen tests: a game made fullscreen, on the window managers players use, and the X
    # resources each client holds (leaked windows)
    wmctrl xfwm4 kwin-x11 mutter xrestop
    # checks of the Debian package, its desktop entry and its AppStream file
    lintian appstream desktop-file-utils
    # resource generators: waves, and the scalable application icon
    espeak-ng sox qt6-svg-dev
    # the other Korean fonts the package may bring instead of fonts-nanum: the pages must fit with each
    fonts-noto-cjk fonts-unfonts-core
)

packages=("${run_packages[@]}")
case "${1:-}" in
    "") ;;
    --package) packages+=("${package_packages[@]}") ;;
    --test) packages+=("${package_packages[@]}" "${test_packages[@]}") ;;
    *)
        echo "usage: $0 [--package | --test]" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Install them as root (apt-get install ${missing[*]}), then run this again." >&2
        exit 1
    fi
    SUDO=(sudo)
    echo "Installing with sudo, which may ask for your password: ${missing[*]}"
else
    echo "Installing: ${missing[*]}"
fi
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
