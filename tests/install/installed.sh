#!/usr/bin/env bash
# Checks an installed qelt: usage: installed.sh <prefix> <repository>
#
# The prefix holds bin/qelt, both manual pages and share/doc/qelt with the
# README, the sample configuration and the example board; the installed qelt
# prints its version and, run on a copy of the installed example board, writes
# the listings that the end-to-end case example-board expects.
set -uo pipefail
export LC_ALL=C TZ=UTC
[ $# -eq 2 ] || { echo "usage: $0 <prefix> <repository>" >&2; exit 2; }
prefix=$1
repo=$(realpath "$2")
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

for f in bin/qelt share/man/man1/qelt.1 share/man/man5/qelt.cfg.5 share/doc/qelt/README.md \
         share/doc/qelt/docs/example-board.png share/doc/qelt/qelt.cfg \
         share/doc/qelt/examples/board/QELT.CFG; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/qelt" ] || { fail "bin/qelt is not an executable"; exit 1; }
"$prefix/bin/qelt" --version </dev/null | grep -q '^qelt [0-9]' || fail "the installed qelt --version shows no version"

work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-installed.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$prefix/share/doc/qelt/examples/board" "$work/board"
if ! (cd "$work/board" && "$prefix/bin/qelt" QELT.CFG </dev/null >"$work/console.out" 2>&1); then
  fail "the installed qelt failed on the installed example board:"
  cat "$work/console.out"
fi
mask() {
  sed -e 's/[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]/MM-DD-YYYY/g' \
      -e 's/[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/HH:MM:SS/g' "$1"
}
for listing in ALLFILES.TXT ALLFILES.ANS ALLFILES.HTM; do
  [ -f "$repo/tests/e2e/example-board/expected/$listing" ] || continue
  if ! cmp -s <(mask "$repo/tests/e2e/example-board/expected/$listing") <(mask "$work/board/$listing"); then
    fail "the example board's $listing differs from the expected one"
  fi
done

if command -v man >/dev/null; then
  for page in share/man/man1/qelt.1 share/man/man5/qelt.cfg.5; do
    MANPAGER=cat MANWIDTH=80 man -l "$prefix/$page" >"$work/page" 2>"$work/page.err" && [ -s "$work/page" ] ||
      fail "man -l $page: $(cat "$work/page.err")"
  done
fi

[ "$failed" -eq 0 ] && echo "ok: qelt installed in $prefix"
exit "$failed"
