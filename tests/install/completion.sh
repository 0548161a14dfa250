#!/usr/bin/env bash
# The bash completion, sourced into bash and asked as bash asks it, on a
# scratch tree: usage: completion.sh <path-to-qelt> <completion script>
# Its options are those that `qelt --help` lists.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <path-to-qelt> <completion script>" >&2; exit 2; }
qelt=$1
script=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
# shellcheck source=/dev/null
source "$script"
complete -p qelt 2>/dev/null | grep -q -- '-F _qelt' || fail "sourcing the script does not register _qelt for qelt"

# The options: every word of --help's option lines that begins with a dash.
listed=$("$qelt" --help </dev/null | grep -E '^ +-' | grep -oE '(^|[ ,])--?[A-Za-z][-A-Za-z]*(=)?' |
         sed 's/^[ ,]*//' | sort -u)
offered=$(tr ' ' '\n' <<<"$_qelt_options" | sort -u)
[ "$listed" = "$offered" ] || fail "the completion offers other options than --help lists:
$(diff <(echo "$listed") <(echo "$offered"))"

mkdir -p "$work/tree/board/areas" "$work/tree/logs"
touch "$work/tree/QELT.CFG" "$work/tree/weekly.cfg" "$work/tree/notes.txt" \
      "$work/tree/board/BOARD.CFG" "$work/tree/board/FILES.BBS"
cd "$work/tree" || exit 1

# complete <command line, the word to complete last>: the completions, sorted.
complete_line() {
  read -r -a COMP_WORDS <<<"$1"
  [ "${1: -1}" = " " ] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _qelt
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}
while IFS='|' read -r line expected; do
  [ -z "$line" ] && continue
  got=$(complete_line "$line")
  [ "$got" = "$expected" ] || fail "'$line': got '$got', expected '$expected'"
done <<'CASES'
qelt -|--directory= --dry-run --help --keep-going --quiet --version -C -h -k -n -q
qelt --d|--directory= --dry-run
qelt --q|--quiet
qelt |QELT.CFG board logs weekly.cfg
qelt w|weekly.cfg
qelt -q |QELT.CFG board logs weekly.cfg
qelt -C |board logs
qelt -C b|board
qelt --directory=b|--directory=board
qelt -C board |BOARD.CFG areas
qelt --directory=board/ -q |BOARD.CFG areas
qelt -- -|
qelt -- |QELT.CFG board logs weekly.cfg
CASES

[ "$failed" -eq 0 ] && echo "ok: bash completion"
exit "$failed"
