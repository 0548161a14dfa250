#!/usr/bin/env python3
"""The web listing in a real browser.

usage: check_page.py <qelt> <board> <artefacts>

Runs qelt on a copy of the board (its configuration names AVAIL and
AVAILHTML; a HEADER line with DOS box drawing and the characters HTML
reserves is added to the copy), then checks the page with headless Chromium
and tidy:

  - the page's visible text (the DOM as Chromium built it, tags removed,
    entities decoded) equals the ASCII listing decoded from CP437, line for
    line, line ends aside; the clock's readings are masked, since each
    listing reads the clock for itself;
  - the computed colour of a present file's name, of a missing file's line
    and of an area heading is the one the configuration gives;
  - `tidy -e` finds no error and no warning.

It saves a screenshot of the page as <artefacts>/example-board.png. Without
chromium or tidy it exits 77 (skipped), unless CI is set: CI installs both.
"""

import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

# The VGA text palette in the order of the SGR colour numbers; 8 to 15 bright.
PALETTE = [
    (0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0),
    (0, 0, 170), (170, 0, 170), (0, 170, 170), (170, 170, 170),
    (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85),
    (85, 85, 255), (255, 85, 255), (85, 255, 255), (255, 255, 255),
]

# Added to the copy's configuration, in CP437: a frame, shades, accented
# letters, Greek, and the characters that HTML escapes.
EXTRA_HEADER = (b'HEADER, 1;37, "  \xda\xc4\xc4\xbf \xb0\xb1\xb2\xdb caf\x82 \xe1\xe3\xe4 '
                b'a & b < c > d \xc0\xc4\xc4\xd9"\r\n')

