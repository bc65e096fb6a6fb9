#!/usr/bin/env bash
# Builds the Debian package with tools/package.sh into OUTDIR and checks what it holds:
#   check-package.sh SOURCE_DIR OUTDIR VERSION
# lintian reports no error and no warning; the key-listener library lies in the package's private
# folder, not in the shared library path; every application icon size, the scalable icon, the desktop
# entry, the AppStream file and the manual page are there; the dependencies were computed from the
# binaries, and name the speech engine's voice data.
set -euo pipefail
src=$1
out=$2
version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -f "$out"/vekdozov2_*.deb
bash "$src/tools/package.sh" "$out"
deb="$out/vekdozov2_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"

# Errors and warnings fail; the informational tags lintian also prints are left to read.
lintian --fail-on error,warning "$deb" 2>&1 ||
    fail "lintian"

files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected=(
    /usr/bin/vekdozov2
    "/usr/lib/$multiarch/vekdozov2/libVornax.so"
    /usr/share/applications/vekdozov2.desktop
    /usr/share/metainfo/org.vekdozov2.vekdozov2.metainfo.xml
    /usr/share/man/man1/vekdozov2.1.gz
    /usr/share/doc/vekdozov2/copyright
    /usr/share/doc/vekdozov2/changelog.gz
    /usr/share/icons/hicolor/scalable/apps/vekdozov2.svg
    /usr/share/vekdozov2/boards/hyulpoong.toml
    /usr/share/vekdozov2/boards/hyulpoong.png
    /usr/share/vekdozov2/boards/buyodo.toml
    /usr/share/vekdozov2/boards/buyodo.png
)
for icon in "$src"/resources/icons/128-*.png; do
    size=$(basename "$icon" .png)
    size=${size#128-}
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/vekdozov2.png")
done
for f in "${expected[@]}"; do
    grep -qxF "$f" <<<"$files" || fail "the package lacks $f"
done
if grep -E '^/usr/lib/([^/]+/)?lib[^/]*\.so' <<<"$files"; then
    fail "a library in the shared library path"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libtomlplusplus3 libqt6widgets6 libxcb-xinput0 libxcb-xkb1 libpulse0 libespeak-ng1 espeak-ng-data libc6 qt6-qpa-plugins; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# Korean text needs a Korean font: one of three, whichever the system has.
[[ "$depends" == *"fonts-nanum | fonts-noto-cjk | fonts-unfonts-core"* ]] || fail "Depends lacks a Korean font: $depends"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"

# The manual page reads without a warning and names the version.
man_dir=$(mktemp -d)
trap 'rm -rf "$man_dir"' EXIT
dpkg-deb -x "$deb" "$man_dir"
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_dir/usr/share/man/man1/vekdozov2.1.gz" 2>"$man_dir/warnings")
[ ! -s "$man_dir/warnings" ] || fail "manual page: $(cat "$man_dir/warnings")"
grep -q "Vek Dozov2 $version" <<<"$page" || fail "the manual page does not name the version"
grep -q -- "--settings" <<<"$page" || fail "the manual page does not describe --settings"

# The scalable icon is a square SVG drawing.
python3 - "$man_dir/usr/share/icons/hicolor/scalable/apps/vekdozov2.svg" <<'PY' || fail "the scalable icon is not a square SVG"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
x, y, w, h = (float(v) for v in root.get("viewBox").split())
assert root.tag == "{http://www.w3.org/2000/svg}svg" and w == h > 0, root.tag
assert len(root.findall(".//{http://www.w3.org/2000/svg}path")) > 5
PY
echo "package $deb: clean"
