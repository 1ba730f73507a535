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
Outside the packages a use is an error unless ALLOWED lists it with why;
so is a use of one kind's own inside the other kind's package.

A kind keeps its record in private headers (PRIVATE_HEADERS): including
one outside its package is reported, and so is every field the record
declares there (read from the header, less the names that records
elsewhere declare too) when a file outside reads or writes it through a
monitor, and every cast to a kind's class (the classes derived from
RV_monitor).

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

FINITE, SMT = "wardex-lite/core/rvsynth/", "wardex/core/rvqrx/"
PACKAGES = (FINITE, SMT)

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
]
# The finite-state monitor's machines, cubes, observable bits and automata:
# the code generators read them through RV_fsm_view (obs_cube is left out:
# the generators' own picked cubes carry the name).
FINITE_FIELDS = [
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
]
# The run both kinds keep (RV_MonitorBasis): front ends ask current_verdict,
# observations_in_run and observation_diagnostic.
BOTH_FIELDS = ["observations_taken"]
KIND_FIELDS += FINITE_FIELDS + BOTH_FIELDS
# Asking a monitor's kind by a cast: a front end calls the interface.
CAST = re.compile(r"\bdynamic_cast\s*<\s*(?:const\s+)?(RV_monitor|QrxRV_monitor)\w*")
# The kind a field listed above belongs to; the other kind's package is as
# much outside it as a front end.
FIELD_KIND = {"belief_pos": FINITE, "belief_neg": FINITE, "first_step": FINITE}
FIELD_KIND.update({f: FINITE for f in FINITE_FIELDS})
FIELD_KIND.update({f: None for f in BOTH_FIELDS})
# A cast to a kind's own class (found by KIND_CLASS in the headers).
KIND_CAST = r"\b(?:dynamic|static|reinterpret)_cast\s*<\s*(?:const\s+)?({})(?:_ptr)?\b"
KIND_CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?:\s*public\s+RV_monitor\b")

# The private headers of each kind, below src/: the package's own files
# include them, no other source does.
PRIVATE_HEADERS = re.compile(
    r'#include\s+"((?:wardex/core/rvqrx/(?!rvQrx\.h")\w+|wardex-lite/core/rvsynth/\w+_private)\.h)"')
# The records whose fields are read from a private header: a kind's class
# and its side records.
RECORDS = re.compile(r"^(?:class|struct)\s+(QrxRV_\w+|RV_\w+)\b[^;{]*\{", re.M)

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


def field_pattern(fields):
    # A member function called by a field's name is not the field.
    return re.compile(r"(?:->|\.)\s*(" + "|".join(sorted(set(fields))) + r")\b(?!\s*\()")


FIELD = field_pattern(KIND_FIELDS)


def record_fields(text, records=None):
    """The data members declared at the top level of the records in a
    header's text (comments and literals dropped; records: a pattern of the
    records to read, else every named class and struct): the last name
    before `;`, `=` or `{` of a declaration that is no function."""
    text = strip(text)
    fields = []
    for m in (records or ANY_RECORD).finditer(text):
        depth, start, opened = 1, m.end(), m.end()
        for t in PUNCT.finditer(text, m.end()):
            c, i = t.group(), t.start()
            if c == "{":
                depth += 1
                if depth == 2:
                    opened = i
            elif c == "}":
                depth -= 1
                if depth == 0:
                    break
                # A function's body or a nested record ends its declaration;
                # an initialiser's braces do not.
                head = text[start:opened]
                if depth == 1 and ("(" in head or NESTED.search(head)):
                    start = i + 1
            elif depth == 1:
                head = re.split(r"[={]", text[start:i], maxsplit=1)[0]
                start = i + 1
                head = ACCESS.sub(" ", head)
                if "(" in head or NOT_DATA.search(head):
                    continue
                names = re.findall(r"[A-Za-z_]\w*", head)
                if len(names) >= 2:
                    fields.append(names[-1])
    return fields


ANY_RECORD = re.compile(r"\b(?:class|struct)\s+\w+\b[^;{}()]*\{")
PUNCT = re.compile(r"[{};]")
NESTED = re.compile(r"\b(struct|class|union|enum)\b")
ACCESS = re.compile(r"\b(public|private|protected)\s*:")
NOT_DATA = re.compile(r"\b(typedef|using|friend|static|operator|template)\b")


