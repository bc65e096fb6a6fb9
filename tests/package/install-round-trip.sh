#!/usr/bin/env bash
# Installs the package built by check-package.sh with apt-get, starts the installed overlay on a private
# headless desktop and checks its window, then purges the package and checks that none of its files and
# no other package changed. Needs root; exits 77 (skipped) without it, or when the package is already
# installed here, so that a machine's own copy is never removed.
#   install-round-trip.sh SOURCE_DIR OUTDIR VERSION
set -euo pipefail
src=$1
out=$2
version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing a package needs root"
    exit 77
fi
if dpkg-query -W -f='${Status}' vekdozov2 2>/dev/null | grep -q installed; then
    echo "SKIP: vekdozov2 is already installed on this machine"
    exit 77
fi
deb="$out/vekdozov2_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"

packages_before=$(dpkg-query -W -f='${Package} ${Version} ${db:Status-Abbrev}\n')
export DEBIAN_FRONTEND=noninteractive
purge() { apt-get purge -y -qq vekdozov2 >/dev/null 2>&1 || true; }
trap purge EXIT

# Every dependency is already here (the test set installs them): nothing is fetched.
log=$(mktemp)
apt-get install -y -qq --no-install-recommends "$deb" >"$log" 2>&1 || fail "apt-get install: $(cat "$log")"
files=$(dpkg -L vekdozov2)
[ "$(/usr/bin/vekdozov2 --version)" = "vekdozov2 $version" ] || fail "the installed --version"
vornax=$(ldd /usr/bin/vekdozov2 | awk '$1 == "libVornax.so" { print $3 }')
[[ "$(realpath -m "$vornax")" == /usr/lib/*/vekdozov2/libVornax.so ]] ||
    fail "the key-listener library is not found in the private folder: '$vornax'"

"$src/tests/with-xvfb.sh" bash "$src/tests/package/run-installed.sh" "$version" ||
    fail "the installed overlay"

apt-get purge -y -qq vekdozov2 >"$log" 2>&1 || fail "apt-get purge: $(cat "$log")"
trap - EXIT
rm -f "$log"
dpkg-query -W vekdozov2 >/dev/null 2>&1 && fail "vekdozov2 is still known to dpkg"
while IFS= read -r f; do
    [ -z "$f" ] && continue
    if [ -e "$f" ] && [ ! -d "$f" ]; then fail "left behind: $f"; fi
done <<<"$files"
for d in /usr/share/doc/vekdozov2 /usr/lib/*/vekdozov2; do
    [ ! -e "$d" ] || fail "left behind: $d"
done
[ "$packages_before" = "$(dpkg-query -W -f='${Package} ${Version} ${db:Status-Abbrev}\n')" ] ||
    fail "other packages changed"
echo "installed, ran and removed $deb"
