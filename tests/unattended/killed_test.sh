#!/usr/bin/env bash
# A run killed outright (SIGKILL, the OOM killer, a power cut) at any change
# it makes to a file leaves every catalogue old or new and whole, the text
# behind a stray Ctrl-Z included; the next run then finishes the work and
# leaves no trace of the killed one. A run that only reads an area while
# another appends to it sees the old catalogue whole.
#
# The fault shim ($QELT_FAULT_SHIM, tests/fault) counts the run's changes of
# files (writes, syncs, renames, removals) and kills it at the n-th.
source "$(dirname "$0")/lib.sh"

shim=$(realpath -q "${QELT_FAULT_SHIM:-}")
if [ ! -f "$shim" ]; then
  echo "no fault shim (QELT_FAULT_SHIM): skipped"
  exit 77
fi

# An area whose catalogue is larger than the host's 64 KiB disk buffers, in
# falling order (so that "/S/W" changes it), has no line end at its end and
# entries behind a stray Ctrl-Z, and whose directory holds 2,000 files it
# does not name yet.
make_area() {  # dir switches
  rm -rf "$1"
  mkdir -p "$1/area"
  python3 - "$1/area" <<'PY'
import os, sys
d = sys.argv[1]
with open(os.path.join(d, "FILES.BBS"), "wb") as f:
    for i in range(2999, -1, -1):
        f.write(b"K%06d.ZIP a file the catalogue names, number %d\r\n" % (i, i))
        open(os.path.join(d, "k%06d.zip" % i), "w").close()
    f.write(b"LAST.ZIP no line end\x1aBEHIND.ZIP joined by a copy command\r\n")
for i in range(2000):
    open(os.path.join(d, "n%06d.zip" % i), "w").close()
PY
  printf 'NOFILE, FILES.BBS\r\nUPDATE, new\r\nAREA, Area, area/, %s\r\n' "$2" >"$1/QELT.CFG"
  find "$1" -exec touch -h -d '1990-07-29 12:00:00' {} +
}

for switches in /U /U/S/W; do
  make_area "$work/clean" "$switches"
  cp "$work/clean/area/FILES.BBS" "$work/old.bbs"
  (cd "$work/clean" && "$qelt" >/dev/null 2>&1) || fail "$switches: the clean run failed"
  cp "$work/clean/area/FILES.BBS" "$work/new.bbs"
  cmp -s "$work/old.bbs" "$work/new.bbs" && fail "$switches: the clean run changed nothing"
  grep -q 'BEHIND.ZIP' "$work/new.bbs" || fail "$switches: the text behind the Ctrl-Z is gone"
  names_before=$(cd "$work/clean" && ls -A area | wc -l)

  killed=0
  for n in $(seq 1 200); do
    b=$work/kill
    make_area "$b" "$switches"
    (cd "$b" && env "LD_PRELOAD=$shim" "QELT_FAULT=kill $n" \
      "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
      "$qelt" >/dev/null 2>&1 </dev/null)
    status=$?
    if [ "$status" -eq 0 ]; then
      break  # the run made fewer changes than n
    fi
    [ "$status" -eq 137 ] || { fail "$switches, kill at change $n: status $status"; continue; }
    killed=$((killed + 1))
    if ! cmp -s "$b/area/FILES.BBS" "$work/old.bbs" && ! cmp -s "$b/area/FILES.BBS" "$work/new.bbs"; then
      fail "$switches, kill at change $n: the catalogue is neither old nor new"
      continue
    fi
    # The next run finishes the work and leaves nothing of the killed one.
    (cd "$b" && "$qelt" >/dev/null 2>&1 </dev/null) || fail "$switches, kill at change $n: the next run failed"
    cmp -s "$b/area/FILES.BBS" "$work/new.bbs" ||
      fail "$switches, kill at change $n: the next run did not give the new catalogue"
    [ "$(cd "$b" && ls -A area | wc -l)" -eq "$names_before" ] ||
      fail "$switches, kill at change $n: left behind: $(cd "$b" && ls -A area | grep -v '^[kn]0' | tr '\n' ' ')"
  done
  echo "$switches: killed at $killed changes"
  [ "$killed" -ge 3 ] || fail "$switches: only $killed kill points"
done

# A run that only reads the area while another run is appending to it (held
# stopped by the shim at its second change, its new catalogue half written)
# lists the old catalogue whole.
r=$work/reader
make_area "$r" /U
printf 'AVAIL, all.txt\r\nNOFILE, FILES.BBS\r\nAREA, Area, area/, \r\n' >"$r/READ.CFG"
python3 - "$qelt" "$r" "$shim" <<'PY' || fail "reader: $(cat "$r/reader.err" 2>/dev/null)"
import os, signal, subprocess, sys, time
qelt, d, shim = sys.argv[1], sys.argv[2], sys.argv[3]
# The sanitizers' runtime would rather come first; the shim asks nothing of it.
asan = os.environ.get("ASAN_OPTIONS", "")
env = dict(os.environ, LD_PRELOAD=shim, QELT_FAULT="stop 2",
           ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0")
writer = subprocess.Popen([qelt], cwd=d, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def stopped():
    with open("/proc/%d/stat" % writer.pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"
def writing():
    for fd in os.listdir("/proc/%d/fd" % writer.pid):
        try:
            if ".FILES.BBS.qelt-" in os.readlink("/proc/%d/fd/%s" % (writer.pid, fd)):
                return True
        except OSError:
            pass
    return False
deadline = time.time() + 60
while writer.poll() is None and not stopped() and time.time() < deadline:
    time.sleep(0.01)
ok = writer.poll() is None and stopped() and writing()
err = open(os.path.join(d, "reader.err"), "w")
try:
    if ok:
        reader = subprocess.run([qelt, "READ.CFG"], cwd=d, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        ok = reader.returncode == 0
        listing = open(os.path.join(d, "all.txt"), "rb").read()
        lines = [l for l in listing.split(b"\r\n") if l[:1] in (b"K", b"N", b"L", b"B")]
        # Every named file, none of the new ones, nothing from behind the Ctrl-Z.
        if len(lines) != 3000 or b"N000000.ZIP" in listing or b"BEHIND.ZIP" in listing:
            err.write("the reader saw %d entries\n" % len(lines))
            ok = False
    else:
        err.write("the writer was never held halfway through its append\n")
finally:
    writer.send_signal(signal.SIGCONT)
    writer.wait()
sys.exit(0 if ok and writer.returncode == 0 else 1)
PY
finish
