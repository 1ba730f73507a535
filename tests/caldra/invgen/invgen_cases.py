#!/usr/bin/env python3
"""invgen_go and the analysis program it writes.

The program text: for a small model (one location, two numeric variables, a
Boolean condition and a set choice) and every manager, strategy and
flavour, the whole file equals a fixture assembled from the program's
pieces. A table of edge cases: fresh-variable declarations in the model
copy for the interval manager only, set densities, dependency depths 0 and
2, a model with no tracked variable, -s 3x. Every program written for 200
generated models is parsed by ocamlc -stop-after parsing. Translation
semantics: on 1000 random states of generated models, an evaluator of the
analysis expression language written here gives, for the hyperedge's right
sides (each fresh variable ranging over its domain), exactly the
successors the framework computes for the model's next-state assignments
(each Boolean input occurring once, so conditions on it are free choices).

    invgen_cases.py WARDEX
"""
import itertools
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

FAILS = []
HERE = os.path.dirname(os.path.abspath(__file__))


def check(cond, what):
    if not cond:
        FAILS.append(what)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def read(path):
    with open(path) as f:
        return f.read()


def invgen(tool, tmp, model, options, my_tests=True):
    """Runs invgen_go in a fresh directory: (stderr, model copy, program)."""
    for name in os.listdir(tmp):
        p = os.path.join(tmp, name)
        shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)
    write(os.path.join(tmp, "m.smv"), model)
    if my_tests:
        os.mkdir(os.path.join(tmp, "my_tests"))
    cmds = ["read_model -i m.smv"] + ["invgen_go " + o for o in options] + ["quit"]
    run = subprocess.run([tool, "-int", "-quiet"], cwd=tmp, input="\n".join(cmds) + "\n",
                         capture_output=True, text=True)
    copy = os.path.join(tmp, "invgen_append.smv")
    program = os.path.join(tmp, "my_tests", "invgen_output.ml")
    return (run.stderr, read(copy) if os.path.exists(copy) else None,
            read(program) if os.path.exists(program) else None)


# ---- The fixture -------------------------------------------------------------

FIXTURE_MODEL = """MODULE main
VAR
  x : 0..3;
  n : integer;
IVAR
  b : boolean;
ASSIGN
  init(x) := 0;
  next(x) := b ? {1, 3} : x;
  next(n) := n + x;
"""

MANAGER_LINES = {
    "box": "let apron_man = Box.manager_alloc ()\n",
    "oct": "let apron_man = Oct.manager_alloc ()\n",
    "polka_s": "let apron_man = Polka.manager_alloc_strict ()\n",
    "polka_l": "let apron_man = Polka.manager_alloc_loose ()\n",
    "ppl_s": "let apron_man = Ppl.manager_alloc_strict ()\n",
    "ppl_l": "let apron_man = Ppl.manager_alloc_loose ()\n",
}

ANALYSES = {
    "std": "  let strategy = Fixpoint.make_strategy_default\n"
           "    ~widening_start:ws ~widening_descend:wd\n"
           "    ~vertex_dummy ~hedge_dummy\n"
           "    g sinit in\n"
           "  let output = Fixpoint.analysis_std manager g sinit strategy in\n",
    "guided": "  let make_strategy =\n"
              "    fun is_active ->\n"
              "      Fixpoint.make_strategy_default\n"
              "               ~widening_start:ws ~widening_descend:wd\n"
              "        ~priority:(PSHGraph.Filter is_active)\n"
              "        ~vertex_dummy ~hedge_dummy\n"
              "        g sinit\n"
              "  in\n"
              "  let output = Fixpoint.analysis_guided\n"
              "    manager g sinit make_strategy\n"
              "  in\n",
    "dyn": "  let equation = Fixpoint.equation_of_graph g in\n"
           "  let make_strategy (graph:(int,int,'a,'b,'c) PSHGraph.t) =\n"
           "    Fixpoint.make_strategy_default\n"
           "      ~widening_start:ws ~widening_descend:wd\n"
           "      ~vertex_dummy ~hedge_dummy graph sinit\n"
           "  in\n"
           "  let output = Fixpoint.analysis_dyn\n"
           "    PSHGraph.stdcompare\n"
           "    ~guided:false\n"
           "    manager equation sinit make_strategy\n"
           "  in\n",
}

