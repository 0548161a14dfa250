#!/usr/bin/env python3
"""The web listing in a real browser.

usage: check_page.py <qelt> <board> <artefacts>

Runs qelt on a copy of the board (its configuration names AVAIL, AVAILHTML
with LISTAREAS, and AVAILJSON; a HEADER line with DOS box drawing and the
characters HTML reserves is added to the copy), with a local web server
serving the copy's root (Python's http.server on a free port, started here
and stopped by its process id) and HTMLBASE set to it. Then it checks the
page with headless Chromium and tidy:

  - the page's visible text (the DOM as Chromium built it, tags removed,
    entities decoded) equals the ASCII listing decoded from CP437, line for
    line, line ends aside: anchors and links add no text; the clock's
    readings are masked, since each listing reads the clock for itself;
  - the computed colour of a present file's name, of a missing file's line
    and of an area heading is the one the configuration gives;
  - clicking each line of the area index scrolls the page to that area's
    heading (to the page's end, for an area too near it to reach the top);
  - every present file's link (as many as the JSON listing counts present
    files) is fetched from the web server and gives the bytes of the file
    its line names, in its area's directory;
  - `tidy -e` finds no error and no warning.

The copy also writes the new-files listing (AVAILNEW and AVAILNEWHTML, today's
files: a few of the board's are dated now, the rest years ago); its page
must show the ASCII new-files listing in the same way.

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
import urllib.parse
import urllib.request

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

# The new-files listing, added to the copy's configuration.
NEW_FILES = b"AVAILNEW, NEWFILES.TXT\r\nAVAILNEWHTML, NEWFILES.HTM\r\nNEWDAYS, 0\r\n"
# The files of the copy dated today; every other file is dated years ago.
NEW_TODAY = ("areas/utils/calc.txt", "areas/games/go.txt")
LONG_AGO = 946684800  # 2000-01-01


# Reports what the check needs from the rendered page, as JSON in an element
# of its own. Only the test's copy of the page holds it.
PROBE = """<script>
(function () {
  const spans = Array.from(document.querySelectorAll('pre span'));
  const find = re => spans.find(s => re.test(s.textContent));
  const colour = el => el ? getComputedStyle(el).color : 'none';
  const link = document.querySelector('pre a[href]:not([href^="#"])');
  const out = {
    name: colour(link),
    nameText: link ? link.textContent : '',
    href: link ? link.getAttribute('href') : '',
    missing: colour(find(/\\*MISSING/)),
    heading: colour(find(/^Area +1 +- /)),
    clicks: [],
  };
  const report = () => {
    const r = document.createElement('div');
    r.id = 'probe';
    r.textContent = JSON.stringify(out);
    document.body.appendChild(r);
  };
  // Each index line clicked in turn; where the page went is read once the
  // click has had its effect.
  const index = Array.from(document.querySelectorAll('pre a[href^="#"]'));
  const click = i => {
    if (i === index.length) return report();
    window.scrollTo(0, 0);
    index[i].click();
    setTimeout(() => {
      const id = index[i].getAttribute('href').slice(1);
      const target = document.getElementById(id);
      const bottom = document.documentElement.scrollHeight - window.innerHeight;
      out.clicks.push({
        href: index[i].getAttribute('href'),
        line: index[i].textContent,
        hash: location.hash,
        found: !!target,
        top: target ? target.getBoundingClientRect().top : null,
        scrolled: window.scrollY,
        atBottom: window.scrollY >= bottom - 1,
        shown: window.innerHeight,
      });
      click(i + 1);
    }, 50);
  };
  click(0);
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
        elif keyword in ("AVAIL", "AVAILHTML", "AVAILJSON", "HTMLBASE"):
            fields[keyword] = values[0]
        elif keyword == "AREA":
            # The area's directory as a path below the root, "/" between
            # its parts, in capitals: the host finds it in any case.
            path = values[1].replace("\\", "/").upper()
            fields.setdefault("areas", []).append(path.rstrip("/") + "/" if path else "")
    for needed in ("name", "missing", "heading", "AVAIL", "AVAILHTML", "AVAILJSON", "HTMLBASE",
                   "areas"):
        if needed not in fields:
            fail("the board's configuration has no " + needed)
    return fields


class WebServer:
    """Python's http.server serving a directory on a free port of the
    loopback interface; stopped by its process id."""

    def __init__(self, root):
        self.process = subprocess.Popen(
            [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
             "--directory", root],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        # "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
        line = self.process.stdout.readline().decode(errors="replace")
        found = re.search(r"port (\d+)", line)
        if not found:
            self.stop()
            fail("the web server did not start: %r" % line)
        self.base = "http://127.0.0.1:%s/" % found.group(1)

    def stop(self):
        os.kill(self.process.pid, 15)
        self.process.wait(timeout=30)
        self.process.stdout.close()


def check_clicks(probe, areas):
    """Each index line's click brought its area's heading to the top of the
    window, or scrolled to the page's end with the heading in view."""
    clicks = probe["clicks"]
    if len(clicks) != areas:
        fail("the page has %d index links for %d areas" % (len(clicks), areas))
    for n, c in enumerate(clicks, 1):
        where = "the index line %r" % c["line"]
        if c["href"] != "#area-%d" % n or not c["found"]:
            fail("%s links to %r, which is no anchor of area %d" % (where, c["href"], n))
        if c["hash"] != c["href"]:
            fail("%s, clicked, went to %r" % (where, c["hash"]))
        at_top = abs(c["top"]) <= 2
        in_view_at_end = c["atBottom"] and 0 <= c["top"] < c["shown"]
        if not (at_top or in_view_at_end) or (n > 1 and c["scrolled"] <= 0):
            fail("%s, clicked, left its area's heading %.0f px from the window's top"
                 % (where, c["top"]))


def check_links(source, run, settings):
    """Every present file's link gives the file's bytes from the web server;
    returns how many there are."""
    base = settings["HTMLBASE"]
    links = re.findall(r'<a href="([^"#][^"]*)">([^<]*)</a>', source)
    for href, text in links:
        href, text = html.unescape(href), html.unescape(text)
        if not href.startswith(base):
            fail("the link %r of %s does not begin with HTMLBASE %r" % (href, text, base))
        path = urllib.parse.unquote(href[len(base):], errors="strict")
        directory, _, name = path.rpartition("/")
        directory = directory + "/" if directory else ""
        if name.upper() != text or directory.upper() not in settings["areas"]:
            fail("the link %r of %s does not name it in an area's directory" % (href, text))
        with urllib.request.urlopen(href, timeout=30) as response:
            got = response.read()
        with open(os.path.join(run, path), "rb") as f:
            if got != f.read():
                fail("the link %r gives other bytes than %s" % (href, path))
    return len(links)


def check_text(chromium, work, page, ascii_listing):
    """The page's visible text is the ASCII listing decoded from CP437, line
    for line; returns the lines shown."""
    decoded = subprocess.run(["iconv", "-f", "CP437", "-t", "UTF-8", ascii_listing],
                             capture_output=True, check=True).stdout.decode("utf-8")
    expected = listing_lines(decoded)
    dom = run_chromium(chromium, ["--dump-dom", "file://" + page], work)
    shown = listing_lines(pre_text(dom))
    name = os.path.basename(page)
    for n, (want, got) in enumerate(zip(expected, shown), 1):
        if want != got:
            fail("line %d of %s shows\n  %r\nwhere the ASCII listing has\n  %r"
                 % (n, name, got, want))
    if len(expected) != len(shown):
        fail("%s shows %d lines, the ASCII listing has %d" % (name, len(shown), len(expected)))
    return shown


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
    server = None
    try:
        run = os.path.join(work, "board")
        shutil.copytree(board, run)
        server = WebServer(run)
        config_path = os.path.join(run, "QELT.CFG")
        with open(config_path, "rb") as f:
            config = f.read()
        config, count = re.subn(rb"(?im)^HTMLBASE,.*$", b"HTMLBASE, " + server.base.encode(),
                                config)
        if count != 1:
            fail("the board's configuration has %d HTMLBASE lines" % count)
        with open(config_path, "wb") as out:
            out.write(config + EXTRA_HEADER + NEW_FILES)
        for top, _, files in os.walk(os.path.join(run, "areas")):
            for f in files:
                os.utime(os.path.join(top, f), (LONG_AGO, LONG_AGO))
        for f in NEW_TODAY:
            if not os.path.exists(os.path.join(run, f)):
                fail("the example board has no " + f)
            os.utime(os.path.join(run, f))
        with open(config_path, "rb") as f:
            settings = configured(f.read())
        done = subprocess.run([qelt, "QELT.CFG"], cwd=run, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120, check=False)
        if done.returncode != 0:
            fail("qelt: status %d\n%s" % (done.returncode, done.stdout.decode(errors="replace")))
        page = os.path.join(run, settings["AVAILHTML"])
        ascii_listing = os.path.join(run, settings["AVAIL"])

        # The ASCII listings as a converter of its own decodes them.
        shown = check_text(chromium, work, page, ascii_listing)
        if "─" not in "".join(shown) or "a & b < c > d" not in "".join(shown):
            fail("the added HEADER line is not on the page")
        shown = check_text(chromium, work, os.path.join(run, "NEWFILES.HTM"),
                           os.path.join(run, "NEWFILES.TXT"))
        for f in NEW_TODAY:
            if not any(line.startswith(os.path.basename(f).upper()) for line in shown):
                fail("the new-files page does not show " + f)

        # The computed colours, through a copy of the page with a probe.
        with open(page, encoding="utf-8") as f:
            source = f.read()
        if "<script" in source:
            fail("the page holds a script")
        probed = os.path.join(run, "probed.htm")
        with open(probed, "w", encoding="utf-8") as out:
            out.write(source.replace("</body>", PROBE + "</body>"))
        dom = run_chromium(chromium, ["--run-all-compositor-stages-before-draw",
                                      "--virtual-time-budget=20000", "--window-size=800,600",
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
        check_clicks(probe, len(settings["areas"]))

        with open(os.path.join(run, settings["AVAILJSON"]), encoding="utf-8") as f:
            present = sum(a["figures"]["files"] for a in json.load(f)["areas"])
        fetched = check_links(source, run, settings)
        if fetched != present:
            fail("the page links %d files, the JSON listing counts %d present" % (fetched, present))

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
        print("page checked: %d index lines clicked, %d links fetched; screenshot in %s"
              % (len(probe["clicks"]), fetched, shot))
        return 0
    finally:
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
