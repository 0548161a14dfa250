#!/usr/bin/env bash
# Checks that the listing excerpts of a text are what qelt writes:
# usage: excerpts.sh <path-to-qelt> <repository> <text file>
#
# An excerpt is the fenced block that follows a line
#   <!-- checked against: BOARD FILE -->
# BOARD is a directory of the repository: an end-to-end case (then its input/,
# setup.sh and args are used as run_case.sh uses them) or a board such as
# examples/board. qelt runs on a copy of it; the excerpt's lines must then
# stand, one after the other, in FILE of that run. Dates and times (!A, !B)
# are masked on both sides, and blanks at the ends of lines, which a text
# editor may strip from the guide, are not compared.
set -uo pipefail
export LC_ALL=C TZ=UTC

[ $# -eq 3 ] || { echo "usage: $0 <path-to-qelt> <repository> <text file>" >&2; exit 2; }
qelt=$(realpath "$1")
repo=$(realpath "$2")
text=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-excerpts.XXXXXX")
trap 'rm -rf "$work"' EXIT

mask() {
  sed -e 's/\r$//' -e 's/  *$//' \
      -e 's/[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]/MM-DD-YYYY/g' \
      -e 's/[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/HH:MM:SS/g'
}

# run_board <board> <run dir>: qelt run on a copy of the board.
run_board() {
  local board=$repo/$1 run=$2 args=()
  if [ -d "$board/input" ]; then
    cp -a "$board/input" "$run"
    find "$run" -exec touch -h -d '1990-07-29 12:00:00' {} +
    if [ -f "$board/setup.sh" ]; then
      (cd "$run" && bash "$board/setup.sh") || return 1
    fi
    [ -f "$board/args" ] && mapfile -t args <"$board/args"
  else
    cp -a "$board" "$run"
  fi
  (cd "$run" && "$qelt" "${args[@]}" </dev/null >/dev/null 2>&1)
}

count=0
failed=0
n=0
while IFS= read -r marker; do
  n=$((n + 1))
  read -r board file <<<"$marker"
  excerpt=$work/excerpt.$n
  # The fenced block after the n-th marker.
  awk -v want="$n" '
    /^<!-- checked against: / { seen++; next }
    seen == want && !open && /^```/ { open = 1; next }
    seen == want && open && /^```/ { exit }
    seen == want && open { print }
  ' "$text" | mask >"$excerpt"
  if [ ! -s "$excerpt" ]; then
    echo "FAIL: no fenced block after the marker for $board $file"
    failed=1
    continue
  fi
  run=$work/run.$n
  if ! run_board "$board" "$run"; then
    echo "FAIL: qelt did not run on $board"
    failed=1
    continue
  fi
  if [ ! -f "$run/$file" ]; then
    echo "FAIL: $board gave no $file"
    failed=1
    continue
  fi
  mask <"$run/$file" >"$work/output.$n"
  # The excerpt must be a run of consecutive lines of the output.
  if ! awk 'NR == FNR { want[++w] = $0; next }
            { line[++l] = $0 }
            END {
              for (s = 1; s + w - 1 <= l; s++) {
                for (i = 1; i <= w && line[s + i - 1] == want[i]; i++) ;
                if (i > w) exit 0
              }
              exit 1
            }' "$excerpt" "$work/output.$n"; then
    echo "FAIL: the excerpt checked against $board $file is not in its output:"
    cat "$excerpt"
    echo "--- the output:"
    cat "$work/output.$n"
    failed=1
    continue
  fi
  count=$((count + 1))
done < <(sed -n 's/^<!-- checked against: \(.*\) -->$/\1/p' "$text")

if [ "$n" -eq 0 ]; then
  echo "FAIL: $text has no checked excerpt"
  exit 1
fi
[ "$failed" -eq 0 ] && echo "ok: $count excerpts of $text"
exit "$failed"