FORGET = "         let bddabs = Domain1.forget_list man bddabs extravar_list in\n"


def assemble(manager, analysis, flavour):
    """The expected program: the fixture's text with the pieces chosen."""
    text = read(os.path.join(HERE, "fixture.ml"))
    text = text.replace(MANAGER_LINES["box"], MANAGER_LINES[manager])
    text = text.replace(ANALYSES["std"], ANALYSES[analysis])
    text = text.replace("(Domain1.make_mtbdd apron_man)", "(Domain1.make_%s apron_man)" % flavour)
    if manager != "box":
        text = text.replace("       if (vtx <= 0) then\n",
                            "       if (vtx <= 0) then\n" + FORGET)
    return text


def run_fixture(tool, tmp):
    for manager, analysis, flavour in itertools.product(MANAGER_LINES, ANALYSES,
                                                        ["mtbdd", "bdd"]):
        err, copy, program = invgen(tool, tmp, FIXTURE_MODEL,
                                    ["-m %s -a %s -b %s" % (manager, analysis, flavour)])
        what = "fixture %s %s %s" % (manager, analysis, flavour)
        # a fresh run renames the fresh variables (the suffix is global)
        program = re.sub(r"NWvar_(\d+)_\d+", r"NWvar_\1_K", program or "")
        check(program == assemble(manager, analysis, flavour), what + ": program differs")
        warned = err.count("requires APRON to be configured")
        check(warned == (1 if manager.startswith("ppl") else 0), what + ": PPL warning %d" % warned)
        declared = "\nVAR\n\tNWvar_" in (copy or "")
        check(declared == (manager == "box"), what + ": declarations in the model copy")


# ---- Edge cases --------------------------------------------------------------

def constraints(program):
    return re.findall(r'\(constrain man cond env bddabs "(.*)"\) in', program)


EDGE_CASES = [
    # (what, model body, options, text expected in the program)
    ("dense enumeration", "VAR x : {0, 1, 2, 3};", "-m oct",
     ["(0) <= (_x) and (_x) <= (3)"]),
    ("sparse enumeration", "VAR x : {0, 2, 4};", "-m oct",
     ["(_x == 0) or ((_x == 2) or (_x == 4))"]),
    ("narrow enumeration", "VAR x : {1, 2};", "-m oct", ["(_x == 1) or (_x == 2)"]),
    ("repeated set elements", "VAR x : 0..5; ASSIGN next(x) := {1, 3, 3, 3, 5};", "-m oct",
     ["(1) <= (_NWvar_0_K) and (_NWvar_0_K) <= (5)"]),
    ("one-value set", "VAR x : 0..5; ASSIGN next(x) := {5, 5};", "-m oct",
     ["(_NWvar_0_K == 5) or (_NWvar_0_K == 5)"]),
    ("no initial assignment", "VAR x : 0..3;", "-m oct",
     ["  let bddabs = apply_onetime_smallinit bddabs man cond env in\n"
      "  let bddabs = apply_onetime_invar bddabs man cond env in\n  bddabs"]),
    ("initial chain of depth 2",
     "VAR a : 0..9; b : 0..9; c : 0..9;\nASSIGN init(a) := 1; init(b) := a + 1; init(c) := b;",
     "-m oct", ["  let bddabs = apply_onetime_smallinit bddabs man cond env in\n" * 3 +
                "  let bddabs = apply_onetime_invar bddabs man cond env in\n  bddabs"]),
    ("no tracked variable", "VAR b : boolean; ASSIGN next(b) := !b;", "-m box",
     ["\nlet extravar_list = []\n",
      "          []\n          []\n          None\n",
      "(* Define the variable involved as FixPoint analysis counterparts *)\n\n"]),
    ("widening start left by 3x", "VAR x : 0..3;", "-m box -s 3x -d 5",
     ["let ws = 1\nlet wd = 5\n"]),
    ("mod by a variable", "VAR x : 1..3; y : 1..3; ASSIGN next(x) := (y mod x) + 1;", "-m oct",
     ["(_y) %_i (_x)"]),
    ("real arithmetic", "VAR r : real; ASSIGN next(r) := r * 2;", "-m polka_l",
     ["(_r) *_f (2)", "(next__r, `Real);"]),
    ("negation", "VAR x : 0..5; ASSIGN next(x) := case !(x < 3) : 0; TRUE : x; esac;",
     "-m oct", ['if ((_x) >=  (3)) then (0) else (_x)']),
]


