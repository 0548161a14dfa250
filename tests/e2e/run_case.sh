#!/usr/bin/env bash
# Runs one end-to-end case: usage: run_case.sh <path-to-qelt> <case-dir>
#
# The case's input/ is copied to a fresh directory, every file there gets the
# same modification time, the case's setup.sh (if any) runs there (exit 77:
# the case cannot run here, and is skipped), and qelt runs there with the
# arguments of the case's args file (one per line), standard input from
# /dev/null and standard output to a file; behind the words of the case's wrap
# file (one per line) when there is one, with the host fault of its fault file
# and the wall clock of its clock file (tests/fault/fault_shim.cpp; the shim
# is $QELT_FAULT_SHIM), and ended when it
# runs longer than the seconds of its guard file (120 when absent). Then:
#   expected/status       the exit status (0 when the file is absent)
#   expected/console.out  standard output
#   expected/stderr       standard error
#   expected/<path>       the file at <path> in the run directory, byte for byte
#   expected/<path>.absent  the file at <path> must not exist
#   check.sh              runs last in the run directory (QELT_E2E_QELT is qelt,
#                         QELT_E2E_CASE the case); a failure fails the row
#   new                   the entries (paths below the run directory, one a line)
#                         that the run may add besides the files expected/ names;
#                         any other entry the run leaves fails the row
# Before comparing, both sides are normalised: the elapsed time, the address of
# a fatal error report, and whatever the case's normalize.sed replaces.
#
# A case with a `rows` file is a table: each of its lines names one row, and
# the case runs once per row, each time on a fresh copy of input/, with
# QELT_E2E_ROW set to the row's name for setup.sh, and is compared against
# expected/<row>/ instead of expected/.
#
# QELT_E2E_UPDATE=1 writes what the run gave into expected/ instead (status,
# console.out, stderr when expected/ has it, and every file expected/ already
# names); read the result before committing it. QELT_E2E_KEEP=1 keeps the run directory.
set -uo pipefail
export LC_ALL=C TZ=UTC

