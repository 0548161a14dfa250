#!/usr/bin/env bash
# The board benchmark: usage: run.sh <build-dir>
#
# Times qelt on synthetic boards against two floors that do the unavoidable
# work on the same tree:
#
#   find: `find -printf` of every file and a `cat` of every FILES.BBS;
#   c:    bench/floor.c, which only reads each area directory with
#         getdents64, stats every entry on the open directory with fstatat
#         and reads its FILES.BBS: the bare system calls, the physical limit
#         on a warm cache.
#
# Each board is printed with its ratio to both floors, its target (against
# the floor named beside it) and "met" or "NOT MET":
#
#   100 areas x 1,000 files, first run (the catalogues as generated)  1.5x find
#   the same board, steady (a run that finds nothing to change)       1.5x c
#   one area of 50,000 files, steady                                  1.5x c
#   10 areas x 50,000 files, steady                                   1.5x c, peak memory < 100 MiB
#   time per entry, steady, one area of 1,000 to 1,000,000 files      within 1.3x of each other
#     (the processor time a run takes beyond that of a run over one empty area)
#
# Beside the wall times stand qelt's processor time (user and system) and its
# ratio to the C floor's: on a shared machine it moves less than the wall
# time. The machine's load average is printed before and after.
#
# The boards are made by gen_board.py once and kept under $BENCH_DIR
# (default <build-dir>/boards; about 1.9 million small files in all). The
# floors and qelt take turns, $BENCH_RUNS times (7), and the medians are
# compared. A first run has its catalogues put back before every run; a
# steady run follows one run that settled them.
#
# Every qelt run is checked: it must exit 0 and write both listings at the
# sizes the generator worked out, else the benchmark stops with status 1 (a
# run that stopped early, at an unknown keyword say, is never timed as a
# fast one). A steady run must also leave every catalogue unwritten.
#
# Then: what the web listing (AVAILHTML) adds to a first run of the
# 100 x 1,000 board (target: at most 25%), what the new-files listings, the
# zipped lists and the area listings add to it together (stated, no target),
# and a board of 1,000 new archives
# for "/U", half with a FILE_ID.DIZ, timed with DIZ and without (target:
# under 1 ms per archive with DIZ).
set -euo pipefail
export LC_ALL=C

build=${1:?usage: run.sh <build-dir>}
qelt=$(realpath "$build/qelt")
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$qelt" ] || { echo "no qelt at $qelt" >&2; exit 1; }
c_floor=$(realpath "$build/bench_floor")
[ -x "$c_floor" ] || { echo "no floor program at $c_floor" >&2; exit 1; }
bench_dir=${BENCH_DIR:-$build/boards}
runs=${BENCH_RUNS:-7}
mkdir -p "$bench_dir"
banner=$("$qelt" --version | head -n 1)

calc() { awk "BEGIN { printf \"%.9f\", $1 }"; }  # calc <expression>
fails() { echo "bench: $*" >&2; exit 1; }

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak resident memory of a command in KiB: GNU time when it is there, else
# the children's rusage through Python (no install needed).
peak_kib() {
  if [ -x /usr/bin/time ] && /usr/bin/time -v true 2>/dev/null; then
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
  else
    python3 - "$@" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=False)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
  fi
}

stat_of() { awk -v k="$2" '$1 == k {print $2}' "$1/bench.stats"; }

# The board of <areas> x <files>, made when it is missing or was made by an
# older generator.
board_dir() {
  local board="$bench_dir/board-$1x$2"
  local generator
  generator=$(awk '$1 == "GENERATOR" {print $3}' "$here/gen_board.py")
  if [ ! -f "$board/bench.stats" ] || [ "$(stat_of "$board" generator)" != "$generator" ]; then
    echo "generating $board ..." >&2
    python3 "$here/gen_board.py" "$board" "$1" "$2" >/dev/null
  fi
  echo "$board"
}

restore() {  # puts back the catalogues as generated
  local board=$1 f
  for f in "$board"/pristine/*.BBS; do
    cp "$f" "$board/$(basename "$f" .BBS)/FILES.BBS"
  done
  rm -f "$board/avail.txt" "$board/avail.ans"
}

floor_once() {
  find "$1" -type f -printf '%s %T@ %p\n' >/dev/null
  cat "$1"/area*/FILES.BBS >/dev/null
}

