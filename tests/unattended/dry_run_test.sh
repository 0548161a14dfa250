#!/usr/bin/env bash
# --dry-run (and -n) reads everything and writes nothing: no byte and no file
# time of the board changes, no lock, log or temporary file appears. What it
# says it would do is what the real run then does, and its exit status is the
# run's.
source "$(dirname "$0")/lib.sh"

b=$work/board
make_board "$b"
printf 'LOG, qelt.log\r\n' >>"$b/QELT.CFG"
# The warnings of a configuration: an AREA without its switches field, which
# takes the next line's keyword, and a path without a separator at its end.
printf 'AVAIL, w.txt\r\nAREA, Without its switches, docs\r\nNODATE\r\nAREA, Fine, docs/, /M\r\n' >"$b/WARN.CFG"
find "$b" -exec touch -h -d '1990-07-29 12:00:00' {} +
before=$(snapshot "$b")
for flag in --dry-run -n; do
  (cd "$b" && "$qelt" "$flag" QELT.CFG >"$work/dry$flag" 2>"$work/err$flag" </dev/null)
  status=$?
  [ "$status" -eq 0 ] || fail "$flag: exit status $status"
  [ "$(snapshot "$b")" = "$before" ] || fail "$flag: the board changed"
done
cmp -s "$work/dry--dry-run" "$work/dry-n" || fail "-n and --dry-run differ"
dry=$work/dry-n

expect() {  # a line the report must hold
  grep -qxF -- "$1" "$dry" || fail "the report lacks: $1"
}
expect 'Dry run of QELT.CFG: nothing is written.'
expect '  /K would drop "-----------------" (1 line): it looks like a heading, but reads as a file line and names no file'
expect '  /W would change the catalogue: 5 lines before, 2 lines after (-3)'
expect 'The ASCII listing all.txt would be written.'
expect 'The run would end with exit status 0.'

(cd "$b" && "$qelt" -n WARN.CFG >"$work/warn" 2>/dev/null </dev/null)
[ $? -eq 1 ] || fail "warnings: the run would fail at docsFILES.BBS"
[ "$(snapshot "$b")" = "$before" ] || fail "warnings: the board changed"
head -3 "$work/warn" | cmp -s - <(printf '%s\n' 'Dry run of WARN.CFG: nothing is written.' \
  'WARN.CFG:2: AREA takes its switches from WARN.CFG:3: "NODATE" (warning)' \
  'WARN.CFG:2: the path "docs" of AREA "Without its switches" does not end in \ or /: file names are joined to it directly (warning)') ||
  fail "warnings: $(cat "$work/warn")"

# The real run does what the report said: the same names added and entries
# dropped, as its log tells.
(cd "$b" && "$qelt" QELT.CFG >/dev/null 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "the real run: exit status $status"
said=$(sed -n 's/^  \/U would add /added /p; s/^  \/[KW] would drop \("[^"]*" ([0-9]* lines\?)\).*/dropped \1/p' "$dry" | sort)
did=$(sed -n 's/^.* area 1: \/U added /added /p; s/^.* area 1: \/W dropped \("[^"]*" ([0-9]* lines\?)\).*/dropped \1/p' "$b/qelt.log" | sort)
[ -n "$said" ] || fail "the report names no change"
[ "$said" = "$did" ] || fail "the report said: $said; the run did: $did"
[ "$(wc -l <"$b/gen/FILES.BBS")" -eq 2 ] || fail "the catalogue has not the 2 lines the report said"

# A run that would fail: the report ends with the fatal error and its status.
printf 'AREA, Gone, nowhere/, /W\r\n' >>"$b/QELT.CFG"
(cd "$b" && "$qelt" -n >"$work/fatal" 2>/dev/null </dev/null)
status=$?
[ "$status" -eq 1 ] || fail "a failing dry run: exit status $status"
# The error, then the AREA line that set the path, then the status.
tail -3 "$work/fatal" | sed 's/ taken from the working directory .*/ taken from .../' |
  cmp -s - <(printf 'qelt: nowhere/FILES.BBS: Path not found\nQELT.CFG:11: AREA "Gone" sets the path "nowhere/", taken from ...\nThe run would end with exit status 1.\n') ||
  fail "a failing dry run: $(tail -3 "$work/fatal")"

# AVAIL and AVAILANSI naming one file: the run's open of the second fails.
printf 'AVAIL, same.txt\r\nAVAILANSI, SAME.TXT\r\n' >"$b/SAME.CFG"
(cd "$b" && "$qelt" -n SAME.CFG >"$work/same" 2>/dev/null </dev/null)
[ $? -eq 1 ] || fail "one listing file: the status is not 1"
tail -1 "$work/same" | grep -qx 'The run would end with exit status 1.' || fail "one listing file: $(cat "$work/same")"
grep -qx 'qelt: SAME.TXT: File already open: the ANSI listing would overwrite the ASCII listing same.txt' "$work/same" || fail "one listing file: $(cat "$work/same")"

# A listing that is a catalogue: the run stops before it writes anything.
printf 'AVAIL, gen\\files.bbs\r\nAREA, General, gen\\, /M\r\n' >"$b/CAT.CFG"
(cd "$b" && "$qelt" -n CAT.CFG >"$work/cat" 2>/dev/null </dev/null)
[ $? -eq 1 ] || fail "a listing that is a catalogue: the status is not 1"
grep -qx 'qelt: gen\\files.bbs: File already open: the ASCII listing would overwrite the catalogue gen\\FILES.BBS of area 1 "General"' "$work/cat" || fail "a listing that is a catalogue: $(cat "$work/cat")"

# Unknown keywords: the report shows them, the status is 2.
printf 'FROB\r\n' >>"$b/QELT.CFG"
(cd "$b" && "$qelt" -n >"$work/unknown" 2>/dev/null </dev/null)
[ $? -eq 2 ] || fail "unknown keyword: the status is not 2"
grep -q '^QELT.CFG:12: unknown keyword "FROB"$' "$work/unknown" || fail "unknown keyword: $(cat "$work/unknown")"
finish
