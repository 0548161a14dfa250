#!/usr/bin/env bash
# Runs the configurations that the documentation gives, as a user would:
# usage: configs.sh <path-to-qelt> <repository>
#
# 1. The quick start of README.md (the shell block after the line
#    "<!-- checked: quick start -->") runs with a scratch home directory and
#    qelt on the PATH; its board must then hold a listing of the new file, and
#    the catalogue must name it.
# 2. The configuration of qelt.cfg(5) (the literal block after
#    '.\" checked: the minimal configuration') is the one of the quick start.
# 3. The commented sample configuration, examples/qelt.cfg, runs on that board.
set -uo pipefail
export LC_ALL=C TZ=UTC

[ $# -eq 2 ] || { echo "usage: $0 <path-to-qelt> <repository>" >&2; exit 2; }
qelt=$(realpath "$1")
repo=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-configs.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# qelt on the PATH under its own name.
mkdir -p "$work/bin" "$work/home"
ln -s "$qelt" "$work/bin/qelt"

awk '/^<!-- checked: quick start -->$/ { seen = 1; next }
     seen && !open && /^```/ { open = 1; next }
     open && /^```/ { exit }
     open { print }' "$repo/README.md" >"$work/quickstart.sh"
# The configuration the quick start writes: its here-document.
awk '/<<.EOF.$/ { open = 1; next } open && /^EOF$/ { exit } open { print }' \
  "$work/quickstart.sh" >"$work/readme.cfg"
sed -n '/^\.\\" checked: the minimal configuration$/,/^\.Ed$/p' "$repo/man/qelt.cfg.5" |
  sed -e '1,/^\.Bd /d' -e '/^\.Ed$/d' -e 's/\\e/\\/g' -e 's/\\&//g' >"$work/man.cfg"

if [ ! -s "$work/quickstart.sh" ] || [ ! -s "$work/readme.cfg" ]; then
  fail "README.md has no quick start with a configuration"
elif ! (cd "$work/home" && HOME="$work/home" PATH="$work/bin:$PATH" \
          bash -e "$work/quickstart.sh" </dev/null >"$work/quickstart.out" 2>&1); then
  fail "the quick start of README.md did not run through:"
  cat "$work/quickstart.out"
else
  board=$work/home/board
  listing=$board/ALLFILES.TXT
  if [ ! -f "$listing" ]; then
    fail "the quick start wrote no $listing"
  elif ! grep -q '^HELLO\.TXT  *[0-9][0-9]* ' "$listing"; then
    fail "the quick start's listing does not list HELLO.TXT:"
    cat -A "$listing"
  fi
  if ! grep -q '^HELLO\.TXT ' "$board/files/uploads/FILES.BBS" 2>/dev/null; then
    fail "the quick start's catalogue does not name HELLO.TXT"
  fi
fi

if [ ! -s "$work/man.cfg" ]; then
  fail "qelt.cfg(5) has no checked minimal configuration"
elif ! cmp -s "$work/readme.cfg" "$work/man.cfg"; then
  fail "the minimal configurations of README.md and qelt.cfg(5) differ:"
  diff -u "$work/readme.cfg" "$work/man.cfg"
fi

if [ -d "$work/home/board" ]; then
  cp "$repo/examples/qelt.cfg" "$work/home/board/sample.cfg"
  if ! (cd "$work/home/board" && "$qelt" sample.cfg </dev/null >"$work/sample.out" 2>&1); then
    fail "examples/qelt.cfg did not run on the quick start's board:"
    cat "$work/sample.out"
  elif grep -q 'UNKNOWN COMMAND' "$work/sample.out"; then
    fail "examples/qelt.cfg holds unknown keywords"
  fi
fi

[ "$failed" -eq 0 ] && echo "ok: the quick start, the manual's configuration and the sample"
exit "$failed"
