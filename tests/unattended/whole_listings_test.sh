#!/usr/bin/env bash
# Listings take their names only when whole: after a fatal error in a middle
# area, and after a full disk, the old listings are there byte for byte and no
# temporary file is left.
source "$(dirname "$0")/lib.sh"

# A fatal error in the middle area.
b=$work/fatal
make_board "$b"
sed -i 's|^AREA, Documents.*|AREA, Not mounted, cdrom1/, /W\nAREA, Documents, docs/, /S/W|' "$b/QELT.CFG"
before=$(snapshot "$b")
(cd "$b" && "$qelt" >out 2>err </dev/null)
status=$?
[ "$status" -eq 1 ] || fail "fatal: exit status $status, not 1"
grep -qx 'qelt: cdrom1/FILES.BBS: Path not found' "$b/err" || fail "fatal: standard error: $(cat "$b/err")"
cmp -s <(printf '\r\nlast night\r\n') "$b/all.txt" || fail "fatal: the ASCII listing changed"
cmp -s <(printf '\033[0;m\r\nlast night\r\n\033[0m\r\n') "$b/all.ans" || fail "fatal: the ANSI listing changed"
[ -z "$(temporaries "$b")" ] || fail "fatal: temporary files left: $(temporaries "$b")"

# A listing that stands as a device is refused before anything is written:
# a listing is a file that callers download, replaced whole.
d=$work/device
make_board "$d"
sed -i 's|^AVAIL, .*|AVAIL, /dev/null|' "$d/QELT.CFG"
status=0
(cd "$d" && "$qelt" >"$work/device.out" 2>"$work/device.err" </dev/null) || status=$?
[ "$status" -eq 1 ] || fail "device: status $status, not 1"
grep -qx 'qelt: /dev/null: Path/File access error' "$work/device.err" ||
  fail "device: standard error: $(cat "$work/device.err")"

# The listings of one run agree: when a later listing's close or rename
# fails, the ones renamed before it get their old texts back (and one that
# was not there before goes again), and no backup or temporary file is left.
# A run killed on the way leaves at most a hidden backup, which the next run
# removes. The fault shim fails or kills the run's calls.
shim=$(realpath -q "${QELT_FAULT_SHIM:-}")
if [ -f "$shim" ]; then
  s=$work/agree
  make_board "$s"
  printf 'AVAILHTML, all.htm\r\nAVAILNEW, new.txt\r\nAVAILNEWANSI, new.ans\r\n' >>"$s/QELT.CFG"
  printf 'old web listing\r\n' >"$s/all.htm"
  run_shim() {  # <fault>: the board as make_board left it, run under the fault
    rm -rf "$s.run"
    cp -a "$s" "$s.run"
    (cd "$s.run" && env "LD_PRELOAD=$shim" "QELT_FAULT=$1" \
      "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
      "$qelt" >out 2>err </dev/null) 2>/dev/null
  }
  # The second and the third of the full listings, the web listing's close,
  # and the new-files ANSI listing after a new-files listing that was not there.
  for fault in "rename all.ans EIO" "rename all.htm EIO" "close .all.htm.qelt-* EIO" \
               "rename new.ans EIO"; do
    run_shim "$fault"
    status=$?
    [ "$status" -eq 1 ] || fail "$fault: exit status $status, not 1"
    grep -q ': Device I/O error$' "$s.run/err" || fail "$fault: standard error: $(cat "$s.run/err")"
    for f in all.txt all.ans all.htm; do
      cmp -s "$s/$f" "$s.run/$f" || fail "$fault: $f is not the old one"
    done
    for f in new.txt new.ans; do
      [ ! -e "$s.run/$f" ] || fail "$fault: $f was made"
    done
    left=$(cd "$s.run" && ls -A | grep -v -x -e out -e err | tr '\n' ' ')
    [ "$left" = "$(cd "$s" && ls -A | tr '\n' ' ')" ] || fail "$fault: the run left: $left"
  done
  # Killed at every change it makes, the next run leaves nothing of it.
  for n in $(seq 1 100); do
    run_shim "kill $n"
    status=$?
    [ "$status" -eq 0 ] && break
    [ "$status" -eq 137 ] || { fail "kill at change $n: status $status"; continue; }
    (cd "$s.run" && "$qelt" >out 2>err </dev/null) || fail "kill at change $n: the next run failed"
    [ -z "$(temporaries "$s.run")" ] || fail "kill at change $n: left: $(temporaries "$s.run")"
  done
  [ "$n" -gt 10 ] || fail "killed at only $n changes"
fi

# A full disk. Needs a tmpfs, so root.
disk=$work/disk
mkdir -p "$disk"
if ! mount -t tmpfs -o size=16k tmpfs "$disk" 2>/dev/null; then
  echo "skipped: no tmpfs can be mounted here (not root?), which the full-disk cases need"
  [ "$failed" -eq 0 ] && exit 77
  finish
fi
on_exit+=("umount -l '$disk'")

# An area of 3000 entries gives listings far larger than the disk: the write
# fails on the way. A listing on another disk must stay old as well.
# Then an ANSI listing that fits the host's buffers but not the disk: its
# write fails only when the run closes the listings, after the ASCII listing
# is complete; neither may take its name.
for case in "both-on-disk 3000 $disk/all.txt $disk/all.ans" \
            "ansi-on-disk 3000 all.txt $disk/all.ans" \
            "fails-at-close 400 all.txt $disk/all.ans"; do
  read -r name entries ascii ansi <<<"$case"
  rm -rf "${disk:?}"/* "$b"
  mkdir -p "$b/big"
  python3 - "$b/big" "$entries" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
with open(os.path.join(d, "FILES.BBS"), "wb") as f:
    for i in range(n):
        f.write(b"F%07d.ZIP a description of file number %d, long enough\r\n" % (i, i))
        open(os.path.join(d, "f%07d.zip" % i), "w").close()
PY
  printf 'AVAIL, %s\r\nAVAILANSI, %s\r\nNOFILE, FILES.BBS\r\nAREA, Big, big/, \r\n' "$ascii" "$ansi" >"$b/QELT.CFG"
  for f in "$ascii" "$ansi"; do
    case "$f" in /*) p=$f ;; *) p=$b/$f ;; esac
    printf 'old listing %s\r\n' "$f" >"$p"
  done
  (cd "$b" && "$qelt" >out 2>err </dev/null)
  status=$?
  [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1"
  grep -q ': Disk full$' "$b/err" || fail "$name: standard error: $(cat "$b/err")"
  for f in "$ascii" "$ansi"; do
    case "$f" in /*) p=$f ;; *) p=$b/$f ;; esac
    cmp -s <(printf 'old listing %s\r\n' "$f") "$p" || fail "$name: $f changed"
  done
  [ -z "$(temporaries "$disk")$(temporaries "$b")" ] || fail "$name: temporary files left"
done
finish
