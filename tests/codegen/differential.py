#!/usr/bin/env python3
"""Generated monitors against the tool's own heartbeat.

For every (model, property, level) row of CASES the tool builds the monitor,
writes it as C, Python, SMV and dot (generate_monitor), and answers random
observation sequences with resets (heartbeat). Then:
  - the C monitor, compiled with gcc -Wall -Werror, runs the same sequences
    through its scalar front;
  - the Python module, over the C code compiled with cc -shared, runs them
    through ctypes;
  - the SMV monitor, driven by a main module that plays a sequence, is read
    back by the tool and check_invar proves that its verdicts are the
    tool's at every step (and, at levels 3 and 4, that exactly one verdict
    holds);
  - dot -Tsvg accepts the dot file.
With --symbolic LIBDIR the rows of SYMBOLIC_CASES are checked instead: the
symbolic C monitor (generate_monitor -S), compiled with gcc -Wall -Werror
and linked against LIBDIR/libwardex.so, runs the sequences beside the
table-driven C monitor; it embeds the tool's own monitor, so its verdicts
are the tool's at every step.
With --infinite LIBDIR the rows of INFINITE_CASES are checked: the
infinite-state C monitor (generate_monitor -x) of an SMT monitor over
integer and real observables, compiled and linked the same way, runs the
sequences beside the tool's heartbeat -x, whose constraints give each real
as the exact decimal of the double the C program reads.
Verdict sequences must agree. Once the tool answers "error" its monitor
stays dead until a hard reset, while generated code keeps its location: the
steps after an error are compared again from the next hard reset on.

Usage: differential.py WARDEX [FILTER] [--symbolic LIBDIR | --infinite LIBDIR]
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal

VERDICTS = {"unknown": 0, "true": 1, "false": 2, "error": 3}

# name -> (model text, {variable: values}); values are Python literals:
# booleans as 0/1, enumerations as their constants (strings) or numbers.
MODELS = {
    "free2": ("""MODULE main
VAR a : boolean; b : boolean;
LTLSPEC G a
LTLSPEC F a
LTLSPEC G (a -> X b)
LTLSPEC a U b
LTLSPEC G (a -> F b)
LTLSPEC X X a
LTLSPEC G (b -> O a)
LTLSPEC F G a
""", {"a": [0, 1], "b": [0, 1]}),
    "toggle": ("""MODULE main
VAR x : boolean;
ASSIGN init(x) := FALSE; next(x) := !x;
LTLSPEC G x
LTLSPEC G (x -> X !x)
LTLSPEC F x
""", {"x": [0, 1]}),
    "shift": ("""MODULE main
VAR p : boolean; q : boolean; r : boolean;
ASSIGN init(p) := FALSE; next(q) := p;
LTLSPEC G (p -> X q)
LTLSPEC G (q -> r)
LTLSPEC (p | q) U r
""", {"p": [0, 1], "q": [0, 1], "r": [0, 1]}),
    "server": ("""MODULE main
VAR s : {idle, busy, done}; req : boolean;
ASSIGN init(s) := idle;
  next(s) := case s = idle & req : busy; s = busy : {busy, done}; s = done : idle; TRUE : s; esac;
LTLSPEC G (req -> F s = done)
LTLSPEC G (s = done -> X s = idle)
LTLSPEC G !(s = done)
""", {"s": ["idle", "busy", "done"], "req": [0, 1]}),
    "ring": ("""MODULE main
VAR n : 0..3; e : boolean;
ASSIGN init(n) := 0; next(n) := (n + 1) mod 4;
LTLSPEC G (n = 3 -> X n = 0)
LTLSPEC F n = 2
LTLSPEC G (e -> X !e)
""", {"n": [0, 1, 2, 3], "e": [0, 1]}),
    # A variable of a module instance: "c.v" in the model, c_v in C.
    "inst": ("""MODULE cell(go)
