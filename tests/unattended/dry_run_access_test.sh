#!/usr/bin/env bash
# The dry run tells the status the run will end with, also where the run may
# not write: a read-only catalogue or listing, an area directory or a listing
# directory where no temporary file can be made. It runs as an unprivileged
# user who owns the board, for whom the permissions decide (as root it hands
# the runs to nobody). Each board: the dry run first, which changes nothing,
# then the real run; the two end alike, with the same error line.
source "$(dirname "$0")/lib.sh"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null ||
    { echo "skipped: setpriv cannot hand the run to nobody here"; exit 77; }
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 0755 "$work"
fi

# run_both <name> <chmod arguments...>: a fresh board, the modes set, the two
# runs compared; the real run's status in $status.
status=0
run_both() {
  local name=$1
  shift
  local b=$work/$name
  make_board "$b"
  if declare -F "prepare_$name" >/dev/null; then "prepare_$name" "$b"; fi
  [ "${#as_user[@]}" -eq 0 ] || chown -R nobody:nogroup "$b"
  (cd "$b" && chmod "$@")
  local before
  before=$(snapshot "$b")
  (cd "$b" && "${as_user[@]}" "$qelt" -n >"$work/$name.dry" 2>/dev/null </dev/null)
  local dry=$?
  [ "$(snapshot "$b")" = "$before" ] || fail "$name: the dry run changed the board"
  (cd "$b" && "${as_user[@]}" "$qelt" >/dev/null 2>"$work/$name.err" </dev/null)
  local real=$?
  [ "$dry" -eq "$real" ] || fail "$name: the dry run gave status $dry, the run $real"
  grep -qxF "The run would end with exit status $real." "$work/$name.dry" ||
    fail "$name: the report does not promise status $real: $(tail -1 "$work/$name.dry")"
  if [ "$real" -ne 0 ]; then
    grep -qxF -- "$(head -1 "$work/$name.err")" "$work/$name.dry" ||
      fail "$name: the report lacks the run's error: $(head -1 "$work/$name.err")"
  fi
  [ -z "$(temporaries "$b")" ] || fail "$name: temporary files left: $(temporaries "$b")"
  status=$real
}

# What stops each run: the error line the real run gives.
expect_error() {
  [ "$(head -1 "$work/$1.err")" = "$2" ] || fail "$1: the run said: $(cat "$work/$1.err")"
}

run_both catalogue 0444 docs/FILES.BBS
[ "$status" = 1 ] || fail "a read-only catalogue: no failure"
expect_error catalogue "qelt: docs/FILES.BBS: Path/File access error: the file is read-only"
run_both area 0555 docs
[ "$status" = 1 ] || fail "a read-only area directory: no failure"
expect_error area "qelt: docs/FILES.BBS: Path/File access error: the directory docs/ may not be written (the new text is made there, beside the file, before it takes its place)"
run_both listing 0444 all.ans
[ "$status" = 1 ] || fail "a read-only listing: no failure"
expect_error listing "qelt: all.ans: Path/File access error: the file is read-only"
run_both board 0555 .
[ "$status" = 1 ] || fail "a read-only board directory: no failure"
expect_error board "qelt: all.txt: Path/File access error: the directory . may not be written (the new text is made there, beside the file, before it takes its place)"
# A catalogue that /W leaves as it is needs no temporary file: its read-only
# directory stops neither run.
prepare_unchanged() {
  printf 'A.TXT first\r\nB.TXT second\r\n' >"$1/docs/FILES.BBS"
  touch -d '1990-07-29 12:00:00' "$1/docs/FILES.BBS"
}
run_both unchanged 0555 docs
[ "$status" = 0 ] || fail "an unchanged catalogue in a read-only directory: a failure"
# A catalogue that is a symbolic link is replaced beside the file it leads
# to: a read-only directory there stops both runs, one where the link stands
# stops neither.
prepare_link_target() {
  mkdir "$1/store"
  mv "$1/docs/FILES.BBS" "$1/store/FILES.BBS"
  ln -s ../store/FILES.BBS "$1/docs/FILES.BBS"
}
run_both link_target 0555 store
[ "$status" = 1 ] || fail "a link to a catalogue in a read-only directory: no failure"
prepare_link_place() { prepare_link_target "$@"; }
run_both link_place 0555 docs
[ "$status" = 0 ] || fail "a link in a read-only directory to a writable catalogue: a failure"
# Writable throughout: both end in order.
run_both writable 0644 docs/FILES.BBS
[ "$status" = 0 ] || fail "a writable board: a failure"
finish
