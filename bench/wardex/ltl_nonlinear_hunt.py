#!/usr/bin/env python3
"""Differential check of check_ltlspec_ic3 on small non-linear integer
models: a few integer variables, one or two products in the transition
relation, an LTL property G (p -> F q), G F q, F G q, F q or G p.

Two kinds of model:
- bounded: every variable stays in [-R, R] (the updates wrap back into the
  range, an INVAR states it), so the model is a finite graph and an
  explicit search decides the property exactly (only infinite paths count);
- growing: products of unbounded integers, as they grow; the oracle is the
  SMT bounded search (qrx_check_ltlspec_bmc): a lasso it finds refutes a
  "true", and a "false" it cannot confirm within its bound is reported as
  unconfirmed (not a fault: the counterexample may have no lasso).

Each model is checked with the default command and with option sets that
change the search path (liveness to safety, abstraction, preprocessing,
no lasso search); an answer that contradicts the oracle is a fault. An
unknown answer or a run past the watchdog is never one.

Usage: ltl_nonlinear_hunt.py WARDEX [CASES] [SEED] [JOBS] [WATCHDOG_SECONDS]
       (defaults 40 cases, seed 1, 4 parallel runs, 60 s)
Exit status 1 when some answer contradicts the oracle.
"""
import itertools
import os
import random
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

R = 3  # the range of the bounded models
VARS = ["v0", "v1", "v2"]
OPTION_SETS = [[], ["-K", "0"], ["-a", "1"], ["-O", "0"], ["-O", "2"], ["-L"]]
BMC_BOUND = 12


# ---- expressions: tuples that print as SMV and evaluate in Python ----------------------


def show(e):
    kind = e[0]
    if kind == "var":
        return e[1]
    if kind == "num":
        return str(e[1]) if e[1] >= 0 else "(%d)" % e[1]
    if kind in ("+", "*", "<", "<=", "=", "&", "|", ">="):
        return "(%s %s %s)" % (show(e[1]), kind, show(e[2]))
    if kind == "!":
        return "!(%s)" % show(e[1])
    raise ValueError(kind)


def ev(e, s):
    kind = e[0]
    if kind == "var":
        return s[VARS.index(e[1])]
    if kind == "num":
        return e[1]
    a = ev(e[1], s)
    if kind == "!":
        return not a
    b = ev(e[2], s)
    return {"+": lambda: a + b, "*": lambda: a * b, "<": lambda: a < b, "<=": lambda: a <= b,
            "=": lambda: a == b, "&": lambda: a and b, "|": lambda: a or b,
            ">=": lambda: a >= b}[kind]()


def var(n):
    return ("var", n)


def num(c):
    return ("num", c)


def add(a, b):
    return ("+", a, b)


# ---- the models ---------------------------------------------------------------------------


def gen_atom(rnd):
    r = rnd.random()
    if r < 0.25:
        lhs = ("*", var(rnd.choice(VARS)), var(rnd.choice(VARS)))
    else:
        lhs = var(rnd.choice(VARS))
        if rnd.random() < 0.6:
            lhs = add(("*", num(rnd.choice([1, 2, 3, -1])), lhs), var(rnd.choice(VARS)))
    return (rnd.choice(["<", "<=", "="]), add(lhs, num(rnd.randint(-2, 2))),
            num(rnd.randint(-3, 4)))


def lin(rnd, names):
    e = num(rnd.randint(-2, 2))
    for n in names:
        c = rnd.choice([1, 1, 2, 3, -1])
        e = add(("*", num(c), var(n)) if c != 1 else var(n), e)
    return e


def gen_growth(rnd):
    """A monotone variable, a sum over it and a product of it with itself or another: the
    shape whose counterexamples need values that grow for ever."""
    init = [rnd.randint(-1, 1) for _ in VARS]
    updates = [("ge", None), ("eq", add(var("v0"), num(rnd.randint(-1, 3)))),
               ("eq", add(("*", var("v0"), var(rnd.choice(["v2", "v1", "v0"]))),
                          num(rnd.randint(-3, 1))))]
    kind = rnd.choice(["GpFq", "GpFq", "GFq", "FGq"])
    p = ("<", lin(rnd, ["v1", "v0"]), num(rnd.randint(0, 10)))
    q = ("<", lin(rnd, ["v2", "v0"]), num(rnd.randint(-2, 6)))
    return {"init": init, "updates": updates, "kind": kind, "p": p, "q": q, "bounded": False,
            "wrap": [0, 0, 0]}