def run_edge_cases(tool, tmp):
    for what, body, options, expected in EDGE_CASES:
        err, copy, program = invgen(tool, tmp, "MODULE main\n" + body + "\n", [options])
        program = re.sub(r"NWvar_(\d+)_\d+", r"NWvar_\1_K", program or "")
        for e in expected:
            check(e in program, "%s: %r not in the program\n%s" % (what, e, err))
    err, _, _ = invgen(tool, tmp, "MODULE main\nVAR x : 1..3; y : 1..3;\n"
                       "ASSIGN next(x) := (y mod x) + 1;\n", ["-m oct"])
    check("WARNING: [BDD]Apron cannot handle variables on the right side of a MOD operation"
          in err, "mod warning: " + err)
    err, _, _ = invgen(tool, tmp, "MODULE main\nVAR x : 0..3; ASSIGN next(x) := {x, 1};\n",
                       ["-m oct"])
    check("Sets having complex expressions as elements instead of simple numbers" in err,
          "set of expressions: " + err)


# ---- The analysis expression language ------------------------------------------

TOKEN = re.compile(r"\s*(\(|\)|-?\d+\.\d+|\d+|[A-Za-z_][A-Za-z0-9_']*|[+\-*/%]_[if]|==|<=|>=|<|>)")


def tokenize(text):
    pos, out = 0, []
    text = text.strip()
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise ValueError("cannot read %r at %d" % (text, pos))
        out.append(m.group(1))
        pos = m.end()
    return out


BINARY = [("or",), ("and",), ("==", "<", ">", "<=", ">="), ("+_i", "-_i", "+_f", "-_f"),
          ("*_i", "/_i", "%_i", "*_f", "/_f")]


def evaluate(text, env):
    tokens = tokenize(text)
    pos = 0

    def peek():
        return tokens[pos] if pos < len(tokens) else None

    def take(t=None):
        nonlocal pos
        tok = tokens[pos]
        assert t is None or tok == t, (text, pos, t, tok)
        pos += 1
        return tok

    def level(i):
        if i == len(BINARY):
            return unary()
        v = level(i + 1)
        while peek() in BINARY[i]:
            op = take()
            w = level(i + 1)
            v = apply(op, v, w)
        return v

    def apply(op, a, b):
        o = op.split("_")[0]
        if o == "or":
            return a or b
        if o == "and":
            return a and b
        if o == "==":
            return a == b
        if o in ("<", ">", "<=", ">="):
            return {"<": a < b, ">": a > b, "<=": a <= b, ">=": a >= b}[o]
        if o == "+":
            return a + b
        if o == "-":
            return a - b
        if o == "*":
            return a * b
        if o == "/":
            return a // b
        return a % b

    def unary():
        t = peek()
        if t == "not":
            take()
            return not unary()
        if t in ("-_i", "-_f"):
            take()
            return -unary()
        if t == "if":
            take()
            take("(")
            c = level(0)
            take(")")
            take("then")
            take("(")
            a = level(0)
            take(")")
            take("else")
            take("(")
            b = level(0)
            take(")")
            return a if c else b
        if t == "(":
            take()
            v = level(0)
            take(")")
            return v
        take()
        if t == "true":
            return True
        if t == "false":
            return False
        if re.match(r"-?\d", t):
            return float(t) if "." in t else int(t)
        return env[t]

    v = level(0)
    assert pos == len(tokens), (text, tokens[pos:])
    return v


