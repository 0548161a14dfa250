#!/usr/bin/env bash
# make install then make uninstall (the scripts behind them, on this build):
# the installed binary is stripped (and, given a limit, smaller than that many
# bytes), and uninstalling leaves the prefix exactly as it was, into a prefix
# of its own and below DESTDIR, after one install and after two.
# usage: uninstall.sh <build-dir> <repository> [<size limit>]
set -uo pipefail
[ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: $0 <build-dir> <repository> [<size limit>]" >&2; exit 2; }
build=$1
repo=$2
limit=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-uninstall.XXXXXX")
trap 'rm -rf "$work"' EXIT
trees=$work/trees
mkdir "$trees"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
# The state of a tree: every entry with its type, mode and content.
state() {
  (cd "$1" && find . -printf '%y %m %p\n' | sort && find . -type f -exec sha1sum {} + | sort)
}
# round <destdir> <prefix> <installs>: installs that many times, uninstalls.
round() {
  local destdir=$1 prefix=$2 times=$3 top=$1$2
  while [ ! -d "$top" ]; do top=$(dirname "$top"); done
  state "$top" >"$work/before"
  for _ in $(seq "$times"); do
    bash "$repo/packaging/install.sh" "$build" "$destdir" "$prefix" >"$work/log" 2>&1 ||
      { fail "install into $destdir$prefix:"; cat "$work/log"; return; }
  done
  local bin=$destdir$prefix/bin/qelt size
  size=$(stat -c %s "$bin")
  [ -z "$limit" ] || [ "$size" -lt "$limit" ] || fail "the installed qelt is $size bytes, not under $limit"
  readelf -S "$bin" | grep -qE '\.symtab|\.debug|\.comment' && fail "the installed qelt is not stripped"
  "$bin" --version >/dev/null || fail "the installed qelt does not run"
  bash "$repo/packaging/uninstall.sh" "$build" "$destdir" "$prefix" >"$work/log" 2>&1 ||
    { fail "uninstall from $destdir$prefix:"; cat "$work/log"; }
  state "$top" >"$work/after"
  diff "$work/before" "$work/after" >"$work/diff" ||
    { fail "uninstall after $times install(s) into $destdir$prefix left its tree changed:"; cat "$work/diff"; }
}

# A prefix in use: bin/ and share/man/man1/ hold another program already.
mkdir -p "$trees/used/bin" "$trees/used/share/man/man1"
echo other >"$trees/used/bin/other"
echo page >"$trees/used/share/man/man1/other.1"
round "" "$trees/used" 1
round "" "$trees/used" 2
# A prefix that does not exist yet, and a staged install below DESTDIR.
round "" "$trees/new/opt" 1
mkdir "$trees/dest"
round "$trees/dest" /usr 1

# A file of the sysop's own in a directory that the install made is kept.
bash "$repo/packaging/install.sh" "$build" "" "$trees/own" >/dev/null 2>&1
echo mine >"$trees/own/share/doc/qelt/notes.txt"
bash "$repo/packaging/uninstall.sh" "$build" "" "$trees/own" >"$work/log" 2>&1 || fail "uninstall with a file of one's own"
[ "$(find "$trees/own" ! -type d)" = "$trees/own/share/doc/qelt/notes.txt" ] ||
  fail "uninstall around a file of one's own left: $(find "$trees/own" ! -type d)"
grep -q "share/doc/qelt is kept" "$work/log" || fail "uninstall does not say which directory it kept"
# Uninstalling what was never installed is refused.
bash "$repo/packaging/uninstall.sh" "$build" "" "$trees/never" >/dev/null 2>&1 && fail "uninstall of nothing succeeded"

[ "$failed" -eq 0 ] && echo "ok: make install and make uninstall"
exit "$failed"
