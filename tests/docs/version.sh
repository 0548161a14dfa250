#!/usr/bin/env bash
# `qelt --version`: the banner, then "qelt" and the release number of the build.
# usage: version.sh <path-to-qelt> <version>
set -uo pipefail
out=$("$1" --version </dev/null)
status=$?
expected="qelt $2"
[ "$status" -eq 0 ] || { echo "FAIL: qelt --version exited $status"; exit 1; }
line1=$(sed -n 1p <<<"$out")
line2=$(sed -n 2p <<<"$out")
lines=$(wc -l <<<"$out")
case "$line1" in
  "QELT 90.07.29 "*) ;;
  *) echo "FAIL: the first line is not the banner: $line1"; exit 1 ;;
esac
[ "$line2" = "$expected" ] || { echo "FAIL: the second line is '$line2', not '$expected'"; exit 1; }
[ "$lines" -eq 2 ] || { echo "FAIL: $lines lines, not 2"; exit 1; }
echo "ok: $expected"
