#!/usr/bin/env bash
# Promises of the write path that no output shows, checked on the calls
# themselves (the fault shim's trace of fsync, rename and flock):
# - a catalogue is replaced only by a temporary file that was synced first,
#   so that a power cut after the rename cannot leave an empty catalogue;
# - the areas take effect in the order the configuration names them, though
#   each catalogue's sync goes on behind the next area's pass, and an
#   interrupt waits for that sync;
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

# Every rename over a catalogue or listing comes after a sync of the very
# file renamed, with no later write of it in between (a sync is the last
# thing done to it). The trace's sync line is written when the sync has
# ended, so this holds also of a sync made behind the run.
synced_before_renamed() {  # <trace>
  while read -r _ from to; do
    last_sync=$(grep -n -x -F -e "fsync $from" -e "fdatasync $from" "$1" | tail -1 | cut -d: -f1)
    at=$(grep -n -x -F "rename $from $to" "$1" | head -1 | cut -d: -f1)
    [ -n "$last_sync" ] && [ "$last_sync" -lt "$at" ] || fail "$to: replaced by $from unsynced"
  done < <(grep '^rename ' "$1")
}

b=$work/board
make_board "$b"
traced "$b" "$work/trace" QELT.CFG || fail "the run failed"
renames=$(grep -c '^rename ' "$work/trace")
[ "$renames" -ge 3 ] || fail "expected the catalogues and listings replaced, saw $renames renames"
synced_before_renamed "$work/trace"

# The areas take effect in the order the configuration names them (here not
# that of their names), while each one's sync goes on behind the next area's
# pass; the listing comes last.
o=$work/order
for d in d b c a; do
  mkdir -p "$o/$d"
  printf 'Y.ZIP y\r\nX.ZIP x\r\n' >"$o/$d/FILES.BBS"
done
printf 'AVAIL, all.txt\r\nAREA, D, d/, /S/W\r\nAREA, B, b/, /S/W\r\nAREA, C, c/, /S/W\r\nAREA, A, a/, /S/W\r\n' >"$o/QELT.CFG"
traced "$o" "$work/trace-order" QELT.CFG || fail "order: the run failed"
synced_before_renamed "$work/trace-order"
order=$(sed -n -e "s|^rename $o/.* $o/\([a-d]\)/FILES.BBS\$|\1|p" -e "s|^rename $o/.* $o/all.txt\$|all.txt|p" \
  "$work/trace-order" | paste -sd' ')
[ "$order" = "d b c a all.txt" ] || fail "order: the files took their names in the order $order"
for d in a b c d; do
  cmp -s "$o/$d/FILES.BBS" <(printf 'X.ZIP x\r\nY.ZIP y\r\n') || fail "order: $d/FILES.BBS was not sorted"
done

# An interrupt while the last area's catalogue is rewritten, the first
# area's catalogue still syncing behind the run: the run waits for that sync
# and lets the first catalogue take its name, as it had at its close; the
# last stays as it was, the listing too, and nothing is left behind.
i=$work/interrupted
mkdir -p "$i/first" "$i/area"
make_big_catalogue "$i/area/FILES.BBS" 200000
cp "$i/area/FILES.BBS" "$work/big.bbs"
printf 'AVAIL, all.txt\r\nAREA, First, first/, /S/W\r\nAREA, Big, area/, /S/W\r\n' >"$i/QELT.CFG"
stopped=0
for attempt in 1 2 3 4 5; do
  printf 'Y.ZIP y\r\nX.ZIP x\r\n' >"$i/first/FILES.BBS"
  cp "$work/big.bbs" "$i/area/FILES.BBS"
  printf 'old listing\r\n' >"$i/all.txt"
  status=$(python3 - "$qelt" "$i" <<'PY'
import glob, os, signal, subprocess, sys, time
qelt, d = sys.argv[1], sys.argv[2]
p = subprocess.Popen([qelt], cwd=d, stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
deadline = time.time() + 60
while not glob.glob(os.path.join(d, "area", ".FILES.BBS.qelt-??????")) and p.poll() is None \
        and time.time() < deadline:
    pass
p.send_signal(signal.SIGTERM)
code = p.wait()
print(code if code >= 0 else 128 - code)
PY
)
  cmp -s "$i/first/FILES.BBS" <(printf 'X.ZIP x\r\nY.ZIP y\r\n') ||
    fail "interrupted (status $status): the first area's catalogue did not take its name"
  [ -z "$(temporaries "$i")" ] || fail "interrupted: temporary files left: $(temporaries "$i")"
  if [ "$status" -eq 143 ]; then
    if ! cmp -s "$i/area/FILES.BBS" "$work/big.bbs"; then
      # The signal came only after the last catalogue had taken its name (a
      # busy machine): that catalogue must then be the new one whole; the
      # case is tried again.
      [ "$(wc -l <"$i/area/FILES.BBS")" -eq "$(wc -l <"$work/big.bbs")" ] ||
        fail "interrupted: the last catalogue is neither the old nor the new one"
      continue
    fi
    cmp -s "$i/all.txt" <(printf 'old listing\r\n') || fail "interrupted: the listing changed"
    stopped=1
    break
  fi
  [ "$status" -eq 0 ] || fail "interrupted: exit status $status"
done
[ "$stopped" -eq 1 ] || fail "interrupted: no signal came before the run ended"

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
