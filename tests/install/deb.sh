#!/usr/bin/env bash
# Checks the Debian package: usage: deb.sh <package.deb> <repository>
#
# Its name carries the version and the architecture, its control file the
# dependencies on the C and C++ run-time libraries; unpacked into a scratch
# root with dpkg -x, it holds an installed qelt below /usr (installed.sh), a
# binary under 1.5 MB, and a change log whose latest entry is this version;
# lintian, where it is installed, finds no error and no warning in it.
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
size=$(stat -c %s "$work/root/usr/bin/qelt")
[ "$size" -lt 1572864 ] || fail "the packaged qelt is $size bytes, not under 1.5 MB"
latest=$(gzip -dc "$work/root/usr/share/doc/qelt/changelog.gz" | sed -n '1s/^qelt (\([^)]*\)).*/\1/p')
[ "$latest" = "$version" ] || fail "the change log's latest entry is for '$latest', not $version"

if command -v lintian >/dev/null; then
  # Errors and warnings fail; info, pedantic and experimental tags are shown.
  lintian -I --pedantic "$deb" >"$work/lintian" 2>"$work/lintian.err"
  cat "$work/lintian"
  grep -q '^[EW]: ' "$work/lintian" && fail "lintian found errors or warnings"
  grep -v 'running with root privileges' "$work/lintian.err" | grep -q . &&
    fail "lintian: $(cat "$work/lintian.err")"
else
  echo "lintian is not installed: the package is not checked by it (apt-get install lintian)"
fi
[ "$failed" -eq 0 ] && echo "ok: $(basename "$deb")"
exit "$failed"
