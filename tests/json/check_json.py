#!/usr/bin/env python3
"""The JSON listing of every end-to-end board and of the real catalogues.

usage: check_json.py <qelt> <schema> <e2e-dir> [<corpus-dir>]

For each case of <e2e-dir> (its input/ copied, its setup.sh run, as the
case runner does), qelt runs on every configuration file of the board with
an AVAILJSON line added, twice:

  - as the board is: the JSON listing, when the run writes one, validates
    against the schema;
  - with every area listing its missing files ("/M" as its only switch) and
    no NOFILE line, so that every entry is listed: the listing validates, and
    each area's entries, their lines joined, give back the lines of the
    area's FILES.BBS as they stand after the run, decoded from code page 437
    (from UTF-8 on a board with CHARSET UTF-8, a byte of no sequence as
    U+FFFD) with their ANSI sequences removed.

With <corpus-dir> ($QELT_CORPUS when set), the real catalogues in it are
read in place (each is the
FILES.BBS of an area through a symbolic link) and checked the second way,
without a continuation prefix and with one.

Without Python's jsonschema it exits 77 (skipped), unless CI is set: CI
installs it.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
JSON_NAME = "qelt-check.json"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


# An ANSI sequence as the listings read one: ESC "[", parameter bytes,
# intermediate bytes and a final byte; or ESC, intermediates and a final byte.
# A byte that cannot continue a sequence ends it and stays text; a sequence
# the line's end cuts short is dropped.
SEQUENCE = re.compile(r"\x1b(?:\[[\x30-\x3f]*[\x20-\x2f]*[\x40-\x7e]?|[\x20-\x2f]*[\x30-\x7e]?)")


def catalogue_lines(data, utf8=False):
    """The lines of a catalogue as qelt reads them: up to a Ctrl-Z, each
    ending at CR LF, a lone CR or a lone LF; decoded, sequences removed."""
    text = data.split(b"\x1a", 1)[0]
    lines = re.split(rb"\r\n|\r|\n", text)
    if lines and lines[-1] == b"":
        lines.pop()
    decode = (lambda b: b.decode("utf-8", errors="replace")) if utf8 else (lambda b: b.decode("cp437"))
    return [SEQUENCE.sub("", decode(line)) for line in lines]


def utf8_board(config_path):
    """True when the configuration says CHARSET, UTF-8."""
    with open(config_path, "rb") as f:
        return re.search(rb"(?im)^[ \t]*CHARSET[ \t]*,[ \t]*UTF-?8[ \t]*\r?$", f.read()) is not None


def resolve(base, dos_path):
    """The host path of a DOS path below base, each part found in any case."""
    path = base if not dos_path.replace("\\", "/").startswith("/") else "/"
    for part in dos_path.replace("\\", "/").split("/"):
        if part in ("", "."):
            continue
        if part == "..":
            path = os.path.dirname(path)
            continue
        try:
            names = os.listdir(path)
        except OSError:
            return None
        match = [n for n in names if n.upper() == part.upper()]
        if not match:
            return None
        path = os.path.join(path, part if part in match else match[0])
    return path


def config_files(root):
    for directory, _, files in os.walk(root):
        for name in files:
            if name.upper() == "QELT.CFG":
                yield os.path.join(directory, name)


def every_entry_listed(config):
    """The configuration with each area's switches "/M" and no NOFILE."""
    out = []
    for line in re.split(rb"(?<=\n)", config):
        keyword = line.split(b",", 1)[0].strip().upper()
        if keyword == b"NOFILE":
            continue
        if keyword == b"AREA" and line.count(b",") >= 3 and b'"' not in line:
            end = re.search(rb"\r?\n?$", line).start()
            line = line[:line.rindex(b",")] + b", /M" + line[end:]
        out.append(line)
    return b"".join(out)


def run_qelt(qelt, config_path, extra=b""):
    """Runs qelt on the configuration with AVAILJSON added; the document, or
    None when the run wrote none."""
    directory = os.path.dirname(config_path)
    with open(config_path, "rb") as f:
        config = f.read()
    with open(config_path, "wb") as f:
        f.write(config + b"\r\n" + extra + b"AVAILJSON, " + JSON_NAME.encode() + b"\r\n")
    subprocess.run([qelt, os.path.basename(config_path)], cwd=directory,
                   stdin=subprocess.DEVNULL, capture_output=True, timeout=300, check=False)
    listing = os.path.join(directory, JSON_NAME)
    if not os.path.exists(listing):
        return None
    with open(listing, "rb") as f:
        data = f.read()
    os.remove(listing)
    try:
        return json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        fail("%s: the JSON listing does not parse: %s" % (config_path, error))