def gen_model(rnd, bounded):
    """(init states as a formula, per-variable update, invar, property kind, p, q)."""
    if not bounded and rnd.random() < 0.5:
        return gen_growth(rnd)
    init = [rnd.randint(-1, 1) for _ in VARS]
    updates = []  # (kind, expr): "eq" next = expr, "ge" next in [v, v + 1], "free" in [a, b]
    products = 0
    for i, v in enumerate(VARS):
        r = rnd.random()
        a, b = var(rnd.choice(VARS)), var(rnd.choice(VARS))
        if r < 0.45 or (i == len(VARS) - 1 and products == 0):
            updates.append(("eq", add(("*", a, b), num(rnd.randint(-3, 3)))))
            products += 1
        elif r < 0.7:
            updates.append(("eq", add(a, num(rnd.randint(-1, 3)))))
        elif r < 0.9:
            updates.append(("ge", None))
        else:
            lo = rnd.randint(-R, 1)
            updates.append(("free", (lo, lo + rnd.randint(0, 2))))
    kind = rnd.choice(["GpFq", "GpFq", "GFq", "FGq", "Fq", "Gp"])
    p = gen_atom(rnd)
    if rnd.random() < 0.3:
        p = (rnd.choice(["&", "|"]), p, gen_atom(rnd))
    q = gen_atom(rnd)
    return {"init": init, "updates": updates, "kind": kind, "p": p, "q": q, "bounded": bounded,
            "wrap": [rnd.randint(-R, R) for _ in VARS]}


def smv_of(m):
    lines = ["MODULE main", "VAR"]
    lines += ["  %s : integer;" % v for v in VARS]
    lines.append("INIT " + " & ".join("%s = %d" % (v, c) for v, c in zip(VARS, m["init"])))
    trans = []
    for v, (kind, e), w in zip(VARS, m["updates"], m["wrap"]):
        if kind == "eq":
            if m["bounded"]:
                t = show(e)
                trans.append("next(%s) = case %s >= %d & %s <= %d : %s; TRUE : %d; esac" %
                             (v, t, -R, t, R, t, w))
            else:
                trans.append("next(%s) = %s" % (v, show(e)))
        elif kind == "ge":
            if m["bounded"]:
                trans.append("next(%s) >= %s & next(%s) <= %s + 1 & next(%s) <= %d" %
                             (v, v, v, v, v, R))
                # At the top the variable stays: the relation stays total.
            else:
                trans.append("next(%s) >= %s" % (v, v))
        else:
            lo, hi = e
            trans.append("next(%s) >= %d & next(%s) <= %d" % (v, lo, v, hi))
    lines.append("TRANS " + " &\n  ".join(trans))
    if m["bounded"]:
        lines.append("INVAR " + " & ".join("%s >= %d & %s <= %d" % (v, -R, v, R) for v in VARS))
    p, q = show(m["p"]), show(m["q"])
    f = {"GpFq": "G (%s -> F %s)" % (p, q), "GFq": "G F %s" % q, "FGq": "F G %s" % q,
         "Fq": "F %s" % q, "Gp": "G %s" % p}[m["kind"]]
    lines.append("LTLSPEC NAME prop := " + f)
    return "\n".join(lines) + "\n"


# ---- the explicit oracle of a bounded model ---------------------------------------------


def successors(m, s):
    per_var = []
    for i, (kind, e) in enumerate(m["updates"]):
        if kind == "eq":
            x = ev(e, s)
            per_var.append([x if -R <= x <= R else m["wrap"][i]])
        elif kind == "ge":
            per_var.append(sorted({min(s[i] + d, R) for d in (0, 1) if s[i] + d <= R} |
                                  ({s[i]} if s[i] == R else set())))
        else:
            lo, hi = e
            per_var.append([x for x in range(lo, hi + 1) if -R <= x <= R])
    return [t for t in itertools.product(*per_var)]


def infinite_within(states, succ):
    """The states of the set with an infinite path inside the set."""
    alive = set(states)
    changed = True
    while changed:
        changed = False
        for s in list(alive):
            if not any(t in alive for t in succ[s]):
                alive.discard(s)
                changed = True
    return alive


def reach(starts, succ, within):
    seen = {s for s in starts if s in within}
    work = list(seen)
    while work:
        s = work.pop()
        for t in succ[s]:
            if t in within and t not in seen:
                seen.add(t)
                work.append(t)
    return seen


