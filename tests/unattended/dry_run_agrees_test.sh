#!/usr/bin/env bash
# A dry run's report and the real run's log tell the same facts, in the same
# order: the start, each area, what "/U" adds and where each description
# comes from, the scan's figures, each entry the write-back drops, what it
# makes of the catalogue, a fatal error, the end. Three boards: one with
# "/U", "/K" and "/W" at work (and a tail behind a Ctrl-Z), one with DIZ,
# one whose run ends in a fatal error.
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")/../.." && pwd)

# The facts of a report: each area's lines tagged with its number, in the
# words of the log's facts. A line that no fact of the log matches is kept as
# it stands, so that it shows in the comparison; the report's notes that the
# log has no line for (the listings it would write, headings it keeps) are
# left out.
report_facts() {
  awk '
    /^Dry run of .*: nothing is written\.$/ { sub(/^Dry run of /, ""); sub(/: nothing is written\.$/, ""); print "start " $0; next }
    /^The (ASCII|ANSI|web) listing .* would be written\.$/ { next }
    /^Area [0-9]+: / { n = $2; sub(/:$/, "", n); sub(/^.* \(path /, "path "); sub(/\)$/, ""); print "area " n ": " $0; next }
    /^  \/U would add / { sub(/^  \/U would add /, ""); print "area " n ": add " $0; next }
    /^  description of / { sub(/^  /, ""); print "area " n ": " $0; next }
    /^  [0-9]+ entries: / { sub(/^  /, ""); print "area " n ": " $0; next }
    /^  \/[KW] would drop / { sub(/^  \/[KW] would drop /, ""); sub(/: it looks like a heading, but reads as a file line and names no file$/, ": its file is missing"); print "area " n ": drop " $0; next }
    /^  \/W would change the catalogue: / { sub(/^  \/W would change the catalogue: /, ""); sub(/ after \(([-+][0-9]+|reordered)\)$/, ""); print "area " n ": changed " $0; next }
    /^  \/W would leave the catalogue as it is / { sub(/^  \/W would leave the catalogue as it is /, ""); print "area " n ": unchanged " $0; next }
    /^  \/W would keep the / { sub(/^  \/W would keep the /, ""); print "area " n ": kept " $0; next }
    /^  ".*" looks like a heading/ { next }
    /^qelt: / { sub(/^qelt: /, ""); print "fatal " $0; next }
    /^The run would end with exit status [0-9]+\.$/ { sub(/^The run would end with exit status /, ""); sub(/\.$/, ""); print "end " $0; next }
    /^$/ { next }
    /^[^ ]+:[0-9]+: / { print "note " $0; next }
    { print "unmatched report line: " $0 }
  ' "$1"
}

# The facts of a log, in the same words.
log_facts() {
  sed -E 's/^[0-9-]{10} [0-9:]{8} \[[0-9]+\] //' "$1" | awk '
    /^start: configuration / { sub(/^start: configuration /, ""); print "start " $0; next }
    /^area [0-9]+: ".*", path ".*", switches ".*"$/ { t = $1 " " $2; sub(/^area [0-9]+: ".*", path /, "path "); print t " " $0; next }
    /^area [0-9]+: / {
      t = $1 " " $2; rest = $0; sub(/^area [0-9]+: /, "", rest)
      if (sub(/^\/U added /, "", rest)) print t " add " rest
      else if (rest ~ /^description of / || rest ~ /^[0-9]+ entries: /) print t " " rest
      else if (sub(/^\/W dropped /, "", rest)) print t " drop " rest
      else if (sub(/^\/W changed the catalogue: /, "", rest)) { sub(/ now$/, "", rest); print t " changed " rest }
      else if (sub(/^\/W left the catalogue as it was /, "", rest)) print t " unchanged " rest
      else if (sub(/^\/W kept the /, "", rest)) print t " kept " rest
      else print "unmatched log line: " $0
      next
    }
    /^fatal error: / { sub(/^fatal error: /, ""); print "fatal " $0; next }
    /^end: .* s, exit status [0-9]+$/ { sub(/^.*exit status /, ""); print "end " $0; next }
    /^[^ ]+:[0-9]+: / { print "note " $0; next }
    { print "unmatched log line: " $0 }
  '
}

# agree <name> <board>: the dry run, then the real run with its log.
agree() {
  local name=$1 b=$2
  (cd "$b" && "$qelt" -n QELT.CFG >"$work/$name.report" 2>/dev/null </dev/null)
  local dry_status=$?
  (cd "$b" && "$qelt" QELT.CFG >/dev/null 2>&1 </dev/null)
  local status=$?
  [ "$dry_status" -eq "$status" ] || fail "$name: the dry run's status $dry_status, the run's $status"
  report_facts "$work/$name.report" >"$work/$name.said"
  log_facts "$b/qelt.log" >"$work/$name.did"
  [ "$(grep -c '^area [0-9]*: [0-9]* entries' "$work/$name.did")" -gt 0 ] ||
    fail "$name: the log tells no area's scan"
  diff -u "$work/$name.said" "$work/$name.did" >"$work/$name.diff" ||
    fail "$name: the report and the log differ:
$(cat "$work/$name.diff")"
}

# /U, /K and /W, a heading-like line, an excluded file, a sort, and text
# behind a Ctrl-Z that the write-back keeps.
b=$work/switches
make_board "$b"
printf 'B.TXT second\r\nA.TXT first\r\n\032older entries\r\nC.TXT third\r\n' >"$b/docs/FILES.BBS"
printf 'LOG, qelt.log\r\n' >>"$b/QELT.CFG"
agree switches "$b"

# DIZ: new archives with and without a description, added and written back.
b=$work/diz
mkdir -p "$b"
cp -r "$here/tests/e2e/area-diz/input/." "$b/"
(cd "$b" && bash "$here/tests/e2e/area-diz/setup.sh") || fail "diz: the archives could not be made"
printf 'AVAIL, avail.txt\r\nEXTDESC, +\r\nUPDATE, "- new -"\r\nDIZ\r\nNOFILE, FILES.BBS\r\nLOG, qelt.log\r\nAREA, Uploads, up/, /U/W\r\n' >"$b/QELT.CFG"
agree diz "$b"
grep -q '^area 1: description of ' "$work/diz.did" || fail "diz: the log tells no description's source"

# A fatal error in the second area: both tell the first area, the error and
# the status.
b=$work/fatal
make_board "$b"
printf 'LOG, qelt.log\r\nAREA, Gone, nowhere/, /W\r\n' >>"$b/QELT.CFG"
agree fatal "$b"
grep -qx 'end 1' "$work/fatal.did" || fail "fatal: the run did not end with status 1"
finish
