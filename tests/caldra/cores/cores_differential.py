#!/usr/bin/env python3
"""extract_core_ltlspec against an independent decision of LTL formulas.

Each formula is translated to a generalized Buchi automaton by lbt, and a
search written here decides its emptiness (a reachable cycle through every
acceptance set on satisfiable labels). On generated unsatisfiable formulas
over four propositions, for every picking policy and every optimisation, the
weakened core must be unsatisfiable and implied by the formula; without
optimisations, putting its weakening constant in place of any remaining
literal outside an equivalence must make it satisfiable. Satisfiable
formulas strengthened give the dual results. With -m on small models, a
weakened false property must stay false and a strengthened true one stay
true, judged by the product of an explicit enumeration of the model with
the automaton of the negated property.

    cores_differential.py WARDEX
"""
import itertools
import os
import random
import re
import subprocess
import sys
import tempfile

FAILS = []
ORACLE_SKIPS = []  # formulas lbt could not translate
PROPS = ["p0", "p1", "p2", "p3"]
POLICIES = ["FIRST", "LAST", "SMALL", "BIG"]
OPTIMISATIONS = ["", "-l", "-c", "-s", "-a"]
UNARY = {"!", "X", "G", "F"}
BINARY = {"&", "|", "->", "<->", "U", "V"}


def check(cond, what):
    if not cond:
        FAILS.append(what)


# ---- Formulas: trees as tuples (op, args...) or an atom string ----------------

def smv(f):
    """The formula in the model language, fully parenthesised."""
    if isinstance(f, str):
        return f
    if len(f) == 2:
        return "(%s %s)" % (f[0], smv(f[1]))
    return "(%s %s %s)" % (smv(f[1]), f[0], smv(f[2]))


def lbt(f):
    """The formula in lbt's prefix notation."""
    if f == "TRUE":
        return "t"
    if f == "FALSE":
        return "f"
    if isinstance(f, str):
        return f
    op = {"!": "!", "X": "X", "G": "G", "F": "F", "&": "&", "|": "|", "->": "i",
          "<->": "e", "U": "U", "V": "V"}[f[0]]
    return " ".join([op] + [lbt(a) for a in f[1:]])


def parse(text):
    """A core as the extractor prints it: atoms, (op f) and (f op g)."""
    tokens = re.findall(r"\(|\)|[^\s()]+", text)
    pos = 0

    def term():
        nonlocal pos
        t = tokens[pos]
        pos += 1
        if t != "(":
            return t
        if tokens[pos] in UNARY:
            op = tokens[pos]
            pos += 1
            a = term()
            r = (op, a)
        else:
            a = term()
            op = tokens[pos]
            pos += 1
            b = term()
            r = (op, a, b)
        assert tokens[pos] == ")", text
        pos += 1
        return r

    r = term()
    assert pos == len(tokens), text
    return r


def literal_positions(f, path=(), negated=False, under_iff=False):
    """(path, polarity) of each atom occurrence outside an equivalence."""
    if isinstance(f, str):
        if f in PROPS and not under_iff:
            yield path, not negated
        return
    op = f[0]
    for i, a in enumerate(f[1:], 1):
        neg = negated ^ (op == "!" or (op == "->" and i == 1))
        yield from literal_positions(a, path + (i,), neg, under_iff or op == "<->")


def replace_at(f, path, new):
    if not path:
        return new
    i = path[0]
    return f[:i] + (replace_at(f[i], path[1:], new),) + f[i + 1:]


def random_formula(rng, depth, props):
    if depth == 0 or rng.random() < 0.25:
        return rng.choice(props)
    r = rng.random()
    if r < 0.35:
        return (rng.choice(["!", "X", "G", "F"]), random_formula(rng, depth - 1, props))
    op = rng.choice(["&", "&", "|", "->", "U", "V", "<->"] if rng.random() < 0.15 else
                    ["&", "&", "|", "->", "U", "V"])
    return (op, random_formula(rng, depth - 1, props), random_formula(rng, depth - 1, props))


# ---- Automata and emptiness --------------------------------------------------

