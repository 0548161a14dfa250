#!/usr/bin/env bash
# `qelt --version`: the banner, then "qelt" and the release number of the build;
# the manual pages in the source tree, read with `man -l`, name the same
# release (the build writes it into the installed pages in any case).
# usage: version.sh <path-to-qelt> <version> [<manual page>...]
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
for page in "${@:3}"; do
  grep -qx "\.Os $expected" "$page" || { echo "FAIL: $page does not say .Os $expected"; exit 1; }
  grep -qx "\.ds doc-volume-operating-system qelt\\\\~$2" "$page" ||
    { echo "FAIL: $page does not name $expected in the header"; exit 1; }
done
echo "ok: $expected"