def explicit_holds(m):
    states = list(itertools.product(range(-R, R + 1), repeat=len(VARS)))
    succ = {s: successors(m, s) for s in states}
    inf = infinite_within(states, succ)
    reached = reach([tuple(m["init"])], succ, inf)
    p = lambda s: ev(m["p"], s)
    q = lambda s: ev(m["q"], s)
    kind = m["kind"]
    if kind == "Gp":
        return all(p(s) for s in reached)
    nq_inf = infinite_within([s for s in states if not q(s)], succ)
    if kind == "GpFq":
        return not any(p(s) for s in reached & nq_inf)
    if kind == "GFq":
        return not (reached & nq_inf)
    if kind == "Fq":
        return tuple(m["init"]) not in nq_inf
    # F G q: no reachable state outside q lies on a cycle.
    for s in reached:
        if not q(s) and s in reach(succ[s], succ, inf):
            return False
    return True


# ---- runs -----------------------------------------------------------------------------------


def run(wardex, path, cmd, watchdog, env):
    script = "read_model -i %s\ngo_qrx\n%s\nquit\n" % (path, cmd)
    try:
        out = subprocess.run([wardex, "-int", "-quiet"], input=script, capture_output=True,
                             text=True, timeout=watchdog, env=env).stdout
    except subprocess.TimeoutExpired:
        return "timeout"
    m = re.search(r"-- LTL specification .*\bis (true|false|unknown)", out)
    if m is None:
        return "none"
    if m.group(1) == "unknown":
        # The answer of a proof whose invariant failed its own check.
        if "invariant fails" in out:
            return "unknown-invariant-fails"
        if "invariant with real multiplication undecided" in out:
            return "unknown-invariant-undecided"
    return m.group(1)


def bmc_refutes(wardex, path, watchdog, env):
    script = "read_model -i %s\ngo_qrx\nqrx_check_ltlspec_bmc -k %d\nquit\n" % (path, BMC_BOUND)
    try:
        out = subprocess.run([wardex, "-int", "-quiet"], input=script, capture_output=True,
                             text=True, timeout=watchdog, env=env).stdout
    except subprocess.TimeoutExpired:
        return None
    if "is false" in out:
        return True
    if "no counterexample found with bound %d" % BMC_BOUND in out:
        return False
    return None


def main():
    args = sys.argv[1:]
    wardex = os.path.abspath(args[0])
    cases = int(args[1]) if len(args) > 1 else 40
    seed = int(args[2]) if len(args) > 2 else 1
    jobs = int(args[3]) if len(args) > 3 else 4
    watchdog = float(args[4]) if len(args) > 4 else 60
    env = dict(os.environ)
    rnd = random.Random(seed)
    models = [gen_model(rnd, rnd.random() < 0.6) for _ in range(cases)]
    tmp = tempfile.mkdtemp(prefix="ltl_hunt_")
    faults, unconfirmed, counts = [], [], {}
    paths = []
    for i, m in enumerate(models):
        p = os.path.join(tmp, "m%03d.smv" % i)
        with open(p, "w") as f:
            f.write(smv_of(m))
        paths.append(p)
    runs = [(i, opts) for i in range(cases) for opts in OPTION_SETS]

    def one(item):
        i, opts = item
        cmd = " ".join(["check_ltlspec_ic3"] + opts + ["-P", "prop"])
        return i, opts, run(wardex, paths[i], cmd, watchdog, env)

    def oracle(i):
        m = models[i]
        if m["bounded"]:
            return explicit_holds(m)
        r = bmc_refutes(wardex, paths[i], watchdog, env)
        return None if r is None else (False if r else "no-lasso")

    with ThreadPoolExecutor(jobs) as pool:
        truth = dict(zip(range(cases), pool.map(oracle, range(cases))))
        results = list(pool.map(one, runs))
    for i, opts, answer in results:
        counts[answer] = counts.get(answer, 0) + 1
        t = truth[i]
        label = "%s %s" % (paths[i], " ".join(opts) or "(default)")
        if answer == "true" and t is False:
            faults.append("%s: true, the property is false" % label)
        elif answer == "false" and t is True:
            faults.append("%s: false, the property is true" % label)
        elif answer == "false" and t == "no-lasso":
            unconfirmed.append("%s: false without a lasso up to %d" % (label, BMC_BOUND))
    print("runs %d: %s" % (len(results), ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    print("oracle: %d bounded (true %d), %d growing (refuted %d)" % (
        sum(m["bounded"] for m in models), sum(truth[i] is True for i in range(cases)),
        sum(not m["bounded"] for m in models), sum(truth[i] is False and not models[i]["bounded"]
                                                   for i in range(cases))))
    for u in unconfirmed:
        print("unconfirmed " + u)
    for f in faults:
        print("FAULT " + f)
    print("models kept in " + tmp)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
