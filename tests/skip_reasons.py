#!/usr/bin/env python3
"""Says why each skipped test was skipped: usage: skip_reasons.py <junit.xml>

Reads the JUnit file that `ctest --output-junit` writes and prints, for every
test that did not run, its name and its reason: the message of a GoogleTest
GTEST_SKIP(), or the first line of a script's output that begins with
"skipped" (the scripts exit 77 after such a line). A skip without a reason is
named as such. Prints nothing when no test was skipped.
"""
import re
import sys
import xml.etree.ElementTree as ET


def reason_of(output):
    lines = output.splitlines()
    for i, line in enumerate(lines):
        # GoogleTest: "file.cpp:362: Skipped", then the message.
        if re.search(r":\d+: Skipped$", line):
            message = lines[i + 1].strip() if i + 1 < len(lines) else ""
            return message or "(GTEST_SKIP without a message)"
    for line in lines:
        if re.match(r"skipped\b", line, re.IGNORECASE):
            return re.sub(r"^skipped\b:?\s*", "", line, flags=re.IGNORECASE) or line
    return "(the test gave no reason)"


def main():
    if len(sys.argv) != 2:
        print("usage: skip_reasons.py <junit.xml>", file=sys.stderr)
        return 2
    try:
        suite = ET.parse(sys.argv[1]).getroot()
    except (OSError, ET.ParseError) as error:
        print(f"skip_reasons.py: {error}", file=sys.stderr)
        return 1
    skipped = []
    for case in suite.iter("testcase"):
        if case.get("status") != "notrun" or case.find("skipped") is None:
            continue
        out = case.find("system-out")
        skipped.append((case.get("name"), reason_of(out.text if out is not None and out.text else "")))
    if skipped:
        print("Why they were skipped:")
        for name, reason in skipped:
            print(f"\t{name}: {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