def edge_assignments(program):
    """The (left sides, right sides) of the loop's hyperedge."""
    m = re.search(r"      \| 0 ->\n        let bddabs = Domain1.assign_lexpr man cond bddabs\n"
                  r"          \[(.*)\]\n          \[(.*)\]\n", program)
    lhs = [s for s in m.group(1).split("; ") if s]
    rhs = re.findall(r'\(linE "(.*?)"\); ', m.group(2))
    return lhs, rhs


def negations_on_atoms(text):
    """Every "not" stands over a comparison or a name, never over and, or, if."""
    for m in re.finditer(r"not  \(", text):
        depth, j = 1, m.end()
        while depth:
            depth += {"(": 1, ")": -1}.get(text[j], 0)
            j += 1
        inner = text[m.end():j - 1]
        if re.search(r"\b(and|or|if|not)\b", inner):
            return False
    return True


def fresh_domains(program):
    names = re.findall(r"let (_NWvar_\w+) = ", program)
    domains = {}
    for name in names:
        cons = [c for c in constraints(program) if re.search(r"\b%s\b" % name, c)]
        domains[name] = [v for v in range(-3, 12)
                         if all(evaluate(c, {name: v}) for c in cons)]
    return domains


# ---- Generated models --------------------------------------------------------

def gen_condition(rng, vars_, inputs):
    r = rng.random()
    if r < 0.3 and inputs:
        return inputs.pop()
    if r < 0.45:
        return "!(%s)" % gen_condition(rng, vars_, inputs)
    if r < 0.6:
        return "(%s %s %s)" % (gen_condition(rng, vars_, inputs), rng.choice(["&", "|"]),
                               gen_condition(rng, vars_, inputs))
    return "%s %s %s" % (rng.choice(vars_), rng.choice(["<", "=", "!=", ">=", "<="]),
                         rng.choice(vars_ + [str(rng.randint(0, 3))]))


def gen_value(rng, vars_, inputs, depth):
    r = rng.random()
    if depth == 0 or r < 0.25:
        return "(%s + %s) mod 4" % (rng.choice(vars_), rng.choice(vars_ + ["1", "2"]))
    if r < 0.45:
        vals = sorted(rng.sample(range(4), rng.randint(1, 3)))
        return "{%s}" % ", ".join(map(str, vals)) if len(vals) > 1 else str(vals[0])
    if r < 0.55:
        lo = rng.randint(0, 2)
        return "%d..%d" % (lo, rng.randint(lo, 3))
    if r < 0.8:
        return "(%s ? %s : %s)" % (gen_condition(rng, vars_, inputs),
                                   gen_value(rng, vars_, inputs, depth - 1),
                                   gen_value(rng, vars_, inputs, depth - 1))
    return "case %s : %s; TRUE : %s; esac" % (gen_condition(rng, vars_, inputs),
                                              gen_value(rng, vars_, inputs, depth - 1),
                                              gen_value(rng, vars_, inputs, depth - 1))


def gen_model(rng):
    """Variables x, y over 0..3 and Boolean inputs each used at most once."""
    vars_ = ["x", "y"]
    inputs = ["b%d" % i for i in range(8)]
    rng.shuffle(inputs)
    pool = list(inputs)
    nx = gen_value(rng, vars_, pool, 2)
    ny = gen_value(rng, vars_, pool, 2)
    body = ("VAR\n  x : 0..3;\n  y : 0..3;\nIVAR\n" +
            "".join("  %s : boolean;\n" % b for b in sorted(inputs)) +
            "ASSIGN\n  next(x) := %s;\n  next(y) := %s;\n" % (nx, ny))
    return body


