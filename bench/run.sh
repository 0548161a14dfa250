#!/usr/bin/env bash
# The board benchmark: usage: run.sh <build-dir>
#
# Generates two synthetic boards under $BENCH_DIR (default /tmp/qelt-bench):
# 100 areas of 1,000 files and 10 areas of 50,000 files. On each it times
# qelt and a floor that does the unavoidable work on the same tree (a stat of
# every file and a read of every FILES.BBS), best of $BENCH_RUNS runs (5),
# with the catalogues restored before every run, and prints both times, their
# ratio, entries per second and qelt's peak memory. A third board holds
# 1,000 new archives for "/U", half with a FILE_ID.DIZ: it is timed with DIZ
# and without, and the time per archive printed.
#
# Targets: qelt at most 2x the floor on the first board; time per entry on
# the second within 1.3x of the first; peak memory of the second under 100 MiB;
# under 1 ms per archive with DIZ.
set -euo pipefail
export LC_ALL=C

build=${1:?usage: run.sh <build-dir>}
qelt=$(realpath "$build/qelt")
here=$(cd "$(dirname "$0")" && pwd)
bench_dir=${BENCH_DIR:-/tmp/qelt-bench}
runs=${BENCH_RUNS:-5}
[ -x "$qelt" ] || { echo "no qelt at $qelt" >&2; exit 1; }
mkdir -p "$bench_dir"

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.9f\", $1 }"; }  # calc <expression>
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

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

restore() {  # puts back the catalogues the last run changed
  local board=$1 f
  for f in "$board"/pristine/*.BBS; do
    cp "$f" "$board/$(basename "$f" .BBS)/FILES.BBS"
  done
  rm -f "$board/avail.txt" "$board/avail.ans"
}

floor_once() {
  local board=$1
  find "$board" -type f -printf '%s %T@ %p\n' >/dev/null
  cat "$board"/area*/FILES.BBS >/dev/null
}

qelt_once() {
  (cd "$1" && "$qelt" QELT.CFG >/dev/null)
}

# time_best <what> <board>: the best wall time of $runs runs, in seconds.
time_best() {
  local what=$1 board=$2 best="" t0 t1 t i
  for ((i = 0; i < runs; i++)); do
    restore "$board"
    t0=$(now)
    "$what" "$board"
    t1=$(now)
    t=$(calc "$t1 - $t0")
    if [ -z "$best" ] || less "$t" "$best"; then best=$t; fi
  done
  echo "$best"
}

declare -A per_entry
printf '%-16s %9s %9s %9s %7s %13s %10s\n' board entries floor_s qelt_s ratio entries/s peak_MiB
for spec in "100 1000" "10 50000"; do
  read -r areas files <<<"$spec"
  board="$bench_dir/board-${areas}x${files}"
  if [ ! -f "$board/bench.stats" ]; then
    python3 "$here/gen_board.py" "$board" "$areas" "$files" >/dev/null
  fi
  entries=$(awk '$1 == "entries" {print $2}' "$board/bench.stats")
  restore "$board"
  floor_once "$board"  # warm the caches for both
  qelt_once "$board"
  floor=$(time_best floor_once "$board")
  q=$(time_best qelt_once "$board")
  restore "$board"
  peak=$(cd "$board" && peak_kib "$qelt" QELT.CFG)
  restore "$board"
  per_entry[$spec]=$(calc "$q / $entries")
  printf '%-16s %9d %9.3f %9.3f %7.2f %13.0f %10.1f\n' "${areas}x${files}" "$entries" \
    "$floor" "$q" "$(calc "$q / $floor")" "$(calc "$entries / $q")" "$(calc "$peak / 1024")"
done
printf 'time per entry, 10x50000 against 100x1000: %.2f\n' \
  "$(calc "${per_entry[10 50000]} / ${per_entry[100 1000]}")"

# What the web listing adds to a run on the first board. Target: at most 25%.
# The runs with and without it alternate, so that both meet the same load;
# the best of each is taken, by wall time and by processor time (user and
# system), which a busy machine disturbs less.
board="$bench_dir/board-100x1000"
{ cat "$board/QELT.CFG"; printf 'AVAILHTML, avail.htm\r\nHTMLBASE, https://files.example.org/\r\n'; } \
  >"$board/QELT-HTML.CFG"
python3 - "$qelt" "$board" "$runs" <<'PY'
import glob, os, shutil, subprocess, sys, time

qelt, board, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def restore():
    for f in glob.glob(os.path.join(board, "pristine", "*.BBS")):
        area = os.path.basename(f)[:-len(".BBS")]
        shutil.copyfile(f, os.path.join(board, area, "FILES.BBS"))
    for name in ("avail.txt", "avail.ans", "avail.htm"):
        if os.path.exists(os.path.join(board, name)):
            os.remove(os.path.join(board, name))

def once(config):
    restore()
    start = time.perf_counter()
    child = subprocess.Popen([qelt, config], cwd=board, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("qelt %s: status %d" % (config, status))
    return wall, usage.ru_utime + usage.ru_stime

best = {}
for _ in range(runs):
    for config in ("QELT.CFG", "QELT-HTML.CFG"):
        wall, cpu = once(config)
        old = best.get(config, (wall, cpu))
        best[config] = (min(old[0], wall), min(old[1], cpu))
restore()
(w0, c0), (w1, c1) = best["QELT.CFG"], best["QELT-HTML.CFG"]
print("web listing on 100x1000: %.3f s without, %.3f s with AVAILHTML: %+.1f%% "
      "(processor time %.3f s and %.3f s: %+.1f%%)"
      % (w0, w1, (w1 / w0 - 1) * 100, c0, c1, (c1 / c0 - 1) * 100))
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
restore "$diz_board"
qelt_diz_once "$diz_board"
with_diz=$(time_best qelt_diz_once "$diz_board")
without_diz=$(time_best qelt_nodiz_once "$diz_board")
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