def read_lbtt(text):
    """States (initial flag, acceptance sets) and labelled edges."""
    words = text.split()
    n, nacc = int(words[0]), int(words[1])
    i = 2
    states = {}
    while i < len(words):
        sid = int(words[i]); init = words[i + 1] == "1"; i += 2
        acc = set()
        while words[i] != "-1":
            acc.add(int(words[i])); i += 1
        i += 1
        edges = []
        while words[i] != "-1":
            target = int(words[i]); i += 1
            guard, i = read_guard(words, i)
            edges.append((target, guard))
        i += 1
        states[sid] = (init, acc, edges)
    assert len(states) == n
    return states, nacc


def read_guard(words, i):
    w = words[i]
    if w in ("&", "|", "i", "e", "^"):
        a, i = read_guard(words, i + 1)
        b, i = read_guard(words, i)
        return (w, a, b), i
    if w == "!":
        a, i = read_guard(words, i + 1)
        return ("!", a), i
    return w, i + 1


def holds(g, letter):
    if g == "t":
        return True
    if g == "f":
        return False
    if isinstance(g, str):
        return g in letter
    if g[0] == "!":
        return not holds(g[1], letter)
    a, b = holds(g[1], letter), holds(g[2], letter)
    return {"&": a and b, "|": a or b, "i": (not a) or b, "e": a == b, "^": a != b}[g[0]]


LETTERS = [frozenset(p for p, bit in zip(PROPS, bits) if bit)
           for bits in itertools.product([0, 1], repeat=len(PROPS))]


def simplify(f):
    """Constants propagated by LTL equivalences (lbt is fragile on them)."""
    if isinstance(f, str):
        return f
    args = [simplify(a) for a in f[1:]]
    op = f[0]
    T, F_ = "TRUE", "FALSE"
    if op == "!":
        a = args[0]
        return F_ if a == T else T if a == F_ else ("!", a)
    if op in ("X", "G", "F"):
        return args[0] if args[0] in (T, F_) else (op, args[0])
    a, b = args
    if op == "&":
        if F_ in (a, b):
            return F_
        return b if a == T else a if b == T else ("&", a, b)
    if op == "|":
        if T in (a, b):
            return T
        return b if a == F_ else a if b == F_ else ("|", a, b)
    if op == "->":
        return simplify(("|", ("!", a), b))
    if op == "<->":
        if a in (T, F_) or b in (T, F_):
            c, other = (a, b) if a in (T, F_) else (b, a)
            return other if c == T else simplify(("!", other))
        return ("<->", a, b)
    if op == "U":
        if b in (T, F_):
            return b
        if a == T:
            return ("F", b)
        if a == F_:
            return b
        return ("U", a, b)
    if op == "V":
        if b in (T, F_):
            return b
        if a == T:
            return b
        if a == F_:
            return ("G", b)
        return ("V", a, b)
    raise ValueError(op)


class OracleFailure(Exception):
    pass


def automaton(formula):
    try:
        run = subprocess.run(["lbt"], input=lbt(formula) + "\n", capture_output=True, text=True,
                             timeout=10)
    except subprocess.TimeoutExpired:
        raise OracleFailure(lbt(formula))
    if run.returncode != 0:
        raise OracleFailure(lbt(formula))
    out = run.stdout
    return read_lbtt(out)


def nonempty(graph, initial, accepting_sets, nacc):
    """A reachable cycle meeting every acceptance set (Tarjan's SCCs)."""
    seen = set()
    stack = list(initial)
    while stack:
        s = stack.pop()
        if s in seen:
            continue
        seen.add(s)
        stack.extend(graph.get(s, ()))
    index, low, on, order, comps = {}, {}, set(), [], []
    counter = [0]
    for root in seen:
        if root in index:
            continue
        work = [(root, iter(graph.get(root, ())))]
        index[root] = low[root] = counter[0]; counter[0] += 1
        order.append(root); on.add(root)
        while work:
            v, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]; counter[0] += 1
                    order.append(w); on.add(w)
                    work.append((w, iter(graph.get(w, ()))))
                    advanced = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = order.pop(); on.discard(w); comp.append(w)
                    if w == v:
                        break
                comps.append(comp)
    for comp in comps:
        cs = set(comp)
        cyclic = len(comp) > 1 or comp[0] in graph.get(comp[0], ())
        if not cyclic:
            continue
        met = set()
        for s in comp:
            met |= accepting_sets(s)
        if len(met) >= nacc:
            return True
    return False


