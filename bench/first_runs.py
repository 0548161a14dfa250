"""First runs of qelt on a benchmark board under several configurations.

The runs of the configurations take turns, so that all meet the same load;
before each run the board's catalogues are put back as generated and the
outputs of the run before are removed. For each configuration the best of
its runs is kept: the least wall time, the least processor time (user and
system, which a busy machine disturbs less) and the most peak memory.
"""

import glob
import os
import shutil
import subprocess
import sys
import time


def restore(board, outputs, area_outputs=()):
    """Puts back the catalogues and removes the outputs: `outputs` in the
    board's directory, `area_outputs` in every area's."""
    for f in glob.glob(os.path.join(board, "pristine", "*.BBS")):
        area = os.path.basename(f)[:-len(".BBS")]
        shutil.copyfile(f, os.path.join(board, area, "FILES.BBS"))
        for name in area_outputs:
            if os.path.exists(os.path.join(board, area, name)):
                os.remove(os.path.join(board, area, name))
    for name in outputs:
        if os.path.exists(os.path.join(board, name)):
            os.remove(os.path.join(board, name))


def once(qelt, board, config, outputs, area_outputs):
    """One first run: its wall time, processor time and peak memory (KiB)."""
    restore(board, outputs, area_outputs)
    start = time.perf_counter()
    child = subprocess.Popen([qelt, config], cwd=board, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("qelt %s: status %d" % (config, status))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def best_of(qelt, board, runs, configs, outputs, area_outputs=()):
    """{config: (wall, cpu, peak)}, the best of `runs` turns. The last run's
    outputs are left in place."""
    best = {}
    for _ in range(runs):
        for config in configs:
            wall, cpu, peak = once(qelt, board, config, outputs, area_outputs)
            old = best.get(config, (wall, cpu, peak))
            best[config] = (min(old[0], wall), min(old[1], cpu), max(old[2], peak))
    return best
