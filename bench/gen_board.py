#!/usr/bin/env python3
"""Generates a synthetic board for the benchmark: A areas of F files each.

Every area directory holds F files (empty or sparse, with sizes and dates
spread out) and a FILES.BBS in random order with section headings, empty
lines, continuation lines, entries of missing files and of excluded (.BAK)
files, and files it does not name. The areas take turns with the switch
strings /U/S/M/W, /S/K/W, /M, /U/W and none, so every board has the same mix.

Beside the board: QELT.CFG, and pristine/ with a copy of every catalogue, so
that what a run changed ("/U", "/W") can be undone by copying them back.
"""

import argparse
import os
import random
import shutil
import sys

SWITCHES = ["/U/S/M/W", "/S/K/W", "/M", "/U/W", ""]
EXTENSIONS = [".ZIP", ".ARJ", ".LZH", ".TXT", ".EXE"]
WORDS = ("archive utility game text viewer editor compiler driver patch update demo "
         "library source docs menu door tool disk copy sort font sound music image").split()


def description(rng):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 9)))


def make_area(root, index, files, switches, rng):
    """Writes one area; returns the entries its catalogue gives after the run."""
    name = "area%03d" % index
    path = os.path.join(root, name)
    os.makedirs(path, exist_ok=True)
    entries = []  # (text with its continuation lines)
    new_files = 0
    for i in range(files):
        if i % 50 == 49:
            fname = "B%07d.BAK" % i  # excluded by NOFILE *.BAK
        else:
            fname = "F%07d%s" % (i, EXTENSIONS[i % len(EXTENSIONS)])
        full = os.path.join(path, fname)
        with open(full, "wb"):
            pass
        size = rng.choice([0, rng.randint(1, 99999), rng.randint(100000, 9999999)])
        if size:
            os.truncate(full, size)
        when = rng.randint(473385600, 1577836800)  # 1985 to 2020
        os.utime(full, (when, when))
        if i % 20 == 7:  # not named by the catalogue
            if "/U" in switches and not fname.endswith(".BAK"):
                new_files += 1
            continue
        listed = fname.lower() if i % 3 == 0 else fname
        entries.append(listed + "  " + description(rng))
    for i in range(files * 3 // 100):  # entries whose file is missing
        entries.append("GONE%04d.ZIP  %s" % (i, description(rng)))
    rng.shuffle(entries)
    lines = []
    for n, entry in enumerate(entries):
        if n % 50 == 0:
            lines.append("")
            lines.append("  ---- Section %d ----" % (n // 50 + 1))
        lines.append(entry)
        if n % 4 == 0:
            for _ in range(rng.randint(1, 3)):
                lines.append("+ " + description(rng))
    text = "".join(line + "\r\n" for line in lines)
    with open(os.path.join(path, "FILES.BBS"), "w", newline="", encoding="ascii") as out:
        out.write(text)
    count = len(entries) + 2 * ((len(entries) + 49) // 50) + new_files
    return name, count


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir", help="the board's directory (made anew)")
    parser.add_argument("areas", type=int)
    parser.add_argument("files", type=int, help="files per area")
    parser.add_argument("--seed", type=int, default=729)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    root = args.dir
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(os.path.join(root, "pristine"))
    config = [
        "REM, a generated benchmark board",
        "AVAIL, avail.txt",
        "AVAILANSI, avail.ans",
        "COLOR, 1;36, 0;32, 0;33, 0;37, 1;31, 1;37",
        "LISTAREAS",
        "NOFILE, FILES.BBS",
        "NOFILE, *.BAK",
        "EXTDESC, +",
        'MISSING, "** missing ** "',
        "UPDATE, New upload",
        "HEADER, 1;37, Files as of !A !B",
        "DIRHEADER, 1;33, Area !D: !E in !F",
        "DIRFOOTER, 0;37, !H files with !I bytes",
        "FOOTER, 1;32, !J files with !K bytes in all",
    ]
    entries = 0
    for a in range(1, args.areas + 1):
        switches = SWITCHES[(a - 1) % len(SWITCHES)]
        name, count = make_area(root, a, args.files, switches, rng)
        entries += count
        shutil.copyfile(os.path.join(root, name, "FILES.BBS"),
                        os.path.join(root, "pristine", name + ".BBS"))
        config.append("AREA, Area %d, %s/, %s" % (a, name, switches))
    with open(os.path.join(root, "QELT.CFG"), "w", newline="") as out:
        out.write("".join(line + "\r\n" for line in config))
    with open(os.path.join(root, "bench.stats"), "w") as out:
        out.write("areas %d\nfiles %d\nentries %d\n" % (args.areas, args.areas * args.files, entries))


if __name__ == "__main__":
    sys.exit(main())
