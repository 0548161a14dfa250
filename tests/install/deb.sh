#!/usr/bin/env bash
# Checks the Debian package: usage: deb.sh <package.deb> <repository>
#
# Its name carries the version and the architecture, its control file the
# dependencies on the C and C++ run-time libraries; unpacked into a scratch
# root with dpkg -x, it holds an installed qelt below /usr (installed.sh).
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <package.deb> <repository>" >&2; exit 2; }
deb=$1
repo=$2
here=$(dirname "$0")
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }

version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "qelt_${version}_${arch}.deb" ] || fail "the package is named $(basename "$deb")"
[ "$arch" = "$(dpkg --print-architecture)" ] || fail "architecture $arch"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
  grep -q "\\b$lib\\b" <<<"$depends" || fail "Depends ($depends) does not name $lib"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
dpkg -x "$deb" "$work/root" || { echo "FAIL: dpkg -x $deb"; exit 1; }
[ "$("$work/root/usr/bin/qelt" --version | sed -n 2p)" = "qelt $version" ] ||
  fail "the packaged qelt does not show version $version"
bash "$here/installed.sh" "$work/root/usr" "$repo" || failed=1
[ "$failed" -eq 0 ] && echo "ok: $(basename "$deb")"
exit "$failed"
