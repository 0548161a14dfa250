#!/usr/bin/env bash
# One run at a time per catalogue and per listing: two runs started together
# end as if one had run after the other; a run waits while another holds a
# file it writes, and gives up after LOCKWAIT seconds having changed nothing;
# an area that is only read never waits.
source "$(dirname "$0")/lib.sh"

# Two configurations of one board that differ in their UPDATE text, so that
# the order of the two runs shows in the catalogue.
setup() {
  rm -rf "$1"
  make_board "$1"
  sed 's/^UPDATE, .*/UPDATE, added by the second/' "$1/QELT.CFG" >"$1/SECOND.CFG"
  for i in 1 2 3 4 5 6 7 8; do echo "$i" >"$1/gen/more$i.zip"; done
}
result() {  # the catalogues and listings of a board
  cat "$1/gen/FILES.BBS" "$1/docs/FILES.BBS" "$1/all.txt" "$1/all.ans"
}

setup "$work/ab" && (cd "$work/ab" && "$qelt" QELT.CFG && "$qelt" SECOND.CFG) >/dev/null 2>&1
setup "$work/ba" && (cd "$work/ba" && "$qelt" SECOND.CFG && "$qelt" QELT.CFG) >/dev/null 2>&1
result "$work/ab" >"$work/ab.out"
result "$work/ba" >"$work/ba.out"
cmp -s "$work/ab.out" "$work/ba.out" && fail "the order of the runs does not show"

b=$work/together
for trial in $(seq 1 40); do
  setup "$b"
  (
    cd "$b" || exit
    "$qelt" QELT.CFG >/dev/null 2>"$b/err1" &
    "$qelt" SECOND.CFG >/dev/null 2>"$b/err2" &
    wait
  )
  result "$b" >"$b.out"
  if ! cmp -s "$b.out" "$work/ab.out" && ! cmp -s "$b.out" "$work/ba.out"; then
    fail "trial $trial: the catalogues and listings are not those of one run after the other"
    diff <(cat -A "$work/ab.out") <(cat -A "$b.out") | head -20
    break
  fi
  [ -z "$(temporaries "$b")" ] || fail "trial $trial: temporary files left"
done

# Another run holds a catalogue: with LOCKWAIT 1 the run gives up with a
# fatal error after about a second, and has changed nothing at all.
w=$work/wait
setup "$w"
printf 'LOCKWAIT, 1\r\n' >>"$w/QELT.CFG"
# A run's lock is the directory of the file it writes.
find "$w" -exec touch -h -d '1990-07-29 12:00:00' {} +
before=$(snapshot "$w")
flock "$w/docs" sleep 4 &
holder=$!
sleep 0.3
start=$(date +%s%N)
(cd "$w" && "$qelt" >"$work/out" 2>"$work/err" </dev/null)
status=$?
took_ms=$((($(date +%s%N) - start) / 1000000))
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
[ "$status" -eq 1 ] || fail "lock wait: exit status $status, not 1"
grep -qx "qelt: docs/FILES.BBS: Permission denied: gave up after 1 s: another qelt run (pid $holder) holds it" "$work/err" ||
  fail "lock wait: standard error: $(cat "$work/err")"
[ "$(snapshot "$w")" = "$before" ] || fail "lock wait: the board changed"
[ "$took_ms" -lt 3000 ] || fail "lock wait: took $took_ms ms"

# Held for a moment only: the run waits, says so, then does its work.
setup "$w"
flock "$w" sleep 1 &
holder=$!
sleep 0.3
(cd "$w" && "$qelt" >/dev/null 2>err </dev/null) || fail "a short wait: the run failed"
wait "$holder"
grep -qx 'qelt: all.txt: waiting while another run works on it' "$w/err" ||
  fail "a short wait: standard error: $(cat "$w/err")"
setup "$work/once" && (cd "$work/once" && "$qelt" >/dev/null 2>&1)
cmp -s <(result "$w") <(result "$work/once") || fail "a short wait: the run's work differs"

# More catalogues than the process may hold open beside its channels: each
# area locks its own for its pass, and waits for it there.
m=$work/many
mkdir -p "$m"
printf 'AVAIL, all.txt\r\nNOFILE, FILES.BBS\r\nLOCKWAIT, 1\r\n' >"$m/QELT.CFG"
for i in $(seq 1 40); do
  mkdir -p "$m/a$i"
  printf 'B.TXT b\r\nA.TXT a\r\n' >"$m/a$i/FILES.BBS"
  printf 'AREA, Area %s, a%s/, /S/W\r\n' "$i" "$i" >>"$m/QELT.CFG"
done
(ulimit -n 320 && cd "$m" && "$qelt" >/dev/null 2>"$work/many.err" </dev/null) ||
  fail "many areas: the run failed: $(cat "$work/many.err")"
[ "$(head -1 "$m/a40/FILES.BBS")" = $'A.TXT a\r' ] || fail "many areas: area 40 was not written"
for i in $(seq 1 40); do printf 'B.TXT b\r\nA.TXT a\r\n' >"$m/a$i/FILES.BBS"; done
flock "$m/a20" sleep 4 &
holder=$!
sleep 0.3
(ulimit -n 320 && cd "$m" && "$qelt" >/dev/null 2>"$work/many.err" </dev/null)
status=$?
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
[ "$status" -eq 1 ] || fail "many areas, one held: exit status $status"
grep -qx "qelt: a20/FILES.BBS: Permission denied: gave up after 1 s: another qelt run (pid $holder) holds it" "$work/many.err" ||
  fail "many areas, one held: $(cat "$work/many.err")"
[ "$(head -1 "$m/a20/FILES.BBS")" = $'B.TXT b\r' ] || fail "many areas, one held: area 20 changed"
# The areas before it did their work: their locks came one at a time.
[ "$(head -1 "$m/a19/FILES.BBS")" = $'A.TXT a\r' ] || fail "many areas, one held: area 19 waited too"

# An area whose catalogue is only read does not wait for a run that holds it.
r=$work/read
setup "$r"
sed -i 's|/S/W$|/M|' "$r/QELT.CFG"
flock "$r/docs" sleep 5 &
holder=$!
sleep 0.3
(cd "$r" && timeout 3 "$qelt" >/dev/null 2>err </dev/null)
status=$?
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
[ "$status" -eq 0 ] || fail "read-only area: exit status $status"
[ -s "$r/err" ] && fail "read-only area: standard error: $(cat "$r/err")"
finish
