#!/usr/bin/env python3
"""Checks with clang that the fuzz build still compiles, cheaply.

The normal build uses g++, the fuzz build (scripts/fuzz.sh) clang; the two
disagree on little, chiefly on lambdas that name structured bindings, which
clang 14 refuses ("reference to local binding ... declared in enclosing
function"). Compiling the whole tree again with clang would double the test
run's build time, so only the translation units that hold both a structured
binding and a lambda are checked, with clang++ -fsyntax-only and the flags
of the normal build (from its compile_commands.json), several at a time.
The standard library headers are parsed once per set of language flags into
a precompiled header that every unit of that set loads, which halves the
check's processor time; the units' own code is checked as before.

Usage: clang_syntax.py CLANG BUILD_DIR SOURCE_DIR
Exit status 0 when every checked unit compiles; the errors otherwise.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

BINDING = re.compile(r"\bauto\s*&{0,2}\s*\[")
LAMBDA = re.compile(r"\[\s*(&|=|this)\s*[,\]]")
# Flags of the normal build that clang does not take, or that only make
# output files.
DROPPED = {"-c", "-fno-semantic-interposition"}
# The standard headers the tree includes, parsed once into a precompiled
# header (<cassert> stays out: a unit may include it under another NDEBUG).
STD_HEADERS = """algorithm array atomic bit cctype cerrno cinttypes climits cmath concepts
cstdarg cstddef cstdint cstdio cstdlib cstring csignal ctime deque exception
filesystem fstream functional initializer_list iomanip ios iosfwd iostream
istream iterator limits list map memory new numeric optional ostream random set
span sstream stdexcept streambuf string string_view tuple type_traits typeinfo
unordered_map unordered_set utility variant vector""".split()
# Flags that change neither the language nor the standard headers' meaning,
# left out of the key that picks a unit's precompiled header.
SEARCH = ("-I", "-isystem", "-fmacro-prefix-map=")


def units(build_dir, source_dir):
    roots = [os.path.join(source_dir, "src") + os.sep, os.path.join(source_dir, "tests", "fuzz") + os.sep]
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    seen = set()
    for e in entries:
        path = e["file"]
        if path in seen or not path.endswith(".cpp") or not any(path.startswith(r) for r in roots):
            continue
        seen.add(path)
        with open(path, errors="replace") as f:
            text = f.read()
        if BINDING.search(text) and LAMBDA.search(text):
            yield e


def unit_flags(entry):
    """The unit's compile flags without its output and the flags clang does
    not take; the source file stays among them."""
    args = shlex.split(entry["command"])[1:]
    flags = []
    skip = False
    for a in args:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif a not in DROPPED:
            flags.append(a)
    return flags


def language_key(entry, flags):
    """The flags a precompiled header must share with the unit loading it."""
    key, skip = [], False
    for a in flags:
        if skip:
            skip = False
        elif a in ("-I", "-isystem"):
            skip = True
        elif not a.startswith(SEARCH) and a != entry["file"] and not a.endswith(".cpp"):
            key.append(a)
    return tuple(key)


def precompile(clang, key, scratch, n):
    """The standard headers precompiled with the key's flags; None when
    clang cannot (the units are then checked without it)."""
    header = os.path.join(scratch, "std%d.hpp" % n)
    with open(header, "w") as f:
        f.write("".join("#include <%s>\n" % h for h in STD_HEADERS))
    pch = header + ".pch"
    r = subprocess.run([clang, "-w", "-x", "c++-header"] + list(key) + [header, "-o", pch],
                       capture_output=True, text=True)
    return pch if r.returncode == 0 else None


def check(clang, entry, flags, pch):
    cmd = [clang, "-fsyntax-only", "-w"] + (["-include-pch", pch] if pch else []) + flags
    r = subprocess.run(cmd, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], r.returncode, r.stderr


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    clang, build_dir, source_dir = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    todo = [(e, unit_flags(e)) for e in units(build_dir, source_dir)]
    keys = sorted({language_key(e, f) for e, f in todo})
    failed = 0
    with tempfile.TemporaryDirectory(prefix="clang-syntax-") as scratch, \
            concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        pchs = dict(zip(keys, pool.map(lambda kn: precompile(clang, kn[0], scratch, kn[1]),
                                       [(k, n) for n, k in enumerate(keys)])))
        jobs = [(e, f, pchs[language_key(e, f)]) for e, f in todo]
        for path, rc, err in pool.map(lambda j: check(clang, *j), jobs):
            if rc != 0:
                failed += 1
                print("clang refuses " + os.path.relpath(path, source_dir) + ":\n" + err)
    print("%d passed, %d failed" % (len(todo) - failed, failed))
    return 1 if failed or not todo else 0


if __name__ == "__main__":
    sys.exit(main())