# Reports what the check needs from the rendered page, as JSON in an element
# of its own. Only the test's copy of the page holds it.
PROBE = """<script>
(function () {
  const spans = Array.from(document.querySelectorAll('pre span'));
  const find = re => spans.find(s => re.test(s.textContent));
  const colour = el => el ? getComputedStyle(el).color : 'none';
  const link = document.querySelector('pre a');
  const out = {
    name: colour(link),
    nameText: link ? link.textContent : '',
    href: link ? link.getAttribute('href') : '',
    missing: colour(find(/\\*MISSING/)),
    heading: colour(find(/^Area +1 +- /)),
  };
  const r = document.createElement('div');
  r.id = 'probe';
  r.textContent = JSON.stringify(out);
  document.body.appendChild(r);
})();
</script>
"""


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def chromium_command():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def run_chromium(chromium, args, work):
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    command = [chromium, "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # the sandbox refuses to run as root
    # A guard against a hang, not a measure of speed.
    done = subprocess.run(command + args, capture_output=True, timeout=180, check=False)
    if done.returncode != 0:
        fail("chromium %s: status %d\n%s" % (args[-2:], done.returncode,
                                               done.stderr.decode(errors="replace")))
    return done.stdout.decode("utf-8")


class PreText(html.parser.HTMLParser):
    """The text of the first pre block, tags removed, entities decoded."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth = 0
        self.done = False
        self.parts = []

    def handle_starttag(self, tag, attrs):
        if tag == "pre" and not self.done:
            self.depth += 1

    def handle_endtag(self, tag):
        if tag == "pre" and self.depth:
            self.depth -= 1
            self.done = True

    def handle_data(self, data):
        if self.depth:
            self.parts.append(data)


def pre_text(dom):
    parser = PreText()
    parser.feed(dom)
    parser.close()
    return "".join(parser.parts)


def listing_lines(text):
    text = re.sub(r"\d\d:\d\d:\d\d", "HH:MM:SS", text.replace("\r\n", "\n"))
    return text.rstrip("\n").split("\n")


def sgr_colour(value):
    """The foreground an SGR colour field shows in, as Chromium writes it."""
    fg, bold = 7, False
    for p in ("0;" + value).split(";"):
        n = int(p) if p else 0
        if n == 0:
            fg, bold = 7, False
        elif n == 1:
            bold = True
        elif 30 <= n <= 37:
            fg = n - 30
    return "rgb(%d, %d, %d)" % PALETTE[fg + (8 if bold else 0)]


def configured(config):
    """The settings of the configuration that the check needs."""
    fields = {}
    for line in config.decode("cp437").splitlines():
        keyword, _, rest = line.partition(",")
        keyword = keyword.strip().upper()
        values = [v.strip().strip('"') for v in rest.split(",")]
        if keyword == "COLOR":
            fields["name"], fields["missing"] = values[0], values[4]
        elif keyword == "DIRHEADER" and "heading" not in fields:
            fields["heading"] = values[0]
        elif keyword in ("AVAIL", "AVAILHTML", "HTMLBASE"):
            fields[keyword] = values[0]
    for needed in ("name", "missing", "heading", "AVAIL", "AVAILHTML", "HTMLBASE"):
        if needed not in fields:
            fail("the board's configuration has no " + needed)
    return fields


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    qelt, board, artefacts = (os.path.abspath(a) for a in sys.argv[1:])
    chromium = chromium_command()
    tidy = shutil.which("tidy")
    if not chromium or not tidy:
        missing = " and ".join(n for n, p in (("chromium", chromium), ("tidy", tidy)) if not p)
        if os.environ.get("CI"):
            fail(missing + " not installed (.ci/run installs them)")
        print("SKIPPED: " + missing + " not installed")
        return SKIPPED

    work = tempfile.mkdtemp(prefix="qelt-browser-")
    try:
        run = os.path.join(work, "board")
        shutil.copytree(board, run)
        config_path = os.path.join(run, "QELT.CFG")
        with open(config_path, "ab") as out:
            out.write(EXTRA_HEADER)
        with open(config_path, "rb") as f:
            settings = configured(f.read())
        done = subprocess.run([qelt, "QELT.CFG"], cwd=run, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120, check=False)
        if done.returncode != 0:
            fail("qelt: status %d\n%s" % (done.returncode, done.stdout.decode(errors="replace")))
        page = os.path.join(run, settings["AVAILHTML"])
        ascii_listing = os.path.join(run, settings["AVAIL"])

        # The ASCII listing as a converter of its own decodes it.
        decoded = subprocess.run(["iconv", "-f", "CP437", "-t", "UTF-8", ascii_listing],
                                 capture_output=True, check=True).stdout.decode("utf-8")
        expected = listing_lines(decoded)
        dom = run_chromium(chromium, ["--dump-dom", "file://" + page], work)
        shown = listing_lines(pre_text(dom))
        for n, (want, got) in enumerate(zip(expected, shown), 1):
            if want != got:
                fail("line %d of the page shows\n  %r\nwhere the ASCII listing has\n  %r"
                     % (n, got, want))
        if len(expected) != len(shown):
            fail("the page shows %d lines, the ASCII listing has %d" % (len(shown), len(expected)))
        if "─" not in "".join(shown) or "a & b < c > d" not in "".join(shown):
            fail("the added HEADER line is not on the page")

        # The computed colours, through a copy of the page with a probe.
        with open(page, encoding="utf-8") as f:
            source = f.read()
        if "<script" in source:
            fail("the page holds a script")
        probed = os.path.join(run, "probed.htm")
        with open(probed, "w", encoding="utf-8") as out:
            out.write(source.replace("</body>", PROBE + "</body>"))
        dom = run_chromium(chromium, ["--run-all-compositor-stages-before-draw",
                                      "--dump-dom", "file://" + probed], work)
        found = re.search(r'<div id="probe">(.*?)</div>', dom)
        if not found:
            fail("the probe gave no result")
        probe = json.loads(html.unescape(found.group(1)))
        for role in ("name", "missing", "heading"):
            want = sgr_colour(settings[role])
            if probe[role] != want:
                fail("the %s shows in %s, the configuration gives %s" % (role, probe[role], want))
        if not probe["href"].startswith(settings["HTMLBASE"]) or not probe["nameText"]:
            fail("the first name's link is %r on %r" % (probe["href"], probe["nameText"]))
        target = probe["href"][len(settings["HTMLBASE"]):]
        if target.upper() != probe["nameText"] or not os.path.exists(
                os.path.join(run, "areas", "utils", target)):
            fail("the link %r does not name %s as it stands on disk" % (target, probe["nameText"]))

        checked = subprocess.run([tidy, "-e", "-q", page], capture_output=True, check=False)
        if checked.returncode != 0:
            fail("tidy: status %d\n%s" % (checked.returncode,
                                           checked.stderr.decode(errors="replace")))

        os.makedirs(artefacts, exist_ok=True)
        shot = os.path.join(artefacts, "example-board.png")
        run_chromium(chromium, ["--hide-scrollbars", "--window-size=800,1400",
                                "--screenshot=" + shot, "file://" + page], work)
        if not os.path.getsize(shot):
            fail("no screenshot")
        print("page checked; screenshot in " + shot)
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