def framework_successors(tool, tmp, body, starts):
    """Successors of each start state by the BDD reachable states of a copy
    of the model that starts in them and stops after one step."""
    cases = "".join("s = %d : x = %d & y = %d; " % (i, x, y) for i, (x, y) in enumerate(starts))
    model = ("MODULE main\nFROZENVAR s : 0..%d;\nVAR k : 0..1;\n" % (len(starts) - 1) +
             body + "  init(k) := 0;\n  next(k) := 1;\n"
             "INIT case %sTRUE : FALSE; esac\n" % cases +
             "TRANS k = 1 -> (next(x) = x & next(y) = y)\n")
    write(os.path.join(tmp, "f.smv"), model)
    run = subprocess.run([tool, "-int", "-quiet"], cwd=tmp,
                         input="read_model -i f.smv\ngo\nprint_reachable_states -v\nquit\n",
                         capture_output=True, text=True)
    succ = {i: set() for i in range(len(starts))}
    for block in run.stdout.split("------- State")[1:]:
        vals = dict(re.findall(r"(\w+) = (\S+)", block))
        if vals.get("k") == "1":
            succ[int(vals["s"])].add((int(vals["x"]), int(vals["y"])))
    return succ


def analysis_successors(program, state):
    lhs, rhs = edge_assignments(program)
    # the block assigns in the reverse of the pair order; names lose next_
    domains = fresh_domains(program)
    names = sorted(domains)
    result = set()
    for values in itertools.product(*[domains[n] for n in names]):
        env = {"_x": state[0], "_y": state[1]}
        env.update(zip(names, values))
        got = dict(zip(lhs, [evaluate(r, env) for r in rhs]))
        result.add((got.get("_x", None), got.get("_y", None)))
    return result


def run_generated(tool, tmp, rng, models, states_per_model, parse_only_models):
    checked_states = 0
    ocaml = shutil.which("ocamlc")
    check(ocaml is not None, "ocamlc is not installed")
    for i in range(models + parse_only_models):
        body = gen_model(rng)
        manager = rng.choice(list(MANAGER_LINES))
        analysis = rng.choice(list(ANALYSES))
        err, _, program = invgen(tool, tmp, "MODULE main\n" + body,
                                 ["-m %s -a %s" % (manager, analysis)])
        if program is None:
            check(False, "no program for\n%s\n%s" % (body, err))
            continue
        if ocaml:
            path = os.path.join(tmp, "my_tests", "invgen_output.ml")
            run = subprocess.run([ocaml, "-stop-after", "parsing", "-c", path],
                                 capture_output=True, text=True, cwd=tmp)
            check(run.returncode == 0, "program does not parse:\n%s\n%s" % (body, run.stderr))
        for r in edge_assignments(program)[1]:
            check(negations_on_atoms(r), "a negation above an operator in %r" % r)
        if i >= models:
            continue
        starts = [(rng.randint(0, 3), rng.randint(0, 3)) for _ in range(states_per_model)]
        expected = framework_successors(tool, tmp, body, starts)
        for j, s in enumerate(starts):
            got = analysis_successors(program, s)
            check(got == expected[j], "successors of %s in\n%s\nanalysis %s, framework %s" %
                  (s, body, sorted(got), sorted(expected[j])))
            checked_states += 1
    check(checked_states >= min(1000, models * states_per_model),
          "only %d states checked" % checked_states)


def main():
    tool = sys.argv[1]
    rng = random.Random(140)
    with tempfile.TemporaryDirectory() as tmp:
        run_fixture(tool, tmp)
        run_edge_cases(tool, tmp)
        run_generated(tool, tmp, rng, int(os.environ.get("INVGEN_MODELS", "25")), 40,
                      int(os.environ.get("INVGEN_PARSE_MODELS", "175")))
    for f in FAILS[:20]:
        print("FAIL:", f)
    print("invgen cases: %d failures" % len(FAILS))
    return 1 if FAILS else 0


if __name__ == "__main__":
    sys.exit(main())
