#!/usr/bin/env python3
"""Checks with clang that the fuzz build still compiles, cheaply.

The normal build uses g++, the fuzz build (scripts/fuzz.sh) clang; the two
disagree on little, chiefly on lambdas that name structured bindings, which
clang 14 refuses ("reference to local binding ... declared in enclosing
function"). Compiling the whole tree again with clang would double the test
run's build time, so only the translation units that hold both a structured
binding and a lambda are checked, with clang++ -fsyntax-only and the flags
of the normal build (from its compile_commands.json), several at a time.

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

BINDING = re.compile(r"\bauto\s*&{0,2}\s*\[")
LAMBDA = re.compile(r"\[\s*(&|=|this)\s*[,\]]")
# Flags of the normal build that clang does not take, or that only make
# output files.
DROPPED = {"-c", "-fno-semantic-interposition"}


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


def check(clang, entry):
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
    cmd = [clang, "-fsyntax-only", "-w"] + flags
    r = subprocess.run(cmd, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], r.returncode, r.stderr


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    clang, build_dir, source_dir = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    todo = list(units(build_dir, source_dir))
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        for path, rc, err in pool.map(lambda e: check(clang, e), todo):
            if rc != 0:
                failed += 1
                print("clang refuses " + os.path.relpath(path, source_dir) + ":\n" + err)
    print("%d passed, %d failed" % (len(todo) - failed, failed))
    return 1 if failed or not todo else 0


if __name__ == "__main__":
    sys.exit(main())