def kind_names(src):
    """The fields of the kinds' records read from their private headers,
    less those that a record elsewhere declares too (a scan by name would
    report their uses; a private header keeps the kind's own from code
    outside, which cannot see the record), and the kinds' classes (derived
    from RV_monitor), each with the package it belongs to."""
    own, others, classes = {}, set(), {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            home = package_of(rel)
            if name.endswith(".h"):
                classes.update((c, home) for c in KIND_CLASS.findall(strip(text)))
            if PRIVATE_HEADERS.search('#include "' + rel + '"'):
                own.update((n, home) for n in record_fields(text, RECORDS))
            else:
                others.update(record_fields(text))
    return {n: k for n, k in own.items() if n not in others}, classes


def package_of(rel):
    """The monitor package of a path below src/, or None."""
    return next((p for p in PACKAGES if rel.startswith(p)), None)


def owner_of(what, fields, classes):
    """The package a use belongs to, or None when either package may make
    it (the kind queries and casts to the interface)."""
    if what.startswith("cast<"):
        return classes.get(what[len("cast<"):])
    if what.endswith(".h"):
        return package_of(what)
    if what in fields:
        return fields[what]
    if what in FIELD_KIND:
        return FIELD_KIND[what]
    if what in KIND_FIELDS:
        return SMT
    if what.startswith("QrxRV_"):
        return SMT
    if what.startswith("RV_"):
        return FINITE
    return None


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


def uses(text, field=FIELD, kind_cast=None):
    """(line, name) of each raw call, kind field, cast to a kind and
    private header in the text."""
    found = []
    for number, line in enumerate(strip(text).split("\n"), 1):
        for m in CALL.finditer(line):
            found.append((number, m.group(1)))
        for m in field.finditer(line):
            found.append((number, m.group(1)))
        for m in CAST.finditer(line):
            found.append((number, "dynamic_cast<" + m.group(1)))
        if kind_cast is not None:
            for m in kind_cast.finditer(line):
                if not CAST.match(line, m.start()):
                    found.append((number, "cast<" + m.group(1)))
    # Includes are read before the literals are dropped.
    for number, line in enumerate(text.split("\n"), 1):
        for m in PRIVATE_HEADERS.finditer(line):
            found.append((number, m.group(1)))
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
    fields, classes = kind_names(src)
    field = field_pattern(KIND_FIELDS + list(fields))
    kind_cast = re.compile(KIND_CAST.format("|".join(sorted(classes)))) if classes else None
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".hpp", ".cc")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            home = package_of(rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            if home is None and BASIS_HEADER.search(text):
                problems.append(f"src/{rel}: includes rvBasis.h outside the monitor packages")
            # Only code that sees the monitor's record can use it.
            if not MONITOR_HEADERS.search(text) and not PRIVATE_HEADERS.search(text):
                continue
            for line, what in uses(text, field, kind_cast):
                if (rel, what) in ALLOWED:
                    continue
                owner = owner_of(what, fields, classes)
                if home is None:
                    problems.append(f"src/{rel}:{line}: {what} outside the monitor packages")
                elif owner is not None and owner != home:
                    problems.append(f"src/{rel}:{line}: {what} outside its kind's package")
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
        ('#include "wardex/core/rvqrx/rvQrx_private.h"', ["wardex/core/rvqrx/rvQrx_private.h"]),
        ('#include "wardex/core/rvqrx/rvQrxVerify.h"', ["wardex/core/rvqrx/rvQrxVerify.h"]),
        ('#include "wardex-lite/core/rvsynth/rvBdd_private.h"',
         ["wardex-lite/core/rvsynth/rvBdd_private.h"]),
        ('#include "wardex/core/rvqrx/rvQrx.h"', []),
        ('#include "wardex-lite/core/rvsynth/rvHooks.h"', []),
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
    # The scan over a tree: a field written by a shell command, by the
    # library, by a command of the light layer's shell and by the other kind's
    # package is found, the same write in the kind's own file is not. The SMT kind's fields are read
    # from its private header; one that another record declares too
    # (`count`) is left to the header's privacy.
    planted = {
        "wardex/core/rvqrx/rvQrx_private.h": (
            "class QrxRV_monitor : public RV_monitor {\n"
            "public:\n"
            "  bool configure(const RV_Settings& s) override { return s.search_depth < 3; }\n"
            "  node_ptr tableau_formula = Nil; // the tableau's\n"
            "  std::unordered_map<node_ptr, node_ptr> flat_memo{};\n"
            "  int count = 0;\n"
            "};\n"),
        "wardex/core/network/Other.h": "struct Other {\n  int count = 0;\n};\n",
        "wardex/shell/planted.cpp": ('#include "wardex/core/rvqrx/rvQrx.h"\n'
                                     "void f(QrxRV_monitor_ptr m) { m->budget_ms = 1; }\n"
                                     "void f2(RV_monitor_ptr m) { m->configure({}); }\n"),
        "main/libwardex/planted.cpp": (
            '#include "wardex/core/rvqrx/rvQrx_private.h"\n'
            "void k(void* m) { static_cast<QrxRV_monitor_ptr>(m)->tableau_formula = Nil; }\n"
            "void l(QrxRV_monitor* m, Other o) { m->flat_memo.clear(); o.count = 1; }\n"),
        "wardex-lite/shell/rvsynth/rvCmd.cpp": ('#include "wardex-lite/core/rvsynth/rv.h"\n'
                                                "void g(RV_monitor_ptr m) { m->first_step = true; }\n"),
        "wardex/core/rvqrx/rvQrx.cpp": ('#include "wardex/core/rvqrx/rvQrx_private.h"\n'
                                        "void h(QrxRV_monitor_ptr m) { m->max_depth = 2; }\n"
                                        "void i(QrxRV_monitor_ptr m) { m->tableau_formula = Nil; }\n"
                                        "void j(RV_monitor_ptr m) { m->first_step = true; }\n"),
        "wardex-lite/core/rvsynth/rvHeartbeat.cpp": (
            '#include "wardex-lite/core/rvsynth/rv.h"\n'
            "void n(RV_monitor_ptr m) { m->first_step = true; m->is_smt(); }\n"
            "void o(QrxRV_monitor_ptr m) { m->side_pos = nullptr; }\n"),
    }
    expected = sorted([
        "src/main/libwardex/planted.cpp:1: wardex/core/rvqrx/rvQrx_private.h outside the monitor "
        "packages",
        "src/main/libwardex/planted.cpp:2: cast<QrxRV_monitor outside the monitor packages",
        "src/main/libwardex/planted.cpp:2: tableau_formula outside the monitor packages",
        "src/main/libwardex/planted.cpp:3: flat_memo outside the monitor packages",
        "src/wardex-lite/core/rvsynth/rvHeartbeat.cpp:3: side_pos outside its kind's package",
        "src/wardex/core/rvqrx/rvQrx.cpp:4: first_step outside its kind's package",
        "src/wardex-lite/shell/rvsynth/rvCmd.cpp:2: first_step outside the monitor packages",
        "src/wardex/shell/planted.cpp:2: budget_ms outside the monitor packages",
    ])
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
