#!/usr/bin/env python3
"""Checks docs/ARCHITECTURE.md against the build and the code:

- the packages: for every WARDEX_PACKAGES_<layer> of cmake/WardexLayers.cmake,
  the map holds a table opened by the line "<!-- packages: <layer> -->" with
  one row per package, in the declared order, each a short line;
- the layer picture: the table opened by "<!-- layers -->" has one row per
  layer, naming the layers it may link and the prefixes it may include as
  WARDEX_ALLOWED_<layer> and WARDEX_INCLUDES_<layer> declare them;
- the guard of the solver's C interface: every function of src/qrx/api/*.cpp
  that quorix.h declares runs its body under guarded or env_guarded (directly
  or through a helper of the interface that does), save the names listed on
  the line after "<!-- unguarded: qrx -->", which must be exactly the rest;
- the process-wide state: every path of the list of
  tests/sanity/check_process_state.py appears in the table opened by
  "<!-- process-wide state -->", and every path that table names exists;
- the library's C face: the row of `cmps` says "always null" only while no
  shim assigns it, and names the function that does; the names listed on
  the line after "<!-- libwardex step shims -->" are exactly the shims of
  src/main/libwardex/wardex_capi.cpp that step a monitor through its
  interface (->heartbeat, ->reset), each also declared as a C++ function
  in a header of the two monitor packages (the raw steps);
- the SMT IC3 walk-through: every function its step 1 names that is defined
  in caldra/shell/ic3/ic3Cmd.cpp is called by the command's entry point or
  by a function the step names before it, and every other function it names
  is called by one of those.

    check_architecture.py SOURCE_DIR
"""
import glob
import importlib.util
import os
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


def cmake_lists(cmake_text, kind):
    """WARDEX_<kind>_<layer> of the build: layer to its list."""
    out = {}
    for m in re.finditer(r"set\(WARDEX_%s_(\w+)\s*([^)]*)\)" % kind, cmake_text):
        out[m.group(1)] = [w.strip('"') for w in m.group(2).split() if w.strip('"')]
    return out


def table_after(doc_lines, marker):
    """The rows (lists of cells) of the table that follows the marker line,
    with their line numbers; None when the marker is missing."""
    rows = None
    for number, line in enumerate(doc_lines, 1):
        if rows is None:
            if line.strip() == marker:
                rows = []
            continue
        if not line.startswith("|"):
            if rows:
                break
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if all(re.fullmatch(r"-*", c) for c in cells):
            continue
        rows.append((cells, number))
    if rows:
        rows = rows[1:]  # the header
    return rows


def names_in(cell):
    return re.findall(r"`([^`]+)`", cell)


def check_layers(doc_lines, cmake_text, problems):
    allowed = cmake_lists(cmake_text, "ALLOWED")
    includes = cmake_lists(cmake_text, "INCLUDES")
    rows = table_after(doc_lines, "<!-- layers -->")
    if rows is None:
        problems.append("no layer table '<!-- layers -->'")
        return
    seen = set()
    for cells, number in rows:
        if len(cells) < 3 or not names_in(cells[0]):
            problems.append(f"line {number}: not a layer row")
            continue
        layer = names_in(cells[0])[0]
        seen.add(layer)
        if layer not in allowed:
            problems.append(f"line {number}: layer {layer} is not declared by the build")
            continue
        if sorted(names_in(cells[1])) != sorted(allowed[layer]):
            problems.append(f"line {number}: layer {layer} links {' '.join(names_in(cells[1]))} "
                            f"in the map, {' '.join(allowed[layer])} in the build")
        if sorted(names_in(cells[2])) != sorted(includes.get(layer, [])):
            problems.append(f"line {number}: layer {layer} includes "
                            f"{' '.join(names_in(cells[2]))} in the map, "
                            f"{' '.join(includes.get(layer, []))} in the build")
    for layer in allowed:
        if layer not in seen:
            problems.append(f"layer {layer}: no row in the layer table")