VAR v : boolean;
ASSIGN init(v) := FALSE; next(v) := go ? !v : v;
MODULE main
VAR go : boolean; c : cell(go);
LTLSPEC G (c.v | go)
LTLSPEC G (go & !c.v -> X c.v)
""", {"go": [0, 1], "c.v": [0, 1]}),
    # Constants and integers in one enumeration: the constants get values
    # the integers leave free (lo 2, hi 3), and 0 and 1 are numbers.
    "mixed": ("""MODULE main
VAR m : {lo, 0, 1, hi}; b : boolean;
ASSIGN init(m) := lo;
  next(m) := case m = lo : 1; m = 1 : 0; m = 0 : hi; TRUE : lo; esac;
LTLSPEC G (m = hi -> X m = lo)
LTLSPEC G (b -> m = 0)
LTLSPEC F m = hi
""", {"m": ["lo", 0, 1, "hi"], "b": [0, 1]}),
    # 32 observable bits: keys of two words, the second one holding c29.
    # c0 leaves the model when it turns true (a key no table holds).
    "wide": ("MODULE main\nVAR a : boolean; b : boolean; "
             + " ".join("c%d : boolean;" % i for i in range(30))
             + "\nASSIGN " + " ".join("init(c%d) := FALSE; next(c%d) := c%d;" % (i, i, i)
                                     for i in range(29))
             + "\nLTLSPEC G (a -> X c29)\nLTLSPEC b U c29\n",
             dict([("a", [0, 1]), ("b", [0, 1]), ("c0", [0, 0, 0, 0, 0, 1])]
                  + [("c%d" % i, [0]) for i in range(1, 29)] + [("c29", [0, 1])])),
    # An observed input: the heartbeat reads it as the input of the step
    # that led to the observed state. G (i -> X a) reads the input at a
    # state, which the property rewriter turns into a state variable.
    "inputs": ("""MODULE main
IVAR i : boolean;
VAR a : boolean; b : boolean;
ASSIGN init(a) := FALSE; next(a) := case i : TRUE; TRUE : {TRUE, FALSE}; esac;
LTLSPEC G (a -> X !a)
LTLSPEC G (i -> X a)
LTLSPEC G (b -> O i)
LTLSPEC F (i & b)
""", {"i": [0, 0, 0, 1], "a": [0, 1], "b": [0, 1]}),
    # An observed input of an enumerated type: its bits are inputs too.
    "ienum": ("""MODULE main
IVAR cmd : {stop, go, back};
VAR pos : 0..2; seen : boolean;
ASSIGN init(pos) := 0;
  next(pos) := case cmd = go : (pos + 1) mod 3; cmd = back : (pos + 2) mod 3; TRUE : pos; esac;
  init(seen) := FALSE; next(seen) := seen | cmd = back;
LTLSPEC G (pos = 2 -> X pos != 0)
LTLSPEC G (cmd = back -> X seen)
LTLSPEC G (pos = 1 -> O cmd = go)
""", {"cmd": ["stop", "go", "back"], "pos": [0, 1, 2], "seen": [0, 1]}),
}

# (model, property index, level)
CASES = [
    ("free2", 0, 3), ("free2", 1, 3), ("free2", 2, 3), ("free2", 3, 3),
    ("free2", 4, 3), ("free2", 5, 3), ("free2", 6, 3), ("free2", 7, 3),
    ("free2", 2, 2), ("free2", 3, 4),
    ("toggle", 0, 3), ("toggle", 1, 3), ("toggle", 2, 3), ("toggle", 0, 2),
    ("shift", 0, 3), ("shift", 1, 3), ("shift", 2, 3), ("shift", 1, 4),
    ("server", 0, 3), ("server", 1, 3), ("server", 2, 3),
    ("ring", 0, 3), ("ring", 1, 3), ("ring", 2, 3),
    ("wide", 0, 3), ("wide", 1, 2),
    ("inputs", 0, 3), ("inputs", 1, 3), ("inputs", 2, 3), ("inputs", 3, 3),
    ("inputs", 0, 2), ("inputs", 1, 4), ("inputs", 0, 4), ("inputs", 2, 4),
    ("toggle", 1, 4), ("shift", 0, 4),
    ("ienum", 0, 3), ("ienum", 1, 4), ("ienum", 2, 2),
]

# (model, property index) of the symbolic monitor's check, at level 3.
SYMBOLIC_CASES = [
    ("free2", 0), ("free2", 2), ("free2", 3), ("free2", 6), ("toggle", 1), ("toggle", 2),
    ("shift", 0), ("shift", 2), ("server", 0), ("server", 1), ("ring", 0), ("ring", 1),
    ("inst", 0), ("inst", 1), ("mixed", 0), ("mixed", 1), ("mixed", 2), ("wide", 0),
    ("inputs", 0), ("inputs", 1), ("inputs", 2), ("inputs", 3),
]

# Models of SMT monitors: name -> (model text, {variable: values}); real
# values are Python floats, among them doubles that are no short decimal
# (0.1, 1/3) and values on the properties' bounds.
INFINITE_MODELS = {
    "reals": ("""MODULE main