def satisfiable(formula):
    formula = simplify(formula)
    if formula in ("TRUE", "FALSE"):
        return formula == "TRUE"
    states, nacc = automaton(formula)
    graph = {s: [t for t, g in edges if any(holds(g, l) for l in LETTERS)]
             for s, (_, _, edges) in states.items()}
    initial = [s for s, (init, _, _) in states.items() if init]
    return nonempty(graph, initial, lambda s: states[s][1], nacc)


def init_m_nonempty(kripke):
    return bool(kripke[0])


def model_satisfies(kripke, formula):
    """No path of the model (all infinite, from its initial states) violates it."""
    negated = simplify(("!", formula))
    if negated in ("TRUE", "FALSE"):
        return negated == "FALSE" or not init_m_nonempty(kripke)
    states, nacc = automaton(negated)
    init_m, succ_m, label_m = kripke
    graph = {}
    initial = []
    for m in label_m:
        for a, (init, _, edges) in states.items():
            node = (m, a)
            graph[node] = [(m2, t) for m2 in succ_m[m] for t, g in edges
                           if holds(g, label_m[m2])]
    for m in init_m:
        for a, (init, _, edges) in states.items():
            if init:
                # the automaton reads the first state on its first edge
                for t, g in edges:
                    if holds(g, label_m[m]):
                        initial.append((m, t))
    return not nonempty(graph, initial, lambda node: states[node[1]][1], nacc)


# ---- Runs of the extractor ---------------------------------------------------

RESULT = re.compile(r"^-- (Weakened|Strengthened) formula: (.*)$")


def extract(tool, tmp, model, jobs):
    """The core (or None when skipped) of each (formula, options) job."""
    path = os.path.join(tmp, "m.smv")
    with open(path, "w") as f:
        f.write(model)
    lines = ["read_model -i %s" % path, "go"]
    for formula, options in jobs:
        lines.append('extract_core_ltlspec %s -p "%s"' % (options, smv(formula)))
    lines.append("quit")
    script = os.path.join(tmp, "x.cmd")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    out = subprocess.run([tool, "-quiet", "-source", script], capture_output=True, text=True)
    results = []
    for line in out.stderr.splitlines():
        m = RESULT.match(line)
        if m:
            results.append(parse(m.group(2)))
        elif line.startswith("Trying to "):
            results.append(None)
    check(len(results) == len(jobs), "%d results for %d jobs:\n%s" %
          (len(results), len(jobs), out.stderr[-2000:]))
    return results


UNIVERSAL = "MODULE main\nVAR\n" + "".join("  %s : boolean;\n" % p for p in PROPS)


def generate(rng, want_sat, count):
    found = []
    while len(found) < count:
        props = PROPS[:rng.choice([3, 4])]
        a = random_formula(rng, 3, props)
        if want_sat:
            f = ("&", a, random_formula(rng, 2, props)) if rng.random() < 0.5 else a
        else:
            # a contradiction hidden among noise conjuncts
            b = random_formula(rng, 2, props)
            variants = [("&", ("&", a, b), ("!", a)), ("&", ("G", a), ("F", ("!", a))),
                        ("&", ("&", ("X", a), b), ("X", ("!", a))),
                        ("&", ("U", b, a), ("G", ("!", a)))]
            f = rng.choice(variants)
            if rng.random() < 0.5:
                f = ("&", f, random_formula(rng, 1, props))
        try:
            if satisfiable(f) == want_sat:
                found.append(f)
        except OracleFailure:
            ORACLE_SKIPS.append(lbt(f))
    return found


def run_satisfiability(tool, tmp, rng, weaken, count):
    formulas = generate(rng, not weaken, count)
    combos = [(p, o) for p in POLICIES for o in OPTIMISATIONS]
    jobs = []
    for i, f in enumerate(formulas):
        policy, opt = combos[i % len(combos)]
        jobs.append((f, "-P %s %s %s" % (policy, opt, "" if weaken else "-t STR")))
    cores = []
    for start in range(0, len(jobs), 100):
        cores += extract(tool, tmp, UNIVERSAL, jobs[start:start + 100])
    for (f, options), core in zip(jobs, cores):
        try:
            check_core(f, options, core, weaken)
        except OracleFailure as e:
            ORACLE_SKIPS.append(str(e))


