#!/usr/bin/env python3
"""Checks the module layers against the build's own list of links.

Usage: check_layers.py <source dir> <links file>

The links file, written by CMake, has one line per module: "<module>: <the
modules it links>". Every file in src/<module>/ may include the headers of its
own module and the public header (<other>/<other>.h) of a module it links;
unit tests may also take another module's test helpers (<other>/test_*.h).
The links themselves must form layers: no module reaches itself through them.
Prints each breach and exits 1 when there is one.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_0-9]+)/([A-Za-z_0-9.]+)"', re.M)


def main(source_dir, links_file):
    links = {}
    for line in pathlib.Path(links_file).read_text().splitlines():
        name, _, rest = line.partition(":")
        links[name.strip()] = {w.removeprefix("qelt_") for w in rest.split()
                               if w.startswith("qelt_")}
    src = pathlib.Path(source_dir) / "src"
    modules = set(links)
    breaches = []
    for module in sorted(modules):
        for path in sorted((src / module).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for other, header in INCLUDE.findall(path.read_text(errors="replace")):
                if other == module or other not in modules:
                    continue
                where = f"{path.relative_to(source_dir)}: includes {other}/{header}"
                test_helper = path.stem.endswith("_test") and header.startswith("test_")
                if header != f"{other}.h" and not test_helper:
                    breaches.append(f"{where}, a header private to {other}")
                if other not in links[module]:
                    breaches.append(f"{where}, but {module} does not link {other}")
    # No cycle: a module above another cannot also be below it.
    state = {}

    def visit(module, trail):
        if state.get(module) == "done":
            return
        if state.get(module) == "open":
            cycle = trail[trail.index(module):] + [module]
            breaches.append("the links go round: " + " -> ".join(cycle))
            return
        state[module] = "open"
        for other in sorted(links.get(module, ())):
            visit(other, trail + [module])
        state[module] = "done"

    for module in sorted(modules):
        visit(module, [])
    for breach in breaches:
        print(breach)
    if not breaches:
        print(f"{len(modules)} modules, layered; every include is of a module linked")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