VAR y : real; b : boolean;
INVAR y <= 3
LTLSPEC G (b -> X y > f'1/10)
LTLSPEC G (y >= 0 | b)
LTLSPEC G (y != f'1/3)
""", {"y": [-1.5, -0.0, 0.1, 0.25, 1.0 / 3, 2.75, 3.0, 3.5, 1e-300], "b": [0, 1]}),
    "mixed": ("""MODULE main
VAR x : integer; y : real;
INVAR x <= 2
LTLSPEC G (x + y < 2)
LTLSPEC G (x > 0 -> X y >= f'1/2)
""", {"x": [-1, 0, 1, 2], "y": [-0.75, 0.0, 0.5, 0.1, 1.9999999999999998, 5e-324]}),
}

# (model, property index) of the infinite-state monitor's check.
INFINITE_CASES = [("reals", 0), ("reals", 1), ("reals", 2), ("mixed", 0), ("mixed", 1)]

NO, HARD, SOFT = 0, 1, 2


def is_bool(values):
    """Boolean variables list values among 0 and 1 (some may be held)."""
    return all(not isinstance(v, str) and v in (0, 1) for v in values)


def bool_model(variables):
    return all(is_bool(v) for v in variables.values())


def sequence(rng, variables, steps, resets):
    """Random steps (reset, {var: value}); the first one resets hard."""
    out = []
    for i in range(steps):
        reset = HARD if i == 0 else rng.choice(resets)
        out.append((reset, {v: rng.choice(vals) for v, vals in variables.items()}))
    return out


def reset_runs(rng, variables, level):
    """A sequence whose resets come in runs: resets right after resets."""
    return sequence(rng, variables, 12, [SOFT, SOFT, HARD, NO] if level >= 3 else [HARD, HARD, NO])


def constraint(obs, variables):
    terms = []
    for var, val in obs.items():
        if isinstance(val, float):
            # The exact value of the double, as the generated code writes it.
            terms.append("%s = %s" % (var, format(Decimal(val), "f")))
        elif is_bool(variables[var]):
            terms.append("%s = %s" % (var, "TRUE" if val else "FALSE"))
        else:
            terms.append("%s = %s" % (var, val))
    return " & ".join(terms)


def heartbeat(prop, reset, obs, level, fresh, variables):
    flag = ""
    if reset == HARD:
        flag = "-R "
    elif reset == SOFT or (level == 4 and not fresh):
        # At level 4 the monitor resets (softly) before every step but the
        # first after a hard reset.
        flag = "-r "
    return 'heartbeat -n %d %s-c "%s"\n' % (prop, flag, constraint(obs, variables))


def tool_script(prop, level, seqs, variables):
    script = "read_model -i m.smv\ngo\nbuild_monitor -n %d\n" % prop
    # The SMV monitor's parameters are the observable variables, which
    # only Boolean variables can be.
    langs = ["c", "python", "dot"] + (["smv"] if bool_model(variables) else [])
    for lang in langs:
        script += "generate_monitor -n %d -l %d -L %s -o mon%s\n" % (prop, level, lang, lang[0])
    for seq in seqs:
        for reset, obs in seq:
            script += heartbeat(prop, reset, obs, level, reset == HARD, variables)
    return script + "quit\n"


def run(cmd, cwd, stdin=None):
    p = subprocess.run(cmd, cwd=cwd, input=stdin, capture_output=True, text=True, timeout=300)
    return p.returncode, p.stdout, p.stderr


def verdict_words(stdout):
    return [VERDICTS[w] for w in re.findall(r"\b(unknown|true|false|error)\s*$", stdout, re.M)]


def comparable(tool, seq):
    """Positions to compare: all but those after a tool error until a hard reset."""
    keep, dead = [], False
    for i, (reset, _) in enumerate(seq):
        if reset == HARD:
            dead = False
        keep.append(not dead)
        if tool[i] == 3:
            dead = True
    return keep


def c_value(val):
    if isinstance(val, float):
        return repr(val)  # read back by the C compiler as the same double
    return val if isinstance(val, str) else str(val)


def c_harness(seqs, name="monc"):
    lines = ['#include <stdio.h>', '#include "%s.h"' % name, "",
             "struct step { RV_reset reset; %s_input_t in; };" % name,
             "static const struct step steps[] = {"]
    for seq in seqs:
        for reset, obs in seq:
            # Names of instance variables join their path with "_" in C.
            fields = ", ".join(".%s = %s" % (v.replace(".", "_"), c_value(x))
                               for v, x in obs.items())
            lines.append("  {%d, {%s}}," % (reset, fields))
    lines += ["};", "",
              "int main(void)", "{",
              "  int loc = 0;",
              "  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {",
              "    %s_input_t in = steps[i].in;" % name,
              "    printf(\"%%d\\n\", (int)%s_scalar(&in, NULL, steps[i].reset, &loc));" % name,
              "  }",
              "  return 0;", "}", ""]
    return "\n".join(lines)


def py_value(val):
    return "m.%s" % val if isinstance(val, str) else str(val)


def py_harness(seqs):
    lines = ["import monp as m", "mon = m.Monitor()", "steps = ["]
    for seq in seqs:
        for reset, obs in seq:
            items = ", ".join("%r: %s" % (v, py_value(x)) for v, x in obs.items())
            lines.append("  (%d, {%s})," % (reset, items))
    lines += ["]", "for reset, obs in steps:",
              "    print(mon.run(obs, m.RV_reset(reset)).value)", ""]
    return "\n".join(lines)


def step_counter(n):
    """The head of a main module counting the steps of a sequence of n: the
    count stops one past the last step, where no claim is made, so that
    the monitor's moves after the sequence are not held to the last claim."""
    return ["MODULE main", "VAR step : 0..%d;" % (n + 1), "ASSIGN init(step) := 0;",
            "  next(step) := case step <= %d : step + 1; TRUE : %d; esac;" % (n, n + 1),
            "DEFINE"]


def smv_main(module_text, seq, tool, level, variables):
    """A main module playing seq through the monitor and the invariant that
    its verdicts are the tool's."""
    n = len(seq)
    out = step_counter(n)
    for var in variables:
        cases = " ".join("step = %d : %s;" % (i, "TRUE" if obs[var] else "FALSE")
                         for i, (_, obs) in enumerate(seq))
        out.append("  %s := case %s TRUE : FALSE; esac;" % (var, cases))
    params = list(variables)
    if level >= 3:
        cases = " ".join("step = %d : TRUE;" % i for i, (r, _) in enumerate(seq) if r == SOFT)
        out.append("  obs_reset := case %s TRUE : FALSE; esac;" % cases)
        params.append("obs_reset")
    out.append("VAR mon : mons(%s);" % ", ".join(params))
    # Levels 3 and 4 answer an observation in the next state; the early
    # levels in the same state.
    shift = 1 if level >= 3 else 0
    names = {v: k for k, v in VERDICTS.items()}
    claims = ["(step = %d -> mon._out = %s)" % (i + shift, names[v]) for i, v in enumerate(tool)]
    out.append("INVARSPEC " + " & ".join(claims))
    return module_text + "\n" + "\n".join(out) + "\n"


def run_c_and_python(work, c_text, py_text, tool, flat):
    """Compiles and runs the C harness over monc.c and the Python harness
    over libmonp.so; the problems where their verdicts differ from the
    tool's at a comparable step of flat."""
    keep = comparable(tool, flat)
    problems = []

    def compare(what, got):
        if len(got) != len(flat):
            problems.append("%s gave %d verdicts for %d steps" % (what, len(got), len(flat)))
            return
        for i, (t, g, k) in enumerate(zip(tool, got, keep)):
            if k and t != g:
                problems.append("%s step %d: tool %d, generated %d" % (what, i, t, g))
                return

    with open(os.path.join(work, "harness.c"), "w") as f:
        f.write(c_text)
    code, _, err = run(["gcc-12", "-Wall", "-Werror", "-o", "harness", "harness.c", "monc.c"], work)
    if code != 0:
        problems.append("C monitor does not compile: " + err[:2000])
    else:
        code, out, err = run(["./harness"], work)
        compare("C", [int(x) for x in out.split()])

    code, _, err = run(["cc", "-fPIC", "-shared", "-o", "libmonp.so", "monp.c"], work)
    if code != 0:
        problems.append("Python's library does not compile: " + err[:2000])
    else:
        with open(os.path.join(work, "harness.py"), "w") as f:
            f.write(py_text)
        code, out, err = run([sys.executable, "harness.py"], work)
        if code != 0:
            problems.append("Python harness failed: " + err[-2000:])
        else:
            compare("Python", [int(x) for x in out.split()])
    return problems


def check_case(wardex, model, prop, level, work, seed):
    text, variables = MODELS[model]
    rng = random.Random(seed)
    # Levels 3 and 4 have reset tables; at level 4 every step but the first
    # after a hard reset follows a soft reset, so a soft one asked for there
    # is a reset right after a reset.
    resets = [NO, NO, NO, HARD, SOFT] if level >= 3 else [NO, NO, NO, HARD]
    seqs = [sequence(rng, variables, 12, resets) for _ in range(3)]
    smv_seq = sequence(rng, variables, 16, [NO, NO, NO, SOFT] if level >= 3 else [NO])
    seqs.append(reset_runs(rng, variables, level))
    with_smv = bool_model(variables)
    all_seqs = seqs + ([smv_seq] if with_smv else [])

    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(text)
    code, out, err = run([wardex, "-int", "-quiet"], work, tool_script(prop, level, all_seqs, variables))
    if code != 0 or err.strip():
        return ["tool run failed (%d): %s" % (code, err.strip())]
    tool = verdict_words(out)
    expected_len = sum(len(s) for s in all_seqs)
    if len(tool) != expected_len:
        return ["tool gave %d verdicts for %d steps: %s" % (len(tool), expected_len, out)]
    flat = [step for s in seqs for step in s]
    tool_main, tool_smv = tool[:len(flat)], tool[len(flat):]
    problems = run_c_and_python(work, c_harness(seqs), py_harness(seqs), tool_main, flat)

    if with_smv:
        with open(os.path.join(work, "mons.smv")) as f:
            module = f.read()
        with open(os.path.join(work, "check.smv"), "w") as f:
            f.write(smv_main(module, smv_seq, tool_smv, level, variables))
        code, out, err = run([wardex, "-int", "-quiet"], work,
                             "read_model -i check.smv\ngo\ncheck_invar\nquit\n")
        results = re.findall(r"is (true|false)\s*$", out, re.M)
        wanted = 2 if level >= 3 else 1
        if code != 0 or err.strip() or len(results) != wanted or "false" in results:
            problems.append("SMV monitor check failed: %s %s" % (out[-3000:], err[-2000:]))

    code, _, err = run(["dot", "-Tsvg", "-o", "mond.svg", "mond.dot"], work)
    if code != 0:
        problems.append("dot refuses the dot file: " + err[:1000])
    return problems


# Partial observations (-p): each variable is observed or unknown. The C
# monitor is told through its masks, the Python module by leaving the
# variable out of the dict, the SMV monitor (Boolean models only) by the
# value unknown.
PARTIAL_CASES = [("free2", 2), ("free2", 3), ("shift", 1), ("toggle", 1), ("server", 0),
                 ("server", 1), ("mixed", 0), ("inputs", 1), ("inputs", 2), ("ienum", 1)]

UNKNOWN = None


def partial_sequence(rng, variables, steps):
    seq = []
    for i in range(steps):
        reset = HARD if i == 0 else rng.choice([NO, NO, NO, HARD, SOFT])
        seq.append((reset, {v: rng.choice(vals + [UNKNOWN] * len(vals))
                            for v, vals in variables.items()}))
    return seq


def partial_reset_runs(rng, variables):
    """reset_runs at level 3 with each variable unknown half of the time."""
    return [(r, {v: x if rng.random() < 0.5 else UNKNOWN for v, x in obs.items()})
            for r, obs in reset_runs(rng, variables, 3)]


def c_partial_harness(seq, variables):
    lines = ['#include <stdio.h>', '#include "monc.h"', "",
             "struct step { RV_reset reset; monc_input_t in; monc_mask_t mask; };",
             "static const struct step steps[] = {"]
    for reset, obs in seq:
        known = {v: x for v, x in obs.items() if x is not UNKNOWN}
        values = ", ".join(".%s = %s" % (v.replace(".", "_"), c_value(x)) for v, x in known.items())
        masks = ", ".join(".%s = %d" % (v.replace(".", "_"), v in known) for v in variables)
        lines.append("  {%d, {%s}, {%s}}," % (reset, values, masks))
    lines += ["};", "",
              "int main(void)", "{",
              "  int loc = 0;",
              "  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {",
              "    monc_input_t in = steps[i].in;",
              "    monc_mask_t mask = steps[i].mask;",
              "    printf(\"%d\\n\", (int)monc_scalar(&in, &mask, steps[i].reset, &loc));",
              "  }",
              "  return 0;", "}", ""]
    return "\n".join(lines)


def py_partial_harness(seq):
    return py_harness([[(r, {v: x for v, x in obs.items() if x is not UNKNOWN})
                        for r, obs in seq]])


def check_partial(wardex, model, prop, work, seed):
    text, variables = MODELS[model]
    rng = random.Random(seed)
    seq = partial_sequence(rng, variables, 40) + partial_reset_runs(rng, variables)
    smv_seq = [(HARD if i == 0 else rng.choice([NO, NO, NO, SOFT]),
                {v: rng.choice(["true", "false", "unknown"]) for v in variables})
               for i in range(16)]
    with_smv = bool_model(variables)
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(text)
    script = "read_model -i m.smv\ngo\nbuild_monitor -n %d\n" % prop
    script += "generate_monitor -n %d -p -L c -o monc\n" % prop
    script += "generate_monitor -n %d -p -L python -o monp\n" % prop
    if with_smv:
        script += "generate_monitor -n %d -p -L smv -o mons\n" % prop
    for reset, obs in seq:
        known = {v: x for v, x in obs.items() if x is not UNKNOWN}
        flag = {NO: "", HARD: "-R ", SOFT: "-r "}[reset]
        script += 'heartbeat -n %d %s-c "%s"\n' % (prop, flag,
                                                   constraint(known, variables) or "TRUE")
    if with_smv:
        for reset, obs in smv_seq:
            terms = ["%s = %s" % (v, "TRUE" if x == "true" else "FALSE")
                     for v, x in obs.items() if x != "unknown"]
            flag = {NO: "", HARD: "-R ", SOFT: "-r "}[reset]
            script += 'heartbeat -n %d %s-c "%s"\n' % (prop, flag, " & ".join(terms) or "TRUE")
    code, out, err = run([wardex, "-int", "-quiet"], work, script + "quit\n")
    if code != 0 or err.strip():
        return ["tool run failed (%d): %s" % (code, err.strip())]
    tool = verdict_words(out)
    if len(tool) != len(seq) + (len(smv_seq) if with_smv else 0):
        return ["tool gave %d verdicts: %s %s" % (len(tool), out, err)]
    tool_main, tool_smv = tool[:len(seq)], tool[len(seq):]
    problems = run_c_and_python(work, c_partial_harness(seq, variables), py_partial_harness(seq),
                                tool_main, seq)
    if with_smv:
        problems += check_partial_smv(wardex, work, smv_seq, tool_smv, variables)
    return problems


def check_partial_smv(wardex, work, seq, tool, variables):
    with open(os.path.join(work, "mons.smv")) as f:
        module = f.read()
    n = len(seq)
    main = step_counter(n)
    for var in variables:
        cases = " ".join("step = %d : %s;" % (i, obs[var]) for i, (_, obs) in enumerate(seq))
        main.append("  %s := case %s TRUE : unknown; esac;" % (var, cases))
    cases = " ".join("step = %d : TRUE;" % i for i, (r, _) in enumerate(seq) if r == SOFT)
    main.append("  obs_reset := case %s TRUE : FALSE; esac;" % cases)
    main.append("VAR mon : mons(%s, obs_reset);" % ", ".join(variables))
    names = {v: k for k, v in VERDICTS.items()}
    claims = ["(step = %d -> mon._out = %s)" % (i + 1, names[v]) for i, v in enumerate(tool)]
    main.append("INVARSPEC " + " & ".join(claims))
    with open(os.path.join(work, "check.smv"), "w") as f:
        f.write(module + "\n" + "\n".join(main) + "\n")
    code, out, err = run([wardex, "-int", "-quiet"], work,
                         "read_model -i check.smv\ngo\ncheck_invar\nquit\n")
    results = re.findall(r"is (true|false)\s*$", out, re.M)
    if code != 0 or err.strip() or len(results) != 2 or "false" in results:
        return ["partial SMV monitor check failed: %s %s" % (out[-3000:], err[-2000:])]
    return []


def check_symbolic(wardex, libdir, model, prop, work, seed):
    text, variables = MODELS[model]
    rng = random.Random(seed)
    seqs = [sequence(rng, variables, 12, [NO, NO, NO, HARD, SOFT]) for _ in range(3)]
    seqs.append(reset_runs(rng, variables, 3))
    flat = [step for s in seqs for step in s]
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(text)
    script = "read_model -i m.smv\ngo\nbuild_monitor -n %d\n" % prop
    script += "generate_monitor -n %d -l 3 -L c -o monc\n" % prop
    script += "generate_monitor -n %d -S -o mons\n" % prop
    for reset, obs in flat:
        script += heartbeat(prop, reset, obs, 3, reset == HARD, variables)
    code, out, err = run([wardex, "-int", "-quiet"], work, script + "quit\n")
    if code != 0 or err.strip():
        return ["tool run failed (%d): %s" % (code, err.strip())]
    tool = verdict_words(out)
    if len(tool) != len(flat):
        return ["tool gave %d verdicts for %d steps: %s" % (len(tool), len(flat), out)]
    verdicts = {}
    for name, libs in (("monc", []),
                       ("mons", ["-L" + libdir, "-lwardex", "-Wl,-rpath," + libdir])):
        with open(os.path.join(work, "harness_%s.c" % name), "w") as f:
            f.write(c_harness(seqs, name))
        code, _, err = run(["gcc-12", "-Wall", "-Werror", "-o", "harness_" + name,
                            "harness_%s.c" % name, name + ".c"] + libs, work)
        if code != 0:
            return ["%s does not compile: %s" % (name, err[:2000])]
        code, out, err = run(["./harness_" + name], work)
        got = [int(x) for x in out.split()]
        if code != 0 or len(got) != len(flat):
            return ["%s gave %d verdicts for %d steps: %s" % (name, len(got), len(flat), err)]
        verdicts[name] = got
    keep = comparable(tool, flat)
    for i, (t, c, s) in enumerate(zip(tool, verdicts["monc"], verdicts["mons"])):
        if s != t:
            return ["step %d: tool %d, symbolic %d" % (i, t, s)]
        if keep[i] and s != c:
            return ["step %d: table-driven %d, symbolic %d" % (i, c, s)]
    return []


def check_infinite(wardex, libdir, model, prop, work, seed):
    text, variables = INFINITE_MODELS[model]
    rng = random.Random(seed)
    seqs = [sequence(rng, variables, 10, [NO, NO, NO, HARD, SOFT]) for _ in range(3)]
    flat = [step for s in seqs for step in s]
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(text)
    # The generated monitor builds with the search bound 100.
    script = "read_model -i m.smv\ngo_qrx\nbuild_monitor -x -n %d -k 100\n" % prop
    script += "generate_monitor -n %d -x -o monx\n" % prop
    for reset, obs in flat:
        script += heartbeat(prop, reset, obs, 3, reset == HARD, variables).replace(
            "heartbeat ", "heartbeat -x ", 1)
    code, out, err = run([wardex, "-int", "-quiet"], work, script + "quit\n")
    if code != 0 or err.strip():
        return ["tool run failed (%d): %s" % (code, err.strip()[:2000])]
    tool = verdict_words(out)
    if len(tool) != len(flat):
        return ["tool gave %d verdicts for %d steps: %s" % (len(tool), len(flat), out[-2000:])]
    with open(os.path.join(work, "harness_monx.c"), "w") as f:
        f.write(c_harness(seqs, "monx"))
    code, _, err = run(["gcc-12", "-Wall", "-Werror", "-o", "harness_monx", "harness_monx.c",
                        "monx.c", "-L" + libdir, "-lwardex", "-Wl,-rpath," + libdir], work)
    if code != 0:
        return ["monx does not compile: %s" % err[:2000]]
    code, out, err = run(["./harness_monx"], work)
    got = [int(x) for x in out.split()]
    if code != 0 or len(got) != len(flat):
        return ["monx gave %d verdicts for %d steps: %s" % (len(got), len(flat), err[-2000:])]
    for i, (t, g) in enumerate(zip(tool, got)):
        if g != t:
            return ["step %d: tool %d, generated %d" % (i, t, g)]
    return []


def main():
    args = sys.argv[1:]
    libdir = None
    infinite = "--infinite" in args
    for flag in ("--symbolic", "--infinite"):
        if flag in args:
            at = args.index(flag)
            libdir = os.path.abspath(args[at + 1])
            del args[at:at + 2]
    wardex = os.path.abspath(args[0])
    filt = args[1] if len(args) > 1 else ""
    if infinite:
        jobs = [("%s/%d/infinite" % (m, p), check_infinite, (libdir, m, p))
                for m, p in INFINITE_CASES]
    elif libdir is not None:
        jobs = [("%s/%d/symbolic" % (m, p), check_symbolic, (libdir, m, p))
                for m, p in SYMBOLIC_CASES]
    else:
        jobs = [("%s/%d/l%d" % (m, p, l), check_case, (m, p, l)) for m, p, l in CASES]
        jobs += [("%s/%d/partial" % (m, p), check_partial, (m, p)) for m, p in PARTIAL_CASES]
    return run_jobs(wardex, jobs, filt, "codegen-", 1000)


def run_jobs(wardex, jobs, filt, prefix, seed, settle=None):
    """Runs the (label, check, args) jobs whose label holds filt, the n-th
    one as check(wardex, *args, work, seed + n) in a scratch directory of
    its own, kept when the check finds problems; the exit status: 0 when
    some ran and none failed. A check gives its problems, or with settle
    something that settle(every check's result), called once all ran,
    turns into them (for checks that finish their cases together)."""
    done = []
    for n, (label, check, args) in enumerate(jobs):
        if filt not in label:
            continue
        work = tempfile.mkdtemp(prefix=prefix)
        done.append((label, work, check(wardex, *args, work, seed + n)))
    results = [r for _, _, r in done]
    passed = failed = 0
    for (label, work, _), problems in zip(done, settle(results) if settle else results):
        if problems:
            failed += 1
            print("FAIL %s (files in %s)" % (label, work))
            for p in problems:
                print("  " + p)
            sys.stdout.flush()
        else:
            passed += 1
            shutil.rmtree(work)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