def function_bodies(text):
    """Function name to the bodies of its definitions in a C++ text."""
    text = re.sub(r"//[^\n]*", "", text)
    out = {}
    for m in re.finditer(r"(?:^|\n)[A-Za-z_][^;{}()\n]*?\b(\w+)\s*\(([^;{}]*?)\)\s*"
                         r"(?:const\s*)?(?:noexcept\s*)?(?:->\s*[^{;]*)?\{", text):
        name = m.group(1)
        if name in ("if", "for", "while", "switch", "return", "catch"):
            continue
        i, depth = m.end(), 1
        while depth and i < len(text):
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        out.setdefault(name, []).append(text[m.end():i - 1])
    return out


def unguarded_entry_points(top):
    header = open(f"{top}/src/qrx/api/quorix.h").read()
    header = re.sub(r"//[^\n]*|/\*.*?\*/", "", header, flags=re.S)
    declared = set(re.findall(r"\b(qrx_\w+)\s*\(", header))
    bodies = {}
    for f in sorted(glob.glob(f"{top}/src/qrx/api/*.cpp") + glob.glob(f"{top}/src/qrx/api/*.h")):
        for name, defs in function_bodies(open(f).read()).items():
            bodies.setdefault(name, []).extend(defs)
    guarding = {"guarded", "env_guarded"}
    grown = True
    while grown:
        grown = False
        calls = re.compile(r"\b(%s)\b" % "|".join(sorted(guarding)))
        for name, defs in bodies.items():
            if name not in guarding and all(calls.search(b) for b in defs):
                guarding.add(name)
                grown = True
    entries = [n for n in bodies if n in declared]
    return entries, sorted(n for n in entries if n not in guarding)


def check_guard(top, doc_lines, problems):
    listed = None
    for i, line in enumerate(doc_lines):
        if line.strip() == "<!-- unguarded: qrx -->":
            listed = []
            for follow in doc_lines[i + 1:]:
                if not follow.strip():
                    break
                listed += names_in(follow)
    if listed is None:
        problems.append("no list '<!-- unguarded: qrx -->' of the bare entry points")
        return
    entries, bare = unguarded_entry_points(top)
    if not entries:
        problems.append("no entry point of the solver's C interface found")
    if sorted(listed) != bare:
        problems.append(f"the bare entry points of the solver's C interface are "
                        f"{' '.join(bare)}; the map lists {' '.join(sorted(listed))}")


