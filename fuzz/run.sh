#!/usr/bin/env bash
# Runs the fuzz targets built in <build-dir>, each for <seconds>, one after
# the other: usage: run.sh <build-dir> <seconds> [target...]
# (no target named: every target of <build-dir>/fuzz/targets.txt).
#
# Each target keeps its working corpus in <build-dir>/fuzz/work/<target>/
# corpus, so that a later run starts where the last one stopped; its starting
# inputs come from fuzz/seeds/<target>/ and fuzz/<target>.seeds.sh (which
# finds the build in $FUZZ_BUILD), and, when FUZZ_SEEDS_<target> names a
# directory, from there too (read in place); fuzz/<target>.options holds
# libFuzzer options of its own, one a line.
# A finding (a crash, a leak, undefined behaviour, a broken check, an input
# that runs for more than 25 s) is kept in .../findings/ and makes the run
# fail.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <build-dir> <seconds> [target...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
seconds=$2
shift 2
export FUZZ_BUILD=$build
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets <"$build/fuzz/targets.txt"
fi

# The targets' scratch files go to a memory file system where there is one:
# the catalogue target syncs every catalogue it replaces.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

status=0
for t in "${targets[@]}"; do
  [ -n "$t" ] || continue
  work="$build/fuzz/work/$t"
  mkdir -p "$work/corpus" "$work/findings"
  rm -rf "$work/seeds"
  mkdir -p "$work/seeds"
  if [ -d "$here/seeds/$t" ]; then
    cp -r "$here/seeds/$t/." "$work/seeds/"
  fi
  if [ -f "$here/$t.seeds.sh" ] && ! bash "$here/$t.seeds.sh" "$work/seeds"; then
    echo "FAIL $t: its seeds could not be made"
    status=1
    continue
  fi
  corpora=("$work/corpus" "$work/seeds")
  extra="FUZZ_SEEDS_$t"
  if [ -n "${!extra:-}" ] && [ -d "${!extra}" ]; then
    corpora+=("${!extra}")
  fi
  options=(-max_total_time="$seconds" -timeout=25 -print_final_stats=1
           -artifact_prefix="$work/findings/")
  if [ -f "$here/$t.dict" ]; then
    options+=(-dict="$here/$t.dict")
  fi
  if [ -f "$here/$t.options" ]; then
    mapfile -t own <"$here/$t.options"
    options+=("${own[@]}")
  fi
  echo "fuzzing $t for $seconds s"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    "$build/fuzz/$t" "${options[@]}" "${corpora[@]}" >"$work/log" 2>&1
  result=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  if [ "$result" -ne 0 ] || ls "$work/findings" | grep -q .; then
    echo "FINDING $t (status $result): the log is $work/log; the inputs are in $work/findings/"
    grep -E '^(==[0-9]+==|SUMMARY|.*runtime error)' "$work/log" | head -n 20
    status=1
  else
    echo "ok $t: ${runs:-?} executions, no finding"
  fi
done
exit "$status"
