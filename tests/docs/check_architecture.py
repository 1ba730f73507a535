#!/usr/bin/env python3
"""Checks that docs/ARCHITECTURE.md lists each layer's packages as
cmake/WardexLayers.cmake declares them: for every WARDEX_PACKAGES_<layer>,
the map holds a table opened by the line "<!-- packages: <layer> -->" with
one row per package, in the declared order, each a short line.

    check_architecture.py SOURCE_DIR
"""
import re
import sys

MAX_LINE = 160  # characters of a package's description


def declared_packages(cmake_text):
    layers = {}
    for m in re.finditer(r"set\(WARDEX_PACKAGES_(\w+)\s+([^)]*)\)", cmake_text):
        layers[m.group(1)] = m.group(2).split()
    return layers


def listed_packages(doc_lines, problems):
    tables = {}
    layer = None
    for number, line in enumerate(doc_lines, 1):
        m = re.match(r"<!-- packages: (\w+) -->\s*$", line)
        if m:
            layer = m.group(1)
            if layer in tables:
                problems.append(f"line {number}: a second table for layer {layer}")
            tables[layer] = []
            continue
        if layer is None:
            continue
        if not line.startswith("|"):
            if tables[layer]:
                layer = None
            continue
        row = re.match(r"\| `([^`]+)` \| (.*) \|\s*$", line)
        if row:
            tables[layer].append((row.group(1), row.group(2), number))
        elif not re.match(r"\|\s*Package\s*\||\|[-| ]+\|\s*$", line):
            problems.append(f"line {number}: not a package row: {line.strip()}")
    return tables


def main():
    top = sys.argv[1]
    cmake_text = open(f"{top}/cmake/WardexLayers.cmake").read()
    doc_lines = open(f"{top}/docs/ARCHITECTURE.md").read().split("\n")
    declared = declared_packages(cmake_text)
    problems = []
    tables = listed_packages(doc_lines, problems)
    for layer, packages in declared.items():
        rows = tables.get(layer)
        if rows is None:
            problems.append(f"layer {layer}: no table '<!-- packages: {layer} -->'")
            continue
        names = [name for name, _, _ in rows]
        if names != packages:
            problems.append(f"layer {layer}: the map lists {' '.join(names)}; "
                            f"the build declares {' '.join(packages)}")
        for name, text, number in rows:
            if not text.strip():
                problems.append(f"line {number}: package {name} has no description")
            elif len(text) > MAX_LINE:
                problems.append(f"line {number}: the line of package {name} is "
                                f"{len(text)} characters long (at most {MAX_LINE})")
    for layer in tables:
        if layer not in declared:
            problems.append(f"layer {layer}: a table, but the build declares no packages for it")
    for p in problems:
        print(f"docs/ARCHITECTURE.md: {p}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
