#!/usr/bin/env python3
"""The web page of a UTF-8 board in a real browser.

usage: check_utf8_page.py <qelt> <case> <row>

Runs qelt on a copy of an end-to-end case's board, set up for the row as
tests/e2e/run_case.sh sets it up (input/ copied, setup.sh run with
QELT_E2E_ROW), and checks with headless Chromium that the page's visible
text equals the ASCII listing decoded as UTF-8, line for line, line ends
aside: a byte of no UTF-8 sequence shows as U+FFFD. Without chromium it
exits 77 (skipped), unless CI is set.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_page import (SKIPPED, chromium_command, fail, listing_lines,  # noqa: E402
                        pre_text, run_chromium)


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    qelt, case = (os.path.abspath(a) for a in sys.argv[1:3])
    row = sys.argv[3]
    chromium = chromium_command()
    if not chromium:
        if os.environ.get("CI"):
            fail("chromium not installed (.ci/run installs it)")
        print("SKIPPED: chromium not installed")
        return SKIPPED

    work = tempfile.mkdtemp(prefix="qelt-utf8-page-")
    try:
        run = os.path.join(work, "board")
        shutil.copytree(os.path.join(case, "input"), run)
        subprocess.run(["bash", os.path.join(case, "setup.sh")], cwd=run, check=True,
                       env=dict(os.environ, QELT_E2E_ROW=row, TZ="UTC"))
        with open(os.path.join(run, "QELT.CFG"), "rb") as f:
            config = f.read()
        if not re.search(rb"(?im)^CHARSET, *UTF-8\r?$", config):
            fail("the row's configuration is no UTF-8 board")
        names = {k.decode(): v.decode() for k, v in
                 re.findall(rb"(?im)^(AVAIL|AVAILHTML), *(\S+)\r?$", config)}
        done = subprocess.run([qelt, "QELT.CFG"], cwd=run, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120, check=False)
        if done.returncode != 0:
            fail("qelt: status %d\n%s" % (done.returncode, done.stdout.decode(errors="replace")))

        with open(os.path.join(run, names["AVAIL"]), "rb") as f:
            raw = f.read()
        if b"\xfc" not in raw:
            fail("the ASCII listing holds no byte of no UTF-8 sequence to show as U+FFFD")
        expected = listing_lines(raw.decode("utf-8", errors="replace"))
        dom = run_chromium(chromium, ["--dump-dom", "file://" + os.path.join(run, names["AVAILHTML"])],
                           work)
        shown = listing_lines(pre_text(dom))
        for n, (want, got) in enumerate(zip(expected, shown), 1):
            if want != got:
                fail("line %d of the page shows\n  %r\nwhere the ASCII listing has\n  %r"
                     % (n, got, want))
        if len(expected) != len(shown):
            fail("the page shows %d lines, the ASCII listing has %d" % (len(shown), len(expected)))
        print("page checked: %d lines equal the ASCII listing decoded as UTF-8" % len(shown))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