if [ $# -ne 2 ]; then
  echo "usage: $0 <path-to-qelt> <case-dir>" >&2
  exit 2
fi
qelt=$(realpath "$1")
case_dir=$(realpath "$2")
name=$(basename "$case_dir")
[ -x "$qelt" ] || { echo "$name: no qelt at $qelt" >&2; exit 1; }
[ -d "$case_dir/input" ] || { echo "$name: no input/ in $case_dir" >&2; exit 1; }

# run_row <row> <expected-dir> <label>: one run of the case and its comparison;
# returns 0 when everything compared equal.
run_row() {
  local row=$1 expected=$2 name=$3
  local work run out status rel f src exp act target failed
  work=$(mktemp -d "${TMPDIR:-/tmp}/qelt-e2e-${name//\//-}.XXXXXX")
  if [ "${QELT_E2E_KEEP:-}" = 1 ]; then
    echo "$name: run directory kept: $work/run"
  fi
  run="$work/run"
  out="$work/out"
  mkdir -p "$out"
  cp -a "$case_dir/input" "$run"
  find "$run" -exec touch -h -d '1990-07-29 12:00:00' {} +

  if [ -f "$case_dir/setup.sh" ]; then
    local setup=0
    (cd "$run" && QELT_E2E_ROW=$row bash "$case_dir/setup.sh") || setup=$?
    if [ "$setup" -eq 77 ]; then
      echo "skipped $name: it cannot run here"
      rm -rf "$work"
      return 77
    elif [ "$setup" -ne 0 ]; then
      echo "$name: setup.sh failed" >&2
      rm -rf "$work"
      return 1
    fi
  fi

  # Every entry of the run directory before the run, to tell what it gained.
  (cd "$run" && find . -mindepth 1 | sort) >"$work/before.list"

  local args=() wrap=() guard=120
  if [ -f "$case_dir/args" ]; then
    mapfile -t args <"$case_dir/args"
  elif [ -n "$row" ] && [ -f "$case_dir/args/$row" ]; then
    mapfile -t args <"$case_dir/args/$row"
  fi
  if [ -f "$case_dir/wrap" ]; then
    mapfile -t wrap <"$case_dir/wrap"
  fi
  if [ -f "$case_dir/fault" ] || [ -f "$case_dir/clock" ]; then
    if [ ! -f "${QELT_FAULT_SHIM:-}" ]; then
      echo "$name: no fault shim (QELT_FAULT_SHIM)" >&2
      rm -rf "$work"
      return 1
    fi
    local shim_env=()
    [ -f "$case_dir/fault" ] && shim_env+=("QELT_FAULT=$(cat "$case_dir/fault")")
    [ -f "$case_dir/clock" ] && shim_env+=("QELT_CLOCK=$(date -d "$(cat "$case_dir/clock")" +%s)")
    # The sanitizers' runtime would rather come first; the shim asks nothing of it.
    wrap=(env "LD_PRELOAD=$QELT_FAULT_SHIM" "${shim_env[@]}"
          "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "${wrap[@]}")
  fi
  # A guard against a hang, not a measure of speed.
  if [ -f "$case_dir/guard" ]; then
    guard=$(cat "$case_dir/guard")
  fi

  (cd "$run" && timeout -k 1 "$guard" "${wrap[@]}" "$qelt" "${args[@]}" \
    </dev/null >"$out/console.out" 2>"$out/stderr")
  status=$?
  echo "$status" >"$out/status"

  # normalize <file> <to>: the run-dependent parts replaced by fixed text.
  normalize() {
    local scripts=(-e 's/Elapsed time: .* sec/Elapsed time: ###.# sec/' -e "s|$run|RUN|g"
                   -e 's/at address [0-9A-F]\{4\}:[0-9A-F]\{4\}/at address SSSS:OOOO/g')
    if [ -f "$case_dir/normalize.sed" ]; then
      sed "${scripts[@]}" "$1" | sed -f "$case_dir/normalize.sed" >"$2"
    else
      sed "${scripts[@]}" "$1" >"$2"
    fi
  }

  # Every file the case compares, by its path below expected/ and in the run.
  local -a rels=(status console.out)
  [ -f "$expected/stderr" ] && rels+=(stderr)
  if [ -d "$expected" ]; then
    while IFS= read -r -d '' f; do
      rel=${f#"$expected"/}
      case "$rel" in
        status | console.out | stderr) ;;
        *) rels+=("$rel") ;;
      esac
    done < <(find "$expected" -type f -print0 | sort -z)
  fi

  actual_of() {  # the produced file for a relative path below expected/
    case "$1" in
      status | console.out | stderr) echo "$out/$1" ;;
      *) echo "$run/$1" ;;
    esac
  }

  if [ "${QELT_E2E_UPDATE:-}" = 1 ]; then
    mkdir -p "$expected"
    for rel in "${rels[@]}"; do
      case "$rel" in
        *.absent) continue ;;
      esac
      src=$(actual_of "$rel")
      if [ -f "$src" ]; then
        mkdir -p "$(dirname "$expected/$rel")"
        normalize "$src" "$expected/$rel"
      fi
    done
    echo "$name: expected/ updated"
    [ "${QELT_E2E_KEEP:-}" = 1 ] || rm -rf "$work"
    return 0
  fi

  failed=0
  fail() {
    echo "FAIL $name: $*"
    failed=1
  }
  # show_diff <expected> <actual>: the difference, with control characters shown.
  show_diff() {
    diff -u --label expected --label actual <(cat -A "$1") <(cat -A "$2") | head -n 60
  }

  for rel in "${rels[@]}"; do
    case "$rel" in
      *.absent)
        target="$run/${rel%.absent}"
        if [ -e "$target" ] || [ -L "$target" ]; then
          fail "${rel%.absent} exists but should not"
        fi
        continue
        ;;
    esac
    exp="$expected/$rel"
    act=$(actual_of "$rel")
    if [ "$rel" = status ] && [ ! -f "$exp" ]; then
      exp="$work/default-status"
      echo 0 >"$exp"
    fi
    if [ ! -f "$exp" ]; then
      continue  # console.out not given: not compared
    fi
    if [ ! -f "$act" ]; then
      fail "$rel was not written"
      continue
    fi
    normalize "$exp" "$work/exp.n"
    normalize "$act" "$work/act.n"
    if ! cmp -s "$work/exp.n" "$work/act.n"; then
      fail "$rel differs"
      show_diff "$work/exp.n" "$work/act.n"
    fi
  done

  # The case's own checks of what the run left, in the run directory.
  if [ -f "$case_dir/check.sh" ]; then
    local check_out
    if ! check_out=$(cd "$run" && QELT_E2E_ROW=$row QELT_E2E_QELT=$qelt QELT_E2E_CASE=$case_dir \
                       bash "$case_dir/check.sh" 2>&1); then
      fail "check.sh failed:"
      printf '%s\n' "$check_out" | head -n 40
    fi
  fi

  # No directory gains an entry that the case does not expect: a file that
  # expected/ names, or one its `new` file lists (one path a line).
  local gained
  gained=$(cd "$run" && find . -mindepth 1 | sort | comm -13 "$work/before.list" - |
    while IFS= read -r f; do
      f=${f#./}
      [ -e "$expected/$f" ] && continue
      [ -f "$case_dir/new" ] && grep -qxF -- "$f" "$case_dir/new" && continue
      echo "$f"
    done)
  [ -z "$gained" ] || fail "the run left what the case does not expect: $(echo $gained)"

  if [ "$failed" -ne 0 ] && [ -s "$out/stderr" ]; then
    echo "--- standard error of qelt:"
    head -n 20 "$out/stderr"
  fi
  [ "$failed" -eq 0 ] && echo "ok $name"
  [ "${QELT_E2E_KEEP:-}" = 1 ] || rm -rf "$work"
  return "$failed"
}

if [ -f "$case_dir/rows" ]; then
  mapfile -t rows <"$case_dir/rows"
  all=0
  for row in "${rows[@]}"; do
    [ -n "$row" ] || continue
    run_row "$row" "$case_dir/expected/$row" "$name/$row"
    result=$?
    if [ "$result" -eq 77 ]; then
      exit 77  # setup.sh finds the same machine for every row
    fi
    [ "$result" -eq 0 ] || all=1
  done
  exit "$all"
fi
run_row "" "$case_dir/expected" "$name"