def check_process_state(top, doc_lines, problems):
    path = f"{top}/tests/sanity/check_process_state.py"
    spec = importlib.util.spec_from_file_location("check_process_state", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    rows = table_after(doc_lines, "<!-- process-wide state -->")
    if rows is None:
        problems.append("no table '<!-- process-wide state -->'")
        return
    named = set()
    for cells, number in rows:
        # the places are the backticked paths; other backticked names are symbols
        where = [w for w in names_in(cells[1]) if "/" in w] if len(cells) > 1 else []
        if not where:
            problems.append(f"line {number}: a process-wide item without its place")
        for w in where:
            named.add(w)
            if not os.path.exists(f"{top}/src/{w}"):
                problems.append(f"line {number}: src/{w} does not exist")
    for p, _ in module.ALLOWED:
        if p not in named:
            problems.append(f"the process-wide table has no row for src/{p}, which "
                            f"tests/sanity/check_process_state.py allows")


def check_capi(top, doc_lines, problems):
    capi = f"{top}/src/main/libwardex/wardex_capi.cpp"
    text = re.sub(r"//[^\n]*", "", open(capi).read())
    bodies = function_bodies(text)
    writers = sorted(name for name, defs in bodies.items()
                     if any(re.search(r"\bcmps\s*=(?!\s*nullptr)", b) for b in defs))
    rows = table_after(doc_lines, "<!-- process-wide state -->") or []
    row = next((cells for cells, _ in rows if "`cmps`" in cells[0]), None)
    if row is None:
        problems.append("the process-wide table has no row for `cmps`")
    else:
        cells_text = " ".join(row)
        if writers and "always null" in cells_text:
            problems.append(f"the row of `cmps` says it is always null; {', '.join(writers)} "
                            f"assign it")
        for w in writers:
            if f"`{w}`" not in cells_text:
                problems.append(f"the row of `cmps` does not name `{w}`, which assigns it")
    listed = None
    for i, line in enumerate(doc_lines):
        if line.strip() == "<!-- libwardex step shims -->":
            listed = names_in(doc_lines[i + 1]) if i + 1 < len(doc_lines) else []
    if listed is None:
        problems.append("no list '<!-- libwardex step shims -->'")
        return
    stepping = sorted(name for name, defs in bodies.items()
                      if any(re.search(r"->\s*(heartbeat|reset)\s*\(", b) for b in defs))
    if sorted(listed) != stepping:
        problems.append(f"the shims stepping a monitor through its interface are "
                        f"{' '.join(stepping)}; the map lists {' '.join(sorted(listed))}")
    headers = sorted(glob.glob(f"{top}/src/wardex-lite/core/rvsynth/*.h") +
                     glob.glob(f"{top}/src/wardex/core/rvqrx/*.h"))
    declared = " ".join(open(h).read() for h in headers if os.path.exists(h))
    for name in listed:
        if not re.search(r"\b%s\s*\(" % re.escape(name), declared):
            problems.append(f"`{name}` is not declared in the monitor headers as a raw step")


def check_ic3_walk(top, doc_lines, problems):
    start = None
    for i, line in enumerate(doc_lines):
        if line.startswith("### From a Caldra model to an SMT IC3 verdict"):
            start = i
    if start is None:
        problems.append("no walk-through 'From a Caldra model to an SMT IC3 verdict'")
        return
    step, on = [], False
    for line in doc_lines[start + 1:]:
        if re.match(r"^1\. ", line):
            on = True
        elif re.match(r"^2\. ", line) or line.startswith("#"):
            if on:
                break
        if on:
            step.append(line)
    text = " ".join(step)
    named = [n for n in re.findall(r"`([A-Za-z_][A-Za-z0-9_]*)`", text) if "_" in n or
             re.match(r"^[A-Z][a-z]+[A-Z]", n)]
    shell = f"{top}/src/caldra/shell/ic3/ic3Cmd.cpp"
    source = open(shell).read()
    bodies = function_bodies(source)
    # the command's own name is a word of its texts, not a function
    named = [n for n in named if n in bodies or f'"{n}"' not in source]
    callers = [b for n in named if n in bodies for b in bodies[n]]
    if not named or not any(n in bodies for n in named):
        problems.append("step 1 of the SMT IC3 walk-through names no function of ic3Cmd.cpp")
        return
    root = next(n for n in named if n in bodies)  # the command's entry point
    for k, n in enumerate(named):
        earlier = [b for m in named[:k] if m in bodies for b in bodies[m]]
        if n in bodies and n != root and not any(re.search(r"\b%s\s*\(" % n, b) for b in earlier):
            problems.append(f"step 1 of the SMT IC3 walk-through names `{n}`, which no function "
                            f"it names before calls")
        if n not in bodies and not any(re.search(r"\b%s\s*\(" % n, b) for b in callers):
            problems.append(f"step 1 of the SMT IC3 walk-through names `{n}`, which no function "
                            f"it names calls")


def main():
    top = sys.argv[1]
    cmake_text = open(f"{top}/cmake/WardexLayers.cmake").read()
    doc_lines = open(f"{top}/docs/ARCHITECTURE.md").read().split("\n")
    declared = declared_packages(cmake_text)
    problems = []
    check_layers(doc_lines, cmake_text, problems)
    check_guard(top, doc_lines, problems)
    check_process_state(top, doc_lines, problems)
    check_capi(top, doc_lines, problems)
    check_ic3_walk(top, doc_lines, problems)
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
