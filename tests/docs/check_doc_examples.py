#!/usr/bin/env python3
"""The worked examples of a user document, run as a user runs them.

In the document, a fenced block whose info string holds `file=NAME` is a
file the example uses; a `console` block starts with `$ COMMAND` and holds,
below it, what the command prints on its standard output. The files are
written, in the document's order, into one scratch folder, where each
command runs (the word `wardex` at its start is the built program) with no
input; its output must be exactly the block's.

Usage: check_doc_examples.py WARDEX DOCUMENT [--update]
  --update rewrites the document's outputs with what the commands print.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(.*)$")


def blocks(lines):
    """(info, first line index, last line index + 1) of each fenced block."""
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if m:
            j = i + 1
            while j < len(lines) and lines[j] != "```":
                j += 1
            yield m.group(1).strip(), i + 1, j
            i = j + 1
        else:
            i += 1


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    wardex, document = os.path.realpath(sys.argv[1]), sys.argv[2]
    update = "--update" in sys.argv[3:]
    scale = max(1.0, float(os.environ.get("WARDEX_TEST_TIME_SCALE") or 1))
    with open(document) as f:
        lines = f.read().split("\n")
    failures, ran, replaced = [], 0, []
    with tempfile.TemporaryDirectory() as work:
        for info, start, end in blocks(lines):
            words = info.split()
            names = [w[5:] for w in words if w.startswith("file=")]
            if names:
                with open(os.path.join(work, names[0]), "w") as out:
                    out.write("\n".join(lines[start:end]) + "\n")
                continue
            if not words or words[0] != "console":
                continue
            if start >= end or not lines[start].startswith("$ "):
                failures.append("line %d: a console block starts with `$ command`" % start)
                continue
            argv = shlex.split(lines[start][2:])
            if argv[0] == "wardex":
                argv[0] = wardex
            run = subprocess.run(argv, cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                                 text=True, timeout=300 * scale)
            ran += 1
            got = run.stdout.rstrip("\n").split("\n") if run.stdout else []
            expected = lines[start + 1:end]
            if update:
                replaced.append((start + 1, end, got))
            elif got != expected or run.returncode != 0:
                failures.append("line %d: `%s` ended with %d and printed:\n%s\n-- expected:\n%s"
                                "\n-- error stream:\n%s"
                                % (start + 1, lines[start][2:], run.returncode, "\n".join(got),
                                   "\n".join(expected), run.stderr[-2000:]))
    if update:
        for first, end, got in reversed(replaced):
            lines[first:end] = got
        with open(document, "w") as f:
            f.write("\n".join(lines))
        print("%s: %d outputs written" % (document, len(replaced)))
        return 0
    for f in failures:
        print("FAIL:", f)
    if ran == 0:
        print("FAIL: no example in", document)
        return 1
    print("%s: %d examples, %d failed" % (document, ran, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
