# Shared by the unattended scripts: source it with the path of qelt as $1.
set -uo pipefail
export LC_ALL=C TZ=UTC

qelt=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-unattended.XXXXXX")
on_exit=()
cleanup() {
  local hook
  for hook in "${on_exit[@]}"; do eval "$hook"; done
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
finish() {
  [ "$failed" -eq 0 ] && echo ok
  exit "$failed"
}

# Every entry below a directory: path, kind, size, permissions, modification
# time to the nanosecond, and each file's checksum.
snapshot() {
  (cd "$1" && find . -printf '%p %y %s %m %T@\n' | sort &&
    find . -type f -print0 | sort -z | xargs -0 -r md5sum)
}

# The temporary files of unfinished replacements below a directory.
temporaries() {
  find "$1" -name '.*.qelt-??????' | sort
}

# A small board with every switch at work: a new file for "/U", a missing
# file with a continuation line and a heading-like line for "/K/W", an
# excluded file, an unsorted area for "/S/W", and last night's listings.
make_board() {
  local b=$1
  mkdir -p "$b/gen" "$b/docs"
  cat >"$b/QELT.CFG" <<'CFG'
AVAIL, all.txt
AVAILANSI, all.ans
EXTDESC, +
NOFILE, FILES.BBS
NOFILE, *.BAK
UPDATE, new upload
MISSING, gone
AREA, General, gen/, /U/S/K/M/W
AREA, Documents, docs/, /S/W
CFG
  printf 'ONE.ZIP First file\r\nGONE.ZIP Vanished\r\n+ its second line\r\n-----------------\r\nOLD.BAK backup\r\n' >"$b/gen/FILES.BBS"
  echo one >"$b/gen/one.zip"
  echo new >"$b/gen/new.zip"
  echo old >"$b/gen/old.bak"
  printf 'B.TXT second\r\nA.TXT first\r\n' >"$b/docs/FILES.BBS"
  echo a >"$b/docs/a.txt"
  echo b >"$b/docs/b.txt"
  printf '\r\nlast night\r\n' >"$b/all.txt"
  printf '\033[0;m\r\nlast night\r\n\033[0m\r\n' >"$b/all.ans"
  find "$b" -exec touch -h -d '1990-07-29 12:00:00' {} +
}

# A catalogue of n entries whose files are all missing, in falling order, so
# that "/S/W" rewrites every line.
make_big_catalogue() {
  python3 - "$1" "$2" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    for i in range(n, 0, -1):
        f.write(b"F%07d.ZIP a description of file number %d\r\n" % (i, i))
PY
}
