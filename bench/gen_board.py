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
# Boards made by another version of this generator are made again.
GENERATOR = 2
MISSING_TEXT = "** missing ** "
UPDATE_TEXT = "New upload"
COLOUR = 9  # the length of every colour prefix of the board: ESC "[0;" 4 characters "m"
EXTENSIONS = [".ZIP", ".ARJ", ".LZH", ".TXT", ".EXE"]
WORDS = ("archive utility game text viewer editor compiler driver patch update demo "
         "library source docs menu door tool disk copy sort font sound music image").split()


def description(rng):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 9)))


def name_field(name):
    """The name field's length: 12 and a blank; a longer name stands whole."""
    return max(len(name), 12) + 1


def plain(n):
    """The length of a number in its plain form: sign position, digits, blank."""
    return len(str(abs(n))) + 2


class Listed:
    """What an area puts into the two listings: byte counts and file figures."""

    def __init__(self):
        self.ascii = 0
        self.ansi = 0
        self.files = 0
        self.bytes = 0

    def add(self, ascii_bytes, colours):
        self.ascii += ascii_bytes
        self.ansi += ascii_bytes + colours * COLOUR

    def non_file(self, entry):
        self.add(len(entry) + 2, 1)

    def present(self, name, description, size):
        self.files += 1
        self.bytes += size
        self.add(name_field(name) + 9 + 10 + len(description) + 2, 4)

    def missing(self, name, description):
        self.add(name_field(name) + len(MISSING_TEXT) + len(description) + 2, 3)


def make_area(root, index, files, switches, rng):
    """Writes one area; returns its name, the number of entries its catalogue
    gives after the run, and what the run lists for it."""
    name = "area%03d" % index
    path = os.path.join(root, name)
    os.makedirs(path, exist_ok=True)
    listed = Listed()
    entries = []  # (text with its continuation lines, size or None when missing)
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
        excluded = fname.endswith(".BAK")
        if i % 20 == 7:  # not named by the catalogue
            if "/U" in switches and not excluded:
                new_files += 1
                listed.present(fname, UPDATE_TEXT, size)
            continue
        shown = fname.lower() if i % 3 == 0 else fname
        entries.append([shown + "  " + description(rng), None if excluded else size])
    for i in range(files * 3 // 100):  # entries whose file is missing
        entries.append(["GONE%04d.ZIP  %s" % (i, description(rng)), -1])
    rng.shuffle(entries)
    lines = []
    headings = 0
    for n, entry in enumerate(entries):
        if n % 50 == 0:
            heading = "  ---- Section %d ----" % (n // 50 + 1)
            lines += ["", heading]
            listed.non_file("")
            listed.non_file(heading)
            headings += 2
        lines.append(entry[0])
        if n % 4 == 0:
            for _ in range(rng.randint(1, 3)):
                more = "+ " + description(rng)
                lines.append(more)
                entry[0] += "\r\n" + more
        text, size = entry
        shown, desc = text.split("  ", 1)
        if size is None:
            pass  # excluded: never listed
        elif size < 0:
            if "/M" in switches:
                listed.missing(shown, desc)
        else:
            listed.present(shown, desc, size)
    text = "".join(line + "\r\n" for line in lines)
    with open(os.path.join(path, "FILES.BBS"), "w", newline="", encoding="ascii") as out:
        out.write(text)
    return name, len(entries) + headings + new_files, listed


def listing_sizes(areas):
    """The sizes of the ASCII and the ANSI listing of a run over the areas, a
    list of (description, path, Listed), with the configuration main writes,
    each without the banner line's text (the version of qelt gives it)."""
    ascii_bytes = 2 + 2 + 2
    ansi_bytes = COLOUR + 2 + 2 + 2 + len("\x1b[0m") + 2
    common = len("Files as of ") + 10 + 1 + 8 + 2  # HEADER
    colours = 1
    for n, (desc, path, _) in enumerate(areas, 1):
        common += max(4 + plain(n), 9) + len(desc) + 2  # LISTAREAS
    common += 2
    files = size = 0
    for n, (desc, path, listed) in enumerate(areas, 1):
        common += len("Area ") + plain(n) + len(": ") + len(desc) + len(" in ") + len(path) + 2
        common += plain(listed.files) + len(" files with ") + plain(listed.bytes) + len(" bytes") + 2
        colours += 2
        ascii_bytes += listed.ascii
        ansi_bytes += listed.ansi
        files += listed.files
        size += listed.bytes
    common += plain(files) + len(" files with ") + plain(size) + len(" bytes in all") + 2
    colours += 1
    return ascii_bytes + common, ansi_bytes + common + colours * COLOUR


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
        'MISSING, "%s"' % MISSING_TEXT,
        "UPDATE, " + UPDATE_TEXT,
        "HEADER, 1;37, Files as of !A !B",
        "DIRHEADER, 1;33, Area !D: !E in !F",
        "DIRFOOTER, 0;37, !H files with !I bytes",
        "FOOTER, 1;32, !J files with !K bytes in all",
    ]
    entries = 0
    areas = []
    for a in range(1, args.areas + 1):
        switches = SWITCHES[(a - 1) % len(SWITCHES)]
        name, count, listed = make_area(root, a, args.files, switches, rng)
        entries += count
        areas.append(("Area %d" % a, name + "/", listed))
        shutil.copyfile(os.path.join(root, name, "FILES.BBS"),
                        os.path.join(root, "pristine", name + ".BBS"))
        config.append("AREA, Area %d, %s/, %s" % (a, name, switches))
    with open(os.path.join(root, "QELT.CFG"), "w", newline="") as out:
        out.write("".join(line + "\r\n" for line in config))
    with open(os.path.join(root, "bench.stats"), "w") as out:
        out.write("generator %d\n" % GENERATOR)
        out.write("areas %d\nfiles %d\nentries %d\n" % (args.areas, args.areas * args.files, entries))
        out.write("ascii_bytes_but_banner %d\nansi_bytes_but_banner %d\n" % listing_sizes(areas))


if __name__ == "__main__":
    sys.exit(main())
