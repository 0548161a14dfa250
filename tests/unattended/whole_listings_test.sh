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