def check_core(f, options, core, weaken):
    what = "%s of %s with %s" % ("weakening" if weaken else "strengthening", smv(f), options)
    if core is None:
        check(False, what + ": skipped")
        return
    # the core is as unsatisfiable (satisfiable) as the formula, and a
    # weakening (strengthening) of it
    check(satisfiable(core) != weaken, what + ": core " + smv(core) + " changed the verdict")
    implied = ("&", f, ("!", core)) if weaken else ("&", core, ("!", f))
    check(not satisfiable(implied), what + ": core " + smv(core) + " is not implied")
    if "-l" in options or "-c" in options or "-s" in options or "-a" in options:
        return
    for path, positive in literal_positions(core):
        constant = "TRUE" if positive == weaken else "FALSE"
        smaller = replace_at(core, path, constant)
        check(satisfiable(smaller) == weaken,
              what + ": core " + smv(core) + " is not minimal at " + repr(path))


# Small models enumerated explicitly: two Boolean state variables and a
# Boolean input, next-state functions drawn at random.
def random_model(rng):
    funcs = []
    for v in ["p0", "p1"]:
        funcs.append(rng.choice(["!%s" % v, "p0 & p1", "p0 | p2", "p1 xor p2", "p2", v]))
    init = rng.choice(["!p0 & !p1", "p0 & !p1", "TRUE"])
    text = ("MODULE main\nVAR\n  p0 : boolean;\n  p1 : boolean;\nIVAR\n  p2 : boolean;\n"
            "INIT %s\nASSIGN\n  next(p0) := %s;\n  next(p1) := %s;\n" % (init, funcs[0], funcs[1]))
    # states are (p0, p1, p2): the input belongs to the state it leaves
    def ev(expr, s):
        env = {"p0": s[0], "p1": s[1], "p2": s[2]}
        e = expr.replace("!", " not ").replace("&", " and ").replace("|", " or ")
        e = e.replace("xor", " != ").replace("TRUE", "True")
        return bool(eval(e, {}, env))
    all_states = list(itertools.product([False, True], repeat=3))
    init_m = [s for s in all_states if ev(init, s)]
    succ = {s: [t for t in all_states if t[0] == ev(funcs[0], s) and t[1] == ev(funcs[1], s)]
            for s in all_states}
    label = {s: frozenset(p for p, b in zip(["p0", "p1", "p2"], s) if b) for s in all_states}
    return text, (init_m, succ, label)


def run_model_checking(tool, tmp, rng, count):
    done = 0
    while done < count:
        text, kripke = random_model(rng)
        props = ["p0", "p1", "p2"]
        formulas = [random_formula(rng, 3, props) for _ in range(10)]
        try:
            verdicts = [model_satisfies(kripke, f) for f in formulas]
        except OracleFailure as e:
            ORACLE_SKIPS.append(str(e))
            continue
        jobs = [(f, "-m -t %s" % ("STR" if v else "WEAK")) for f, v in zip(formulas, verdicts)]
        cores = extract(tool, tmp, text, jobs)
        for f, v, core in zip(formulas, verdicts, cores):
            what = "-m on %s (%s)" % (smv(f), "true" if v else "false")
            if core is None:
                check(False, what + ": skipped")
                continue
            try:
                check(model_satisfies(kripke, core) == v, what + ": core " + smv(core))
            except OracleFailure as e:
                ORACLE_SKIPS.append(str(e))
        done += len(formulas)


def main():
    tool = sys.argv[1]
    rng = random.Random(140)
    with tempfile.TemporaryDirectory() as tmp:
        run_satisfiability(tool, tmp, rng, True, int(os.environ.get("CORES_UNSAT", "500")))
        run_satisfiability(tool, tmp, rng, False, int(os.environ.get("CORES_SAT", "200")))
        run_model_checking(tool, tmp, rng, int(os.environ.get("CORES_MC", "100")))
    for f in FAILS[:30]:
        print("FAIL:", f)
    print("cores differential: %d failures, %d formulas lbt could not translate" %
          (len(FAILS), len(ORACLE_SKIPS)))
    return 1 if FAILS else 0


if __name__ == "__main__":
    sys.exit(main())
