#!/usr/bin/env bash
# The manual pages pass `mandoc -Tlint` with no message at all, errors,
# warnings and style alike. Two messages are left out: a cross reference to
# one of the pages being checked ("referenced manual not found: Xr qelt 1"),
# which mandoc reports while they are not installed yet, and the footer's
# "Os qelt <version>", which mandoc's style check wants empty in the pages of
# an operating system's own programs, while a program installed on one names
# itself and its release there.
# usage: manlint.sh <mandoc> <page>...
set -uo pipefail
mandoc=$1
shift
own=(-e "operating system explicitly specified: Os qelt ")
for page in "$@"; do
  base=$(basename "$page")
  own+=(-e "referenced manual not found: Xr ${base%.*} ${base##*.}\b")
done
out=$("$mandoc" -Tlint "$@" 2>&1 | grep -v "${own[@]}")
if [ -n "$out" ]; then
  echo "FAIL: mandoc -Tlint:"
  echo "$out"
  exit 1
fi
# Errors and warnings also show in the exit status.
"$mandoc" -Tlint -W warning "$@" >/dev/null 2>&1 || { echo "FAIL: mandoc -Tlint -W warning failed"; exit 1; }
echo "ok: mandoc -Tlint $*"
