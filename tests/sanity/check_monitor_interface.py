#!/usr/bin/env python3
"""Fails when code outside the monitor packages steps a monitor around its
interface, touches the state of one kind of monitor or asks which kind it
is.

Every front end (the shell's commands, the trace replays, the monitor
service, the library's generated-code shims) steps, resets, estimates and
checks a monitor through RV_monitor's virtual interface (rv.h). The raw
steps below and the fields one kind keeps for itself belong to the
monitor packages (src/wardex-lite/core/rvsynth/, the finite-state monitor
and the interface; src/wardex/core/rvqrx/, the SMT monitor); the commands
(src/wardex-lite/shell/, src/wardex/shell/) are front ends like any other.
Outside the packages a use is an error unless ALLOWED lists it with why.

    check_monitor_interface.py SOURCE_DIR        # one line per use found
    check_monitor_interface.py --self-test       # the scan on a table of lines

The scan is lexical, over the files that include a monitor package's
header: comments and string literals are dropped first (the code
generators write these names into generated code as text).
"""
import os
import re
import sys
import tempfile

PACKAGES = ("wardex-lite/core/rvsynth/", "wardex/core/rvqrx/")

# The raw steps of each kind, called by name.
RAW_CALLS = [
    "RV_heartbeat_internal",
    "RV_reset_internal",
    "RV_init_belief_states",
    "QrxRV_heartbeat_internal",
    "QrxRV_reset_internal",
    "QrxRV_heartbeat",
    "QrxRV_reset",
]
# The query of a monitor's kind: a front end asks the monitor's virtual
# methods instead (refuse_kind, refused_state_note, ...).
KIND_QUERIES = ["is_smt"]
# The fields of one kind's state, read or written through a monitor.
KIND_FIELDS = [
    "belief_pos",
    "belief_neg",
    "first_step",
    "side_pos",
    "side_neg",
    "side_pos_alive",
    "side_neg_alive",
    # An SMT monitor's settings: a front end gives and reads them through
    # configure and settings.
    "budget_ms",
    "max_depth",
]
# Asking a monitor's kind by a cast: a front end calls the interface.
CAST = re.compile(r"\bdynamic_cast\s*<\s*(?:const\s+)?(RV_monitor|QrxRV_monitor)\w*")

# (path below src/, name) and why the use may stay.
ALLOWED = [
    # The library's entry points of generated monitors carry the raw steps'
    # names (generated code links them); their bodies step through the
    # interface.
    ("main/libwardex/wardex_capi.cpp", "RV_heartbeat_internal"),
    ("main/libwardex/wardex_capi.cpp", "RV_reset_internal"),
    ("main/libwardex/wardex_capi.cpp", "QrxRV_heartbeat_internal"),
    ("main/libwardex/wardex_capi.cpp", "QrxRV_reset_internal"),
]

MONITOR_HEADERS = re.compile(
    r'#include\s+"(wardex-lite/core/rvsynth/rv|wardex/core/rvqrx/rvQrx\w*)\.h"')
CALL = re.compile(r"\b(" + "|".join(RAW_CALLS + KIND_QUERIES) + r")\s*\(")
FIELD = re.compile(r"(?:->|\.)\s*(" + "|".join(KIND_FIELDS) + r")\b")


def strip(text):
    """The text without comments and string or character literals; lines
    are kept so that a use is reported at its line."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            out.append("\n" * text.count("\n", i, j))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def uses(text):
    """(line, name) of each raw call and each kind field in the text."""
    found = []
    for number, line in enumerate(strip(text).split("\n"), 1):
        for m in CALL.finditer(line):
            found.append((number, m.group(1)))
        for m in FIELD.finditer(line):
            found.append((number, m.group(1)))
        for m in CAST.finditer(line):
            found.append((number, "dynamic_cast<" + m.group(1)))
    return found


def scan(src):
    problems = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".hpp", ".cc")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            if rel.startswith(PACKAGES):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            # Only code that sees the monitor's record can use it.
            if not MONITOR_HEADERS.search(text):
                continue
            for line, what in uses(text):
                if (rel, what) in ALLOWED:
                    continue
                problems.append(f"src/{rel}:{line}: {what} outside the monitor packages")
    return problems


def self_test():
    cases = [
        ("RV_heartbeat_internal(m, b);", ["RV_heartbeat_internal"]),
        ("QrxRV_reset (env, 0, true);", ["QrxRV_reset"]),
        ('std::fprintf(f, "RV_reset_internal(%s_monitor);");', []),
        ("// RV_heartbeat_internal(m, b)", []),
        ("/* QrxRV_heartbeat(env, 0, o) */ x = 1;", []),
        ("m->first_step = false;", ["first_step"]),
        ("self->side_pos_alive = true;", ["side_pos_alive"]),
        ("monitor.belief_neg", ["belief_neg"]),
        ("bool first_step = true;", []),
        ("m->heartbeat(o); m->reset(true);", []),
        ("if (!monitor->is_smt()) return;", ["is_smt"]),
        ("bool is_smt() const override;", ["is_smt"]),
        ("'\\'' ; RV_init_belief_states(m);", ["RV_init_belief_states"]),
        ("m->budget_ms = budget_ms;", ["budget_ms"]),
        ("settings.max_depth = m->max_depth;", ["max_depth", "max_depth"]),
        ("int max_depth = 0; unsigned budget_ms;", []),
        ("auto* q = dynamic_cast<QrxRV_monitor_ptr>(monitor);", ["dynamic_cast<QrxRV_monitor"]),
        ("dynamic_cast<const RV_monitor*>(p)", ["dynamic_cast<RV_monitor"]),
        ("m->configure({.observation_budget_ms = 5, .search_depth = -1});", []),
    ]
    failed = 0
    for text, expected in cases:
        got = [what for _, what in uses(text)]
        if got != expected:
            print(f"self-test: {text!r}: found {got}, expected {expected}")
            failed += 1
    # The scan over a tree: a field written by a command of either layer's
    # shell is found, the same write in the monitor's own file is not.
    planted = {
        "wardex/shell/planted.cpp": ('#include "wardex/core/rvqrx/rvQrx.h"\n'
                                     "void f(QrxRV_monitor_ptr m) { m->budget_ms = 1; }\n"),
        "wardex-lite/shell/rvsynth/rvCmd.cpp": ('#include "wardex-lite/core/rvsynth/rv.h"\n'
                                               "void g(RV_monitor_ptr m) { m->first_step = true; }\n"),
        "wardex/core/rvqrx/rvQrx.cpp": ('#include "wardex/core/rvqrx/rvQrx.h"\n'
                                        "void h(QrxRV_monitor_ptr m) { m->max_depth = 2; }\n"),
    }
    expected = [
        "src/wardex-lite/shell/rvsynth/rvCmd.cpp:2: first_step outside the monitor packages",
        "src/wardex/shell/planted.cpp:2: budget_ms outside the monitor packages",
    ]
    with tempfile.TemporaryDirectory() as root:
        for rel, text in planted.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        got = sorted(scan(root))
    if got != expected:
        print(f"self-test: planted writes: found {got}, expected {expected}")
        failed += 1
    return failed


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        failed = self_test()
        print("monitor interface scan:", "ok" if failed == 0 else f"{failed} cases failed")
        return 1 if failed else 0
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    problems = scan(os.path.join(sys.argv[1], "src"))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
