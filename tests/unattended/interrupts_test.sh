#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP end a run cleanly: a catalogue being rewritten
# stays old or is new and whole, an append too, the listings stay
# old, no temporary file is left, the exit status is 128 plus the signal's
# number. Temporary files that a killed run left are removed by the next run
# that works on their area.
source "$(dirname "$0")/lib.sh"

# Starts qelt in the directory, waits until `trigger` holds (a temporary file
# beside the catalogue appears, the run holds one open, or the catalogue
# changes size), sends the signal
# `delay` seconds later and prints the exit status and whether the signal
# came while the trigger still held.
interrupt() {  # dir signal trigger delay
  python3 - "$qelt" "$@" <<'PY'
import glob, os, signal, subprocess, sys, time
qelt, d, sig, trigger, delay = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5])
cat = os.path.join(d, "area", "FILES.BBS")
size = os.path.getsize(cat)
def fired():
    if trigger == "temporary":
        return bool(glob.glob(os.path.join(d, "area", ".FILES.BBS.qelt-??????")))
    if trigger == "writing":  # the run holds a temporary catalogue open
        try:
            fds = os.listdir("/proc/%d/fd" % p.pid)
        except OSError:
            return False
        for fd in fds:
            try:
                if ".FILES.BBS.qelt-" in os.readlink("/proc/%d/fd/%s" % (p.pid, fd)):
                    return True
            except OSError:
                pass
        return False
    return os.path.getsize(cat) != size
p = subprocess.Popen([qelt], cwd=d, stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
deadline = time.time() + 60
while not fired() and p.poll() is None and time.time() < deadline:
    pass
if delay:
    time.sleep(delay)
during = fired()
p.send_signal(getattr(signal, sig))
code = p.wait()
print(code if code >= 0 else 128 - code, "during" if during else "after")
PY
}

# SIGTERM in the middle of a "/S/W" rewrite of 200,000 entries, with the
# signal at the temporary file's appearance and a little later.
b=$work/big
mkdir -p "$b/area"
make_big_catalogue "$b/area/FILES.BBS" 200000
printf 'AVAIL, all.txt\r\nAREA, Big, area/, /S/W\r\n' >"$b/QELT.CFG"
printf 'old listing\r\n' >"$b/all.txt"
cp "$b/area/FILES.BBS" "$work/old.bbs"
mkdir -p "$work/clean/area" && cp "$b/QELT.CFG" "$work/clean/" && cp "$work/old.bbs" "$work/clean/area/FILES.BBS"
(cd "$work/clean" && "$qelt" >/dev/null 2>&1) || fail "the clean run failed"
cp "$work/clean/area/FILES.BBS" "$work/new.bbs"
cmp -s "$work/old.bbs" "$work/new.bbs" && fail "the clean run did not change the catalogue"
caught=0
for delay in 0 0 0 0.005 0.01 0.02 0.05 0.1; do
  read -r status when < <(interrupt "$b" SIGTERM temporary "$delay")
  echo "delay $delay: status $status, signal $when the rewrite"
  if [ "$status" -eq 143 ]; then
    [ "$when" = during ] && caught=$((caught + 1))
    cmp -s "$b/all.txt" <(printf 'old listing\r\n') || fail "delay $delay: the listing changed"
  elif [ "$status" -ne 0 ]; then
    fail "delay $delay: exit status $status"
  fi
  if ! cmp -s "$b/area/FILES.BBS" "$work/old.bbs" && ! cmp -s "$b/area/FILES.BBS" "$work/new.bbs"; then
    fail "delay $delay (status $status): the catalogue is neither old nor new"
  fi
  [ -z "$(temporaries "$b")" ] || fail "delay $delay: temporary files left: $(temporaries "$b")"
  cp "$work/old.bbs" "$b/area/FILES.BBS"
  printf 'old listing\r\n' >"$b/all.txt"
done
[ "$caught" -gt 0 ] || fail "no signal arrived during the rewrite"

# Each of the three signals, and its exit status, during a "/U" append of
# 30,000 new names: the catalogue holds its old text or all the new lines,
# never a cut one.
a=$work/append
mkdir -p "$a/area"
python3 - "$a/area" <<'PY'
import os, sys
for i in range(30000):
    open(os.path.join(sys.argv[1], "n%07d.zip" % i), "w").close()
PY
printf 'OLD.ZIP the one file it names\r\nNo line end at the end' >"$a/area/FILES.BBS"
cp "$a/area/FILES.BBS" "$work/before.bbs"
printf 'NOFILE, FILES.BBS\r\nAREA, New files, area/, /U\r\n' >"$a/QELT.CFG"
(cd "$a" && "$qelt" >/dev/null 2>&1) || fail "the clean append failed"
cp "$a/area/FILES.BBS" "$work/after.bbs"
cp "$work/before.bbs" "$a/area/FILES.BBS"
undone=0
for case in "SIGINT 130" "SIGTERM 143" "SIGHUP 129" "SIGINT 130" "SIGTERM 143" "SIGHUP 129"; do
  read -r sig want <<<"$case"
  read -r status when < <(interrupt "$a" "$sig" writing 0)
  echo "$sig: status $status"
  [ "$status" -eq "$want" ] || [ "$status" -eq 0 ] || fail "$sig during /U: exit status $status, not $want"
  if cmp -s "$a/area/FILES.BBS" "$work/before.bbs"; then
    [ "$status" -eq "$want" ] && undone=$((undone + 1))
  elif ! cmp -s "$a/area/FILES.BBS" "$work/after.bbs"; then
    fail "$sig during /U: the catalogue is neither old nor wholly appended"
  fi
  cp "$work/before.bbs" "$a/area/FILES.BBS"
done
[ "$undone" -gt 0 ] || fail "no signal arrived during the append"

# Leftovers of a killed run: removed by the next run that works on the
# area or the listing, not by one that only reads the area, and nothing else
# of the directory goes.
s=$work/stale
make_board "$s"
mkdir -p "$s/read"
printf 'AREA, Read only, read/, /M\r\n' >>"$s/QELT.CFG"
printf 'X.TXT x\r\n' >"$s/read/FILES.BBS"
for f in gen/.FILES.BBS.qelt-AbC123 docs/.FILES.BBS.qelt-zz9ZZ9 .all.txt.qelt-000000 \
         .all.ans.qelt-q1w2e3 read/.FILES.BBS.qelt-KeepMe gen/.one.zip.qelt-NotOur gen/.qelt-keep; do
  echo leftover >"$s/$f"
done
(cd "$s" && "$qelt" >/dev/null 2>&1) || fail "stale: the run failed"
left=$(cd "$s" && temporaries . | tr '\n' ' ')
[ "$left" = "./gen/.one.zip.qelt-NotOur ./read/.FILES.BBS.qelt-KeepMe " ] || fail "stale: left: $left"
[ -f "$s/gen/.qelt-keep" ] || fail "stale: an unrelated dot-file went"
finish
