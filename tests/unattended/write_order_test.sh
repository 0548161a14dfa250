#!/usr/bin/env bash
# Two promises of the write path that no output shows, checked on the calls
# themselves (the fault shim's trace of fsync, rename and flock):
# - a catalogue is replaced only by a temporary file that was synced first,
#   so that a power cut after the rename cannot leave an empty catalogue;
# - the run's locks are always taken in one order, whatever order the
#   configuration names the files in, so that two runs never wait on each
#   other crosswise.
source "$(dirname "$0")/lib.sh"
[ -f "${QELT_FAULT_SHIM:-}" ] || { echo "skipped: no fault shim (QELT_FAULT_SHIM)"; exit 77; }

traced() {  # traced <board> <trace file> <config>: qelt run with the trace on
  (cd "$1" && env "LD_PRELOAD=$QELT_FAULT_SHIM" "QELT_TRACE=$2" \
    "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$qelt" "$3" >/dev/null 2>&1 </dev/null)
}

b=$work/board
make_board "$b"
traced "$b" "$work/trace" QELT.CFG || fail "the run failed"
# Every rename over a catalogue or listing comes after a sync of the very
# file renamed, with no later write of it in between (a sync is the last
# thing done to it).
renames=$(grep -c '^rename ' "$work/trace")
[ "$renames" -ge 3 ] || fail "expected the catalogues and listings replaced, saw $renames renames"
while read -r _ from to; do
  last_sync=$(grep -n -x -F -e "fsync $from" -e "fdatasync $from" "$work/trace" | tail -1 | cut -d: -f1)
  at=$(grep -n -x -F "rename $from $to" "$work/trace" | head -1 | cut -d: -f1)
  [ -n "$last_sync" ] && [ "$last_sync" -lt "$at" ] || fail "$to: replaced by $from unsynced"
done < <(grep '^rename ' "$work/trace")

# The same two areas named in opposite orders by two configurations of one
# board: the locks are taken in the same order both times.
c=$work/two
mkdir -p "$c/a" "$c/b"
printf 'X.ZIP x\r\n' >"$c/a/FILES.BBS"
printf 'Y.ZIP y\r\n' >"$c/b/FILES.BBS"
printf 'AVAIL, all.txt\r\nAREA, B, b/, /S/W\r\nAREA, A, a/, /S/W\r\n' >"$c/BA.CFG"
printf 'AVAIL, all.txt\r\nAREA, A, a/, /S/W\r\nAREA, B, b/, /S/W\r\n' >"$c/AB.CFG"
for order in BA AB; do
  traced "$c" "$work/trace-$order" $order.CFG || fail "$order: the run failed"
  sed -n "s|^flock $c/||p" "$work/trace-$order" >"$work/locks-$order"
done
# A lock is the directory's that holds the catalogue.
[ "$(grep -cx -e a -e b "$work/locks-AB")" -eq 2 ] || fail "expected a lock per catalogue: $(cat "$work/locks-AB")"
cmp -s "$work/locks-AB" "$work/locks-BA" ||
  fail "the locks were taken in two orders: $(paste -sd' ' "$work/locks-BA") against $(paste -sd' ' "$work/locks-AB")"
finish