c_floor_once() { "$c_floor" "$1"/area*/; }

# One qelt run; its exit status in `status`.
qelt_once() {
  status=0
  (cd "$1" && "$qelt" QELT.CFG >/dev/null) || status=$?
}

# The check of the qelt run just made on the board.
check_run() {
  local board=$1 want have kind
  [ "$status" -eq 0 ] || fails "qelt exited $status on $board"
  for kind in ascii:avail.txt ansi:avail.ans; do
    want=$(($(stat_of "$board" "${kind%%:*}_bytes_but_banner") + ${#banner}))
    have=$(stat -c %s "$board/${kind#*:}" 2>/dev/null || echo none)
    [ "$have" = "$want" ] || fails "$board/${kind#*:} holds $have bytes, not $want"
  done
}

# timed <command> <board>: the wall time of one run in `elapsed`, and the
# processor time (user and system) it and its children took in `cpu`, in
# seconds.
timed() {
  local TIMEFORMAT='%3R %3U %3S' user sys
  { time "$@" 2>/dev/null; } 2>"$bench_dir/.timed"
  read -r elapsed user sys <"$bench_dir/.timed"
  cpu=$(calc "$user + $sys")
}

# measure <board> first|steady: sets floor_s, c_s and qelt_s, the medians
# of the wall times of interleaved runs of the find floor, the C floor and
# qelt, and floor_cpu, c_cpu and qelt_cpu, those of their processor times.
measure() {
  local board=$1 mode=$2 i
  local -a floors=() cs=() qelts=() floor_cpus=() c_cpus=() qelt_cpus=()
  restore "$board"
  floor_once "$board"  # warms the caches for all three
  qelt_once "$board"   # and settles the catalogues for a steady run
  check_run "$board"
  local marker="$board/.steady-since"
  touch "$marker"
  for ((i = 0; i < runs; i++)); do
    timed floor_once "$board"
    floors+=("$elapsed")
    floor_cpus+=("$cpu")
    timed c_floor_once "$board"
    cs+=("$elapsed")
    c_cpus+=("$cpu")
    [ "$mode" = first ] && restore "$board"
    timed qelt_once "$board"
    check_run "$board"
    qelts+=("$elapsed")
    qelt_cpus+=("$cpu")
  done
  if [ "$mode" = steady ]; then
    local written
    written=$(find "$board" -name FILES.BBS -newer "$marker" | head -n 3)
    [ -z "$written" ] || fails "a steady run wrote catalogues: $written"
  fi
  rm -f "$marker"
  floor_s=$(median "${floors[@]}")
  c_s=$(median "${cs[@]}")
  qelt_s=$(median "${qelts[@]}")
  floor_cpu=$(median "${floor_cpus[@]}")
  c_cpu=$(median "${c_cpus[@]}")
  qelt_cpu=$(median "${qelt_cpus[@]}")
}

met=0
missed=0
verdict() {  # verdict <value> <target>: `v` becomes "met" or "NOT MET"
  if awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; then
    met=$((met + 1))
    v=met
  else
    missed=$((missed + 1))
    v="NOT MET"
  fi
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "load average before: $(load) on $(nproc) processors"
declare -A per_entry
printf '%-10s %-6s %8s %7s %7s %7s %7s %6s %6s %-9s %-7s %7s %9s %8s\n' \
  board run entries find_s c_s qelt_s cpu_s x_find x_c target verdict cpu_x_c entries/s peak_MiB
# bench_board <areas> <files> <first|steady> <target> <find|c|->
bench_board() {
  local areas=$1 files=$2 mode=$3 target=$4 against=$5 board entries ratio peak v="" shown="-"
  board=$(board_dir "$areas" "$files")
  entries=$(stat_of "$board" entries)
  measure "$board" "$mode"
  case $against in
    find) ratio=$(calc "$qelt_s / $floor_s") ;;
    c) ratio=$(calc "$qelt_s / $c_s") ;;
  esac
  if [ "$against" != - ]; then
    verdict "$ratio" "$target"
    shown="${target}x_$against"
  fi
  [ "$mode" = first ] && restore "$board"
  peak=$(cd "$board" && peak_kib "$qelt" QELT.CFG)
  peak_mib=$(calc "$peak / 1024")
  per_second=-
  if [ "$entries" -gt 0 ]; then
    per_second=$(printf '%.0f' "$(calc "$entries / $qelt_s")")
    # The steady time an entry adds: the run's processor time beyond that of
    # a run over an empty area (start, configuration, listings' ends). The
    # processor time, since on a busy machine the wall time of a small
    # board is mostly noise.
    [ -z "${empty_cpu:-}" ] || per_entry["${areas}x${files}"]=$(calc "($qelt_cpu - $empty_cpu) / $entries")
  else
    empty_cpu=$qelt_cpu
  fi
  printf '%-10s %-6s %8d %7.3f %7.3f %7.3f %7.3f %6.2f %6.2f %-9s %-7s %7.2f %9s %8.1f\n' \
    "${areas}x${files}" "$mode" "$entries" "$floor_s" "$c_s" "$qelt_s" "$qelt_cpu" \
    "$(calc "$qelt_s / $floor_s")" "$(calc "$qelt_s / $c_s")" "$shown" "$v" \
    "$(calc "$qelt_cpu / $c_cpu")" "$per_second" "$peak_mib"
}

# An empty area first: what a run costs besides its entries.
bench_board 1 0 steady - -
bench_board 100 1000 first 1.5 find
bench_board 100 1000 steady 1.5 c
bench_board 1 50000 steady 1.5 c
bench_board 10 50000 steady 1.5 c
verdict "$peak_mib" 100
printf '%-10s %-6s %-70s %-7s\n' "10x50000" memory "peak $(printf '%.1f' "$peak_mib") MiB, target 100" "$v"
# The steady processor time per entry (beyond the empty area's run) in one area of
# 1,000 to 1,000,000 files: the largest against the smallest of them.
sizes=(1000 10000 50000 200000 1000000)
for files in "${sizes[@]}"; do
  [ "$files" = 50000 ] || bench_board 1 "$files" steady - -
done
growth=$(for files in "${sizes[@]}"; do echo "${per_entry[1x$files]}"; done |
  awk 'NR == 1 || $1 < least { least = $1 } NR == 1 || $1 > most { most = $1 }
       END { printf "%.9f", (least > 0 ? most / least : 999) }')
verdict "$growth" 1.3
printf '%-10s %-6s %-70s %-7s\n' "1x1k..1M" flat \
  "time per entry: the most $(printf '%.2f' "$growth")x the least ($(for f in "${sizes[@]}"; do printf '%.2f ' "$(calc "${per_entry[1x$f]} * 1000000")"; done)us), target 1.3" "$v"
echo "targets met: $met of $((met + missed)) (timings: medians of $runs interleaved runs)"
echo "x_find, x_c: qelt's wall time to that of the find floor and of the C floor; cpu_s: qelt's"
echo "processor time (user and system); cpu_x_c: its ratio to the C floor's, which a busy machine moves less"
echo "load average after: $(load)"


# What the web listing adds to a run on the first board. Target: at most 25%.
# The runs with and without it alternate, so that both meet the same load;
# the best of each is taken, by wall time and by processor time (user and
# system), which a busy machine disturbs less.
board=$(board_dir 100 1000)
{ cat "$board/QELT.CFG"; printf 'AVAILHTML, avail.htm\r\nHTMLBASE, https://files.example.org/\r\n'; } \
  >"$board/QELT-HTML.CFG"
python3 -B - "$qelt" "$board" "$runs" "$here" <<'PY'
import sys

qelt, board, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from first_runs import best_of, restore

OUTPUTS = ("avail.txt", "avail.ans", "avail.htm")
best = best_of(qelt, board, runs, ("QELT.CFG", "QELT-HTML.CFG"), OUTPUTS)
restore(board, OUTPUTS)
(w0, c0, _), (w1, c1, _) = best["QELT.CFG"], best["QELT-HTML.CFG"]
print("web listing on 100x1000: %.3f s without, %.3f s with AVAILHTML: %+.1f%% "
      "(processor time %.3f s and %.3f s: %+.1f%%)"
      % (w0, w1, (w1 / w0 - 1) * 100, c0, c1, (c1 / c0 - 1) * 100))
PY

# What every listing for callers adds to a first run of the same board: the
# new-files listing in its three forms (the last 30 days), both zipped lists,
# and a listing in every area's directory in ASCII and ANSI, against AVAIL
# and AVAILANSI alone. Measured as the web listing above.
{ cat "$board/QELT.CFG"
  printf 'AVAILNEW, new.txt\r\nAVAILNEWANSI, new.ans\r\nAVAILNEWHTML, new.htm\r\nNEWDAYS, 30\r\n'
  printf 'AVAILZIP, avail.zip\r\nAVAILNEWZIP, new.zip\r\nAREALIST, area.txt\r\nAREALISTANSI, area.ans\r\n'
} >"$board/QELT-CALLERS.CFG"
python3 -B - "$qelt" "$board" "$runs" "$here" <<'PY'
import os, sys

qelt, board, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from first_runs import best_of, restore

OUTPUTS = ("avail.txt", "avail.ans", "new.txt", "new.ans", "new.htm", "avail.zip", "new.zip")
AREA_OUTPUTS = ("area.txt", "area.ans")
best = best_of(qelt, board, runs, ("QELT.CFG", "QELT-CALLERS.CFG"), OUTPUTS, AREA_OUTPUTS)
sizes = {n: os.path.getsize(os.path.join(board, n)) for n in OUTPUTS}
restore(board, OUTPUTS, AREA_OUTPUTS)
(w0, c0, m0), (w1, c1, m1) = best["QELT.CFG"], best["QELT-CALLERS.CFG"]
print("listings for callers on 100x1000: %.3f s with AVAIL and AVAILANSI alone, %.3f s with "
      "every new output: %+.1f%% (processor time %.3f s and %.3f s: %+.1f%%; peak memory "
      "%.1f and %.1f MiB)" % (w0, w1, (w1 / w0 - 1) * 100, c0, c1, (c1 / c0 - 1) * 100,
                             m0 / 1024, m1 / 1024))
print("  sizes: " + ", ".join("%s %d" % (n, sizes[n]) for n in OUTPUTS))
PY

# "/U" on 1,000 new archives, half of them with a FILE_ID.DIZ: qelt with DIZ
# and without it (every file gets the UPDATE text), and the difference per
# archive, which is the cost of opening and searching one archive.
diz_board="$bench_dir/board-diz"
if [ ! -f "$diz_board/bench.stats" ]; then
  python3 "$here/gen_diz_board.py" "$diz_board" 1000 >/dev/null
fi
archives=$(awk '$1 == "archives" {print $2}' "$diz_board/bench.stats")
qelt_diz_once() { (cd "$1" && "$qelt" QELT.CFG >/dev/null); }
qelt_nodiz_once() { (cd "$1" && "$qelt" NODIZ.CFG >/dev/null); }
# median_time <command> <board>: the median wall time of $runs runs, each
# from the catalogues as generated.
median_time() {
  local -a times=()
  local i
  for ((i = 0; i < runs; i++)); do
    restore "$2"
    timed "$1" "$2"
    times+=("$elapsed")
  done
  median "${times[@]}"
}
restore "$diz_board"
qelt_diz_once "$diz_board"
with_diz=$(median_time qelt_diz_once "$diz_board")
without_diz=$(median_time qelt_nodiz_once "$diz_board")
restore "$diz_board"
echo
printf '%-16s %9s %9s %9s %13s %13s\n' board archives diz_s nodiz_s ms/archive diz_ms/archive
printf '%-16s %9d %9.3f %9.3f %13.3f %13.3f\n' "diz" "$archives" "$with_diz" "$without_diz" \
  "$(calc "$with_diz * 1000 / $archives")" "$(calc "($with_diz - $without_diz) * 1000 / $archives")"

# The directory search on its own, beside a plain stat() loop and a plain
# readdir() pass over the same directory of 50,000 files.
if [ -x "$build/dir_search_bench" ]; then
  echo
  "$build/dir_search_bench" --benchmark_counters_tabular=true 2>/dev/null | grep -E '^(BM_|Benchmark|-)'
fi
