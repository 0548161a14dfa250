#!/usr/bin/env bash
# `cmake --install` of a build, both ways a sysop or a packager uses it:
# into a prefix, and into a prefix below DESTDIR; each tree is then checked by
# installed.sh. usage: install.sh <build-dir> <repository>
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <build-dir> <repository>" >&2; exit 2; }
build=$1
repo=$2
here=$(dirname "$0")
work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

cmake --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
bash "$here/installed.sh" "$work/prefix" "$repo" || failed=1

DESTDIR=$work/dest cmake --install "$build" --prefix /opt/qelt >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
bash "$here/installed.sh" "$work/dest/opt/qelt" "$repo" || failed=1
exit "$failed"
