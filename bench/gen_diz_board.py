#!/usr/bin/env python3
"""Generates the DIZ benchmark board: one area of new archives for "/U".

The area holds N archives that its empty FILES.BBS does not name, half zip
and half tar.gz, each with a program file of a few KiB; every second one also
holds a FILE_ID.DIZ of ten lines of up to 45 characters. QELT.CFG sets DIZ,
NODIZ.CFG is the same board without it. pristine/ holds the empty catalogue,
so that a run's appended lines can be undone.
"""

import argparse
import io
import os
import random
import shutil
import sys
import tarfile
import zipfile

WORDS = ("archive utility game text viewer editor compiler driver patch update demo "
         "library source docs menu door tool disk copy sort font sound music image").split()
WHEN = (1990, 7, 29, 12, 0, 0)


def diz_text(rng):
    lines = []
    for _ in range(10):
        line = ""
        while True:
            word = rng.choice(WORDS)
            if len(line) + len(word) + 1 > 45:
                break
            line = (line + " " + word).strip()
        lines.append(line)
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def members(rng, with_diz):
    body = bytes(rng.getrandbits(8) for _ in range(rng.randint(1024, 8192)))
    out = [("PROGRAM.EXE", body)]
    if with_diz:
        out.append(("FILE_ID.DIZ", diz_text(rng)))
    return out


def write_zip(path, items):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in items:
            z.writestr(zipfile.ZipInfo(name, WHEN), data)


def write_tgz(path, items):
    with tarfile.open(path, "w:gz") as t:
        for name, data in items:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mtime = 649252800
            t.addfile(info, io.BytesIO(data))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir", help="the board's directory (made anew)")
    parser.add_argument("archives", type=int)
    parser.add_argument("--seed", type=int, default=729)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    root = args.dir
    if os.path.exists(root):
        shutil.rmtree(root)
    area = os.path.join(root, "area")
    os.makedirs(area)
    os.makedirs(os.path.join(root, "pristine"))
    for i in range(args.archives):
        items = members(rng, i % 2 == 0)
        if i % 4 < 2:
            write_zip(os.path.join(area, "U%05d.ZIP" % i), items)
        else:
            write_tgz(os.path.join(area, "U%05d.TGZ" % i), items)
    open(os.path.join(area, "FILES.BBS"), "wb").close()
    shutil.copyfile(os.path.join(area, "FILES.BBS"), os.path.join(root, "pristine", "area.BBS"))
    config = [
        "AVAIL, avail.txt",
        "NOFILE, FILES.BBS",
        "EXTDESC, +",
        "UPDATE, New upload",
        "AREA, Uploads, area/, /U",
    ]
    for name, extra in (("QELT.CFG", ["DIZ"]), ("NODIZ.CFG", [])):
        with open(os.path.join(root, name), "w", newline="") as out:
            out.write("".join(line + "\r\n" for line in extra + config))
    with open(os.path.join(root, "bench.stats"), "w") as out:
        out.write("archives %d\n" % args.archives)


if __name__ == "__main__":
    sys.exit(main())
