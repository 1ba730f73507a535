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

The interface itself (class RV_monitor of rv.h) declares no data member:
each kind keeps its own state.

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
KIND_QUERIES = ["is_smt", "RV_fsm_of"]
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
    # The finite-state monitor's machines, cubes, observable bits and
    # automata: the code generators read them through RV_fsm_view
    # (obs_cube is left out: the generators' own picked cubes carry the
    # name).
    "fsm_pos",
    "fsm_neg",
    "obs_bdds",
    "obs_names",
    "obs_given",
    "obs_equations",
    "bit_to_expr",
    "expr_to_bit",
    "past_init",
    "unobs_cube",
    "all_vars_cube",
    "var_bdds",
    "monitor_automaton",
    "automaton_pos",
    "automaton_neg",
    "final_location_count",
    "last_observation",
    # The run both kinds keep: front ends ask current_verdict,
    # observations_in_run and observation_diagnostic.
    "observations_taken",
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
    r'#include\s+"(wardex-lite/core/rvsynth/rv\w*|wardex/core/rvqrx/rvQrx\w*)\.h"')
# The record both kinds build alike is for the two monitor packages alone.
BASIS_HEADER = re.compile(r'#include\s+"wardex-lite/core/rvsynth/rvBasis\.h"')
INTERFACE = "wardex-lite/core/rvsynth/rv.h"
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


def data_members(text, name="RV_monitor"):
    """The declarations of data members in the body of class name (the
    statements at the class's own level that declare no function)."""
    text = strip(text)
    m = re.search(r"\bclass\s+%s\b[^;{]*\{" % re.escape(name), text)
    if m is None:
        return None
    depth, i, body = 1, m.end(), []
    while i < len(text) and depth > 0:
        c = text[i]
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 1:
                body.append(";")  # an inline body ends its declaration
        elif depth == 1:
            body.append(c)
        i += 1
    members = []
    for statement in "".join(body).split(";"):
        statement = re.sub(r"\b(public|protected|private)\s*:", "", statement).strip()
        if not statement or "(" in statement or "operator" in statement:
            continue
        if re.match(r"(using|typedef|friend|static_assert|enum|struct|class)\b", statement):
            continue
        members.append(" ".join(statement.split()))
    return members


def scan(src):
    problems = []
    interface = os.path.join(src, INTERFACE)
    if os.path.exists(interface):
        with open(interface, encoding="utf-8", errors="replace") as f:
            members = data_members(f.read())
        if members is None:
            problems.append(f"src/{INTERFACE}: no class RV_monitor")
        for member in members or []:
            problems.append(f"src/{INTERFACE}: RV_monitor declares the data member '{member}'")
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
            if BASIS_HEADER.search(text):
                problems.append(f"src/{rel}: includes rvBasis.h outside the monitor packages")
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
        ("bdd_ptr c = monitor->obs_bdds[0];", ["obs_bdds"]),
        ("RV_fsm_view(m).cube; m->observations_in_run();", []),
        ("RV_fsm_of(m)->first_step", ["RV_fsm_of", "first_step"]),
    ]
    classes = [
        ("class RV_monitor : public EnvObject {\npublic:\n  virtual int f() const = 0;\n"
         "  RV_Verdict current_verdict() const { return v; }\n  explicit RV_monitor(int e) : b(e) {}\n"
         "  RV_monitor& operator=(const RV_monitor&) = delete;\n};", []),
        ("class RV_monitor {\n  int count = 0; // taken\n  virtual void g();\nprivate:\n"
         "  std::vector<bdd_ptr> bits;\n};", ["int count = 0", "std::vector<bdd_ptr> bits"]),
        ("class RV_monitor { struct { int a; } last; };", ["last"]),
    ]
    failed = 0
    for text, expected in classes:
        got = data_members(text)
        if got != expected:
            print(f"self-test: {text!r}: members {got}, expected {expected}")
            failed += 1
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
    # A data member planted in the interface is reported at its header.
    with tempfile.TemporaryDirectory() as root:
        path = os.path.join(root, INTERFACE)
        os.makedirs(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as f:
            f.write("class RV_monitor : public EnvObject {\npublic:\n"
                    "  virtual RV_Step reset(bool hard) = 0;\n  RV_Verdict verdict;\n};\n")
        got = scan(root)
    expected = [f"src/{INTERFACE}: RV_monitor declares the data member 'RV_Verdict verdict'"]
    if got != expected:
        print(f"self-test: planted member: found {got}, expected {expected}")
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
