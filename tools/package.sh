#!/usr/bin/env bash
# Builds the Debian package vekdozov2_<version>_amd64.deb into OUTDIR (default build-package/), from a
# release build of its own in OUTDIR/build. Installs what is missing first (through sudo when not root).
#
#   bash tools/package.sh [OUTDIR]
set -euo pipefail
out=$(realpath -m "${1:-$(dirname "$0")/../build-package}")
cd "$(dirname "$0")/.."
bash tools/setup.sh --package
# Debian's hardening flags, as a build by Debian's own tools would have them.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# Sanitizers and tests are switched off explicitly, in case OUTDIR/build was configured otherwise.
cmake -S . -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
      -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
      -DVEK_SANITIZE= -DVEK_TESTS=OFF -DVEK_TSAN_TESTS=OFF >/dev/null
cmake --build "$out/build" --target vekdozov2 Vornax
rm -rf "$out/build/cpack"
cpack --config "$out/build/CPackConfig.cmake" -B "$out/build/cpack" >/dev/null
for deb in "$out"/build/cpack/*.deb; do
    mv -f "$deb" "$out/"
    echo "$out/$(basename "$deb")"
done
