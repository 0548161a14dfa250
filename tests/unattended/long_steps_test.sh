#!/usr/bin/env bash
# SIGTERM is acted on within a second in the long steps of a run: a catalogue
# line of 32 GiB of NULs, and the description search over uploads of 8 GiB
# that start like a zip. The files are sparse: nothing of their size is
# written. The signal comes once the run is inside the step (its read offset
# in the catalogue has moved, or it holds an upload open); the run must then
# be gone within a second, with status 143, its catalogue as it was and no
# temporary file left.
source "$(dirname "$0")/lib.sh"

# Starts qelt in the directory, waits until the run is at `step`, sends
# SIGTERM and prints the exit status, or "running" when the run was still
# there a second later (it is killed then).
terminate_in() {  # dir step
  python3 - "$qelt" "$@" <<'PY'
import os, signal, subprocess, sys, time
qelt, d, step = sys.argv[1], sys.argv[2], sys.argv[3]
p = subprocess.Popen([qelt], cwd=d, stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def open_files():
    out = {}
    try:
        for fd in os.listdir("/proc/%d/fd" % p.pid):
            try:
                out[fd] = os.readlink("/proc/%d/fd/%s" % (p.pid, fd))
            except OSError:
                pass
    except OSError:
        pass
    return out
def there():
    for fd, path in open_files().items():
        if step == "catalogue" and path.endswith("/FILES.BBS"):
            try:
                with open("/proc/%d/fdinfo/%s" % (p.pid, fd)) as info:
                    if int(info.readline().split()[1]) > 0:
                        return True
            except (OSError, ValueError, IndexError):
                pass
        if step == "upload" and path.endswith(".ZIP"):
            return True
    return False
deadline = time.time() + 60
while not there() and p.poll() is None and time.time() < deadline:
    pass
if p.poll() is not None:
    print("ended-before")
    sys.exit()
p.send_signal(signal.SIGTERM)
gone = time.time() + 1.0
while p.poll() is None and time.time() < gone:
    time.sleep(0.01)
if p.poll() is None:
    p.kill()
    p.wait()
    print("running")
else:
    print(p.returncode if p.returncode >= 0 else 128 - p.returncode)
PY
}

# A catalogue whose second line is 32 GiB of NULs, which the reader drops
# (at a few GiB a second: the line must outlast the wait for the signal).
c=$work/nuls
mkdir -p "$c/area"
printf 'AVAIL, all.txt\r\nAREA, Long line, area/, /M\r\n' >"$c/QELT.CFG"
printf 'old listing\r\n' >"$c/all.txt"
printf 'X.ZIP the file before\r\n' >"$c/area/FILES.BBS"
truncate -s 32G "$c/area/FILES.BBS"
echo x >"$c/area/x.zip"
status=$(terminate_in "$c" catalogue)
echo "SIGTERM inside the line of NULs: $status"
[ "$status" = 143 ] || fail "SIGTERM inside the line of NULs: $status, not 143 within a second"
cmp -s "$c/all.txt" <(printf 'old listing\r\n') || fail "the line of NULs: the listing changed"
[ -z "$(temporaries "$c")" ] || fail "the line of NULs: temporary files left: $(temporaries "$c")"

# Uploads of 8 GiB each, a zip's local header in front and nothing behind
# (one file under many names), for "/U" with DIZ.
z=$work/zips
mkdir -p "$z/up"
printf 'AVAIL, all.txt\r\nDIZ\r\nNOFILE, FILES.BBS\r\nAREA, Uploads, up/, /U\r\n' >"$z/QELT.CFG"
: >"$z/up/FILES.BBS"
python3 - "$z/up" <<'PY'
import os, struct, sys
up = sys.argv[1]
name = b"PROGRAM.EXE"
# Stored, the sizes left to a data descriptor behind the data.
header = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 8, 0, 0, 0, 0, 0, 0, len(name), 0) + name
first = os.path.join(up, "U0000.ZIP")
with open(first, "wb") as f:
    f.write(header)
    f.truncate(8 << 30)
for i in range(1, 1000):
    os.link(first, os.path.join(up, "U%04d.ZIP" % i))
PY
status=$(terminate_in "$z" upload)
echo "SIGTERM during the description search: $status"
[ "$status" = 143 ] || fail "SIGTERM during the description search: $status, not 143 within a second"
[ -s "$z/up/FILES.BBS" ] && fail "the description search: the catalogue changed"
[ -z "$(temporaries "$z")" ] || fail "the description search: temporary files left: $(temporaries "$z")"
finish
