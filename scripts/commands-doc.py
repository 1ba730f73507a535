#!/usr/bin/env python3
"""Writes docs/commands.md, the usage of every command, from the program.

The program's own texts: `wardex -h` for the command line, and for each
command that `help` and `help -a` list, what `COMMAND -h` prints (its
standard output, then its error stream), each in a fresh session with no
start-up file.

Usage: commands-doc.py WARDEX [--write FILE | --check FILE]
  without an option the document goes to the standard output;
  --write writes it to FILE;
  --check compares FILE with it and fails, showing the difference, when
  they differ.
"""
import difflib
import os
import subprocess
import sys
import tempfile

HEAD = """# Commands

Every command of the `wardex` prompt with its usage, as `COMMAND -h` prints
it; `help COMMAND` at the prompt shows the longer description. The internal
commands, whose names start with an underscore, follow the others.

This file is generated from the program by `scripts/commands-doc.py`; do not
edit it by hand. After changing a usage text, rebuild and run

    python3 scripts/commands-doc.py build/wardex --write docs/commands.md

The test `doc_commands` fails while this file and the program differ.

## Exit status

| Exit status | When |
| --- | --- |
| 0 | a batch run (`wardex model.smv`) ended, whatever the properties' verdicts; the prompt or a `-source` script ended with `quit` or at the end of its input; a command of a `-source` script failed (the session ends there, without reading the standard input); `-h`, `--help`, `--version` |
| 1 | a batch run failed: the model cannot be read, has errors or cannot be built |
| 255 | a wrong command line, a `-source` file that does not exist, or a failing command of a script while the setting `on_failure_script_quits` is on (`set on_failure_script_quits 1`) |

A command that fails ends the script that runs it; with
`on_failure_script_quits` on, it also ends the program with status 255, so
that a calling script can stop. The README's "Running it from scripts" shows
each case.

## Monitors

`build_monitor` builds one of three kinds of monitor of an LTL property,
and `heartbeat` steps it; `-x` names the SMT monitor at both. Which models
and commands each kind takes:

| | finite-state monitor | booleanized monitor (`-w`) | SMT monitor (`-x`) |
| --- | --- | --- | --- |
| built after | `go` (the BDD model) | `go_qrx` | `go_qrx` (or `go_monitor`) |
| variables | Booleans, enumerations, integer ranges, words | those, and `integer` and `real` variables that no `next` applies to (a model where one does is refused) | Booleans, enumerations, integer ranges, words, `integer` and `real` variables (the operators it takes: `docs/infinite-state.md`) |
| properties | LTL | LTL | LTL |
| `heartbeat -e`, `verify_constraint`, `state_estimation` | yes | yes (it is a finite-state monitor over the booleanized model) | with `-x` |
| `generate_monitor` | every language, `-S` | `-w`: C and Python | `-x`: C |

The observables are every variable of the model, unless `build_monitor -c`
(a Boolean expression of observables, finite-state monitors only: `-x`
refuses it) or `-C` (a file with one observable a line, a variable or a
Boolean expression) declares them: `heartbeat -e` then
prints, after the step, the assignments of the variables not observed.

A hard reset (`heartbeat -R`; over the monitor service JSON-RPC `"hard":
true`, CORBA `hard_p` true) forgets every observation: the next one is
checked against the model's initial states. A soft reset (`heartbeat -r`;
JSON-RPC `"hard": false` or no `hard`, CORBA `hard_p` false) keeps the
states one transition past the last observation (the successors of the
present) and restarts the property there, for both kinds: the next
observation is the first of a new run of the property, starting in one of
those states. Before any observation a soft reset is a hard one. When an
SMT monitor cannot compute those states (a fold that fails, on a non-linear
model), it says so and restarts from every state, which keeps every verdict
sound.

For an SMT monitor, `build_monitor -x -k length` bounds each side's search
for a run that agrees with the observations (up to the larger of `length`
and 3 steps; 4 with the default 0) and folds the observations into a
formula past twice `length` of them (every 8 with 0); `-b` bounds the time
of one heartbeat. The option `qrx_rv_proof_budget` bounds the time the
proofs of one heartbeat take, both sides together: `auto` (the default) is
3 % of the heartbeat's budget, at least 300 ms (300 ms at the default `-b`),
a number is milliseconds, and 0 tries no proof (`set qrx_rv_proof_budget
200`); a proof also ends within the heartbeat's `-b`, taking what the
heartbeat has left. A proof the budget stops leaves the verdict `unknown`
and is tried again at a later heartbeat. With a `-b` under about 1 s a
heartbeat that tries proofs may take all of it, and under about 100 ms a
busy machine may leave even an inductive invariant's one-frame proof no
time (docs/infinite-state.md).
"""


def run(wardex, home, script):
    """The standard output and error stream of one session running the script."""
    path = os.path.join(home, "commands.cmd")
    with open(path, "w") as f:
        f.write(script)
    env = dict(os.environ, HOME=home)
    env.pop("WARDEX_LIBRARY_PATH", None)
    done = subprocess.run([wardex, "-quiet", "-s", "-source", path], cwd=home, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    # A usage fails the command, and so the script: its notice is not the usage's.
    aborted = "aborting 'source %s'\n" % path
    return done.stdout, done.stderr.replace(aborted, "")


def command_names(wardex, home):
    out, _ = run(wardex, home, "help\nhelp -a\nquit\n")
    return sorted(set(out.split()), key=lambda n: (n.startswith("_"), n))


def block(text):
    lines = [line.rstrip().expandtabs(8) for line in text.rstrip("\n").split("\n")]
    return "```text\n" + "\n".join(lines) + "\n```\n"


def document(wardex):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home)
        env.pop("WARDEX_LIBRARY_PATH", None)
        usage = subprocess.run([wardex, "-quiet", "-h"], cwd=home, env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=120).stderr
        parts = [HEAD, "\n## The command line\n\n`wardex -h`:\n\n", block(usage)]
        internal = False
        for name in command_names(wardex, home):
            if name.startswith("_") and not internal:
                internal = True
                parts.append("\n## Internal commands\n")
            out, err = run(wardex, home, "%s -h\n" % name)
            parts.append("\n### `%s`\n\n" % name)
            parts.append(block(out + err))
    return "".join(parts)


def main():
    if len(sys.argv) not in (2, 4) or (len(sys.argv) == 4 and
                                       sys.argv[2] not in ("--write", "--check")):
        print(__doc__)
        return 2
    text = document(os.path.realpath(sys.argv[1]))
    if len(sys.argv) == 2:
        sys.stdout.write(text)
        return 0
    path = sys.argv[3]
    if sys.argv[2] == "--write":
        with open(path, "w") as f:
            f.write(text)
        return 0
    with open(path) as f:
        kept = f.read()
    if kept == text:
        print("%s: every usage as the program prints it" % path)
        return 0
    sys.stdout.writelines(difflib.unified_diff(kept.splitlines(True), text.splitlines(True),
                                               path, "the program's usages"))
    print("FAIL: %s differs from the program's usages; regenerate it with\n"
          "  python3 scripts/commands-doc.py WARDEX --write %s" % (path, path))
    return 1


if __name__ == "__main__":
    sys.exit(main())
