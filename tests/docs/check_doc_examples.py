#!/usr/bin/env python3
"""The commands of a user document, run as a user runs them.

In the document, a fenced block whose info string holds `file=NAME` is a
file the examples use; a `console` block starts with `$ COMMAND` and holds,
below it, what the command prints on its standard output. The files are
written, in the document's order, into one scratch folder, where each
command runs through bash with no input; its output must be exactly the
block's, and it must succeed. The word `wardex` names the built program,
and the scratch folder holds `build`, the folder of the built program, so
that a command can link with the program's library as a user does from
the top of a clone. With --root, the scratch folder also shows each entry
of the source tree (its own `build` aside), so that the commands of the
README run where the README runs them.

An `sh` block holds commands that set up or build the whole project
(installing packages, building, running every test); they are not run
here but checked: each names a script of the tree, or cmake or ctest with
options the build defines. Any other fenced block is text.

Usage: check_doc_examples.py WARDEX DOCUMENT [--root SOURCE] [--update]
  --update rewrites the document's outputs with what the commands print.
"""
import glob
import os
import re
import shlex
import shutil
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


def cmake_options(root):
    """The cache options the build defines (option(NAME ...))."""
    names = set()
    for path in [os.path.join(root, "CMakeLists.txt")] + glob.glob(os.path.join(root, "cmake", "*")):
        with open(path) as f:
            names.update(re.findall(r"^\s*option\((\w+)", f.read(), re.M))
    return names | {"CMAKE_BUILD_TYPE"}


def setup_problems(line, root):
    """What is wrong with a set-up command of an `sh` block; empty when it checks."""
    words = shlex.split(line.split(" #")[0].strip()) if line.strip() else []
    if not words or words[0].startswith("#"):
        return []
    if words[0] == "bash" and len(words) > 1:
        words = words[1:]
    program = words[0]
    if program in ("cmake", "ctest"):
        if shutil.which(program) is None:
            return ["%s is not installed" % program]
        known = cmake_options(root)
        return ["-D%s is no option of the build" % w[2:].split("=")[0]
                for w in words[1:] if w.startswith("-D") and w[2:].split("=")[0] not in known]
    if "/" in program and os.path.isfile(os.path.join(root, program)):
        return []
    return ["`%s` is neither a script of the tree nor cmake or ctest" % program]


def scratch_folder(work, wardex, root):
    """Makes the folder the commands run in: `build` and, with a root, the tree."""
    os.symlink(os.path.dirname(wardex), os.path.join(work, "build"))
    if root is None:
        return
    for entry in os.listdir(root):
        if entry not in ("build", ".git"):
            os.symlink(os.path.join(root, entry), os.path.join(work, entry))


def main():
    args = sys.argv[1:]
    update = "--update" in args
    args = [a for a in args if a != "--update"]
    root = None
    if "--root" in args[:-1]:
        at = args.index("--root")
        root = os.path.realpath(args[at + 1])
        del args[at:at + 2]
    if len(args) != 2:
        print(__doc__)
        return 2
    wardex, document = os.path.realpath(args[0]), args[1]
    tree = root or os.path.dirname(os.path.dirname(os.path.realpath(document)))
    env = dict(os.environ, PATH=os.path.dirname(wardex) + os.pathsep + os.environ["PATH"])
    env.pop("WARDEX_LIBRARY_PATH", None)
    scale = max(1.0, float(os.environ.get("WARDEX_TEST_TIME_SCALE") or 1))
    with open(document) as f:
        lines = f.read().split("\n")
    failures, ran, replaced = [], 0, []
    with tempfile.TemporaryDirectory() as work:
        scratch_folder(work, wardex, root)
        env["HOME"] = work  # no start-up file of the person running the check
        for info, start, end in blocks(lines):
            words = info.split()
            if words == ["sh"]:
                for number in range(start, end):
                    failures += ["line %d: %s" % (number + 1, p)
                                 for p in setup_problems(lines[number], tree)]
                continue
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
            run = subprocess.run(["bash", "-c", lines[start][2:]], cwd=work, env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=300 * scale)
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