def check_lines(document, config_path, where):
    directory = os.path.dirname(config_path)
    for area in document["areas"]:
        catalogue = resolve(directory, area["path"] + "FILES.BBS")
        joined = [line for entry in area["entries"] for line in entry["lines"]]
        if catalogue is None or not os.path.exists(catalogue):
            if joined:
                fail("%s: area %d has entries but no catalogue" % (where, area["number"]))
            continue
        with open(catalogue, "rb") as f:
            want = catalogue_lines(f.read(), utf8_board(config_path))
        if joined != want:
            for n, (a, b) in enumerate(zip(joined, want), 1):
                if a != b:
                    fail("%s: area %d, line %d: the entries give %r, the catalogue has %r"
                         % (where, area["number"], n, a, b))
            fail("%s: area %d: the entries give %d lines, the catalogue has %d"
                 % (where, area["number"], len(joined), len(want)))


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    try:
        import jsonschema
    except ImportError:
        if os.environ.get("CI"):
            fail("Python's jsonschema is not installed (.ci/run installs it)")
        print("SKIPPED: Python's jsonschema is not installed")
        return SKIPPED
    qelt, schema_path, e2e = (os.path.abspath(a) for a in sys.argv[1:4])
    # The corpus folder: $QELT_CORPUS, else the one given.
    corpus = os.environ.get("QELT_CORPUS") or (sys.argv[4] if len(sys.argv) == 5 else None)
    if corpus and not os.path.isdir(corpus):
        if os.environ.get("CI"):
            fail("no corpus at %r: set QELT_CORPUS to the corpus folder" % corpus)
        print("no corpus at %r: the real catalogues are not checked" % corpus)
        corpus = None
    corpus = os.path.abspath(corpus) if corpus else None
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)

    def validate(document, where):
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.path))
        if errors:
            e = errors[0]
            fail("%s: %s at %s" % (where, e.message, "/".join(str(p) for p in e.path)))

    work = tempfile.mkdtemp(prefix="qelt-json-")
    counts = {"as is": 0, "every entry": 0, "corpus": 0}
    try:
        for case in sorted(os.listdir(e2e)):
            source = os.path.join(e2e, case, "input")
            if not os.path.isdir(source):
                continue
            for form in ("as is", "every entry"):
                board = os.path.join(work, case + "-" + form.replace(" ", "-"))
                shutil.copytree(source, board, symlinks=True)
                setup = os.path.join(e2e, case, "setup.sh")
                env = dict(os.environ, TZ="UTC", LC_ALL="C")
                rows = os.path.join(e2e, case, "rows")
                if os.path.exists(rows):
                    with open(rows) as f:
                        env["QELT_E2E_ROW"] = f.readline().strip()
                if os.path.exists(setup) and subprocess.run(
                        ["bash", setup], cwd=board, env=env, stdin=subprocess.DEVNULL,
                        capture_output=True, check=False).returncode != 0:
                    break  # a case that cannot be set up here
                for config_path in config_files(board):
                    where = "%s (%s)" % (os.path.relpath(config_path, work), form)
                    if form == "every entry":
                        with open(config_path, "rb") as f:
                            changed = every_entry_listed(f.read())
                        with open(config_path, "wb") as f:
                            f.write(changed)
                    document = run_qelt(qelt, config_path)
                    if document is None:
                        continue
                    validate(document, where)
                    if form == "every entry":
                        check_lines(document, config_path, where)
                    counts[form] += 1
        if corpus:
            board = os.path.join(work, "corpus")
            os.mkdir(board)
            areas = []
            for name in sorted(os.listdir(corpus)):
                if not name.lower().endswith(".bbs"):
                    continue
                area = os.path.join(board, "a%02d" % len(areas))
                os.mkdir(area)
                os.symlink(os.path.join(corpus, name), os.path.join(area, "FILES.BBS"))
                areas.append(b"AREA, %s, a%02d/, /M\r\n" % (name.encode(), len(areas)))
            for prefix in (b"", b"EXTDESC, |\r\n", b"EXTDESC, +\r\n"):
                config_path = os.path.join(board, "QELT.CFG")
                with open(config_path, "wb") as f:
                    f.write(b"".join(areas))
                document = run_qelt(qelt, config_path, prefix)
                where = "the corpus (%s)" % (prefix.strip().decode() or "no EXTDESC")
                if document is None:
                    fail(where + ": no JSON listing written")
                if len(document["areas"]) != len(areas):
                    fail("%s: %d areas for %d catalogues" % (where, len(document["areas"]),
                                                            len(areas)))
                validate(document, where)
                check_lines(document, config_path, where)
                counts["corpus"] += len(areas)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if counts["as is"] == 0 or counts["every entry"] == 0:
        fail("no board wrote a JSON listing: %s" % counts)
    print("JSON listings checked: %(as is)d boards as they are, %(every entry)d with every "
          "entry listed, %(corpus)d real catalogues" % counts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
