#!/usr/bin/env python3
"""check_invar_ic3 (SMT IC3 with implicit abstraction, through the
model-language front end) against z3's Horn engine on a generated set of 158
infinite-state models over the integers and the reals, one INVARSPEC each,
both sides in one run.

The set is drawn from a seeded generator (the same seed gives the same files)
in six families of common shapes, each model safe or unsafe by construction:

  counter   a counter from lo up to a bound by a fixed step that stays or
            goes back to lo; the exact largest value holds, one below it is
            violated (some at depth 20-100);
  lockstep  two counters that step together (when an input says so) and go
            back together; their difference is kept, or is broken by a faulty
            step once the first counter passes a threshold (deep);
  ratio     k * x <= m * y kept by linear steps (a joint step by m and k, a
            step of y alone, a guarded step of x, a reset), or broken by a
            faulty step allowed once y passes a threshold (deep);
  ticket    a ticket mutual exclusion protocol of two or three processes
            (ticket dispenser, serving counter); mutual exclusion holds, or
            fails once the dispenser stops advancing after K services (deep);
  timer     a timer advancing by an input delay in [0, dmax] and reset by an
            input or when it reaches T; bounds on it hold, or its bound T or
            the number of steps since the reset is violated (deep);
  accum     an accumulator of inputs in [lo, hi] over N steps with a step
            count; lo * n <= s <= hi * n holds, a bound reached at depth
            20-100 is violated.

Each model is written twice: NAME.smv in the model language and NAME.smt2, its
Horn form (logic HORN, sat when the property holds) for the `z3` binary. Each
run is one wardex (read_model, go_qrx, check_invar_ic3) or one z3 as a child
under a limit of CAP seconds of processor time (a busy machine does not cut a
run short); the time is the child's processor seconds. The rounds interleave
the two sides; the times are medians over the rounds. Verdicts: 1 holds,
0 violated, 2 none (cap or no answer). Two verdicts that differ are printed
and counted and make the exit status 1, and so does an output of wardex that
holds no answer (true, false or unknown) and more than the bound lines (a
model it refuses). Both
answers are also compared with the verdict the generator intended (printed
and counted apart: a fault of the generator or of both sides).

The table gives per family and in total: the models, solved by each side,
the processor time of each on the models both solved, its ratio (ours / z3)
and the median of the per-model ratios. With -v also one line per model.

Usage: ic3_invar_set.py WARDEX [ROUNDS [CAP [JOBS [SEED [FAMILY]]]]] [-v]
       ic3_invar_set.py --write FOLDER [SEED]
       (defaults 1 round, cap 30 s, 1 job, seed 1, every family; JOBS runs
       that many children at once, one model each, for a machine with that
       many free cores)
"""
import concurrent.futures
import fractions
import os
import random
import resource
import signal
import statistics
import subprocess
import sys
import tempfile
import threading

FAMILIES = [("counter", 28), ("lockstep", 26), ("ratio", 28), ("ticket", 22), ("timer", 26),
            ("accum", 28)]


class E:
    """An expression in both notations: infix for the model language and
    prefix for SMT-LIB 2."""

    def __init__(self, smv, smt):
        self.smv, self.smt = smv, smt


def num(value, real):
    """A constant of sort Real (decimal) or Int."""
    q = fractions.Fraction(value)
    if not real:
        assert q.denominator == 1
        v = q.numerator
        return E(str(v), str(v) if v >= 0 else "(- %d)" % -v)
    text = "%.6f" % abs(float(q))
    assert fractions.Fraction(text) == abs(q), "a real constant that is not a short decimal"
    text = text.rstrip("0")
    text += "0" if text.endswith(".") else ""
    return E(text if q >= 0 else "-" + text, text if q >= 0 else "(- %s)" % text)


def var(name):
    return E(name, name)


def nxt(name):
    return E("next(%s)" % name, name + "_n")


def op(smv_op, smt_op, *args):
    return E("(" + (" %s " % smv_op).join(a.smv for a in args) + ")",
             "(%s %s)" % (smt_op, " ".join(a.smt for a in args)))


def infix(symbol):
    """The operator of the same symbol in both notations."""
    return lambda *args: op(symbol, symbol, *args)


add, sub, mul, le, lt, ge, eq = (infix(o) for o in ("+", "-", "*", "<=", "<", ">=", "="))


def conj(*a):
    return a[0] if len(a) == 1 else op("&", "and", *a)


def disj(*a):
    return a[0] if len(a) == 1 else op("|", "or", *a)


def neg(a):
    return E("!" + a.smv, "(not %s)" % a.smt)


def ite(c, a, b):
    return E("(%s ? %s : %s)" % (c.smv, a.smv, b.smv), "(ite %s %s %s)" % (c.smt, a.smt, b.smt))


class Model:
    """A transition system: state variables and inputs with their sorts
    ("int", "real", "bool"), an initial condition over the state, a transition
    relation over state, inputs and next state, and the property."""

    def __init__(self, family, real):
        self.family, self.real, self.sort = family, real, "real" if real else "int"
        self.intended = None  # the verdict by construction, set by the family's maker
        self.state, self.inputs = [], []
        self.init, self.trans, self.prop = [], [], None
        self.name = ""

    def num(self, v):
        return num(v, self.real)

    def smv(self):
        kinds = {"int": "integer", "real": "real", "bool": "boolean"}
        out = ["-- %s, %s, intended %s" % (self.family, "real" if self.real else "integer",
                                            "true" if self.intended else "false"),
               "MODULE main", "VAR"]
        out += ["  %s : %s;" % (v, kinds[s]) for v, s in self.state]
        if self.inputs:
            out += ["IVAR"] + ["  %s : %s;" % (v, kinds[s]) for v, s in self.inputs]
        out += ["INIT " + conj(*self.init).smv, "TRANS " + conj(*self.trans).smv,
                "INVARSPEC NAME inv := " + self.prop.smv, ""]
        return "\n".join(out)

    def horn(self):
        sorts = {"int": "Int", "real": "Real", "bool": "Bool"}
        now = "".join("(%s %s)" % (v, sorts[s]) for v, s in self.state)
        step = now + "".join("(%s_n %s)" % (v, sorts[s]) for v, s in self.state) + "".join(
            "(%s %s)" % (v, sorts[s]) for v, s in self.inputs)
        inv = "(inv %s)" % " ".join(v for v, _ in self.state)
        inv_n = "(inv %s)" % " ".join(v + "_n" for v, _ in self.state)
        return ("(set-logic HORN)\n(declare-fun inv (%s) Bool)\n"
                "(assert (forall (%s) (=> %s %s)))\n"
                "(assert (forall (%s) (=> (and %s %s) %s)))\n"
                "(assert (forall (%s) (=> (and %s (not %s)) false)))\n(check-sat)\n" %
                (" ".join(sorts[s] for _, s in self.state), now, conj(*self.init).smt, inv, step,
                 inv, conj(*self.trans).smt, inv_n, now, inv, self.prop.smt))


def step_value(rng, real):
    """A positive step: an integer, or a decimal with a half or a quarter."""
    if not real:
        return rng.choice([1, 1, 2, 3])
    return fractions.Fraction(rng.choice([1, 2, 3, 5, 6, 10]), rng.choice([2, 4]))


def counter(m, j, rng):
    real = m.real
    intended = m.intended = j % 3 != 2
    deep = not intended and j % 2 == 0
    s = step_value(rng, real)
    lo = rng.randint(-5, 5)
    steps = rng.randint(20, 100) if deep else rng.randint(3, 40)
    hi = lo + s * (steps - 1) + (s / 2 if real else s - 1)
    top = lo + s * -(-(hi - lo) // s)  # the largest value: the first one at or above hi
    x = var("x")
    m.state = [("x", m.sort)]
    at_top = ge(x, m.num(hi))
    variant = j % 4
    if variant in (0, 1):  # stays at the top, or goes back to lo
        after = x if variant == 0 else m.num(lo)
        m.trans = [eq(nxt("x"), ite(at_top, after, add(x, m.num(s))))]
    else:  # steps when an input enables it, goes back on another input
        m.inputs = [("en", "bool"), ("rst", "bool")]
        m.trans = [eq(nxt("x"), ite(var("rst"), m.num(lo),
                                    ite(conj(var("en"), neg(at_top)), add(x, m.num(s)), x)))]
    m.init = [eq(x, m.num(lo))]
    bound = top if intended else top - (1 if not real else s / 2)
    m.prop = conj(le(m.num(lo), x), le(x, m.num(bound))) if variant == 3 else le(x,
                                                                               m.num(bound))


def lockstep(m, j, rng):
    real, sort = m.real, m.sort
    intended = m.intended = j % 2 == 0
    s = step_value(rng, real)
    a0, d = rng.randint(-5, 5), rng.randint(0, 6)
    depth = rng.randint(20, 100) if not intended else rng.randint(10, 60)
    hi = a0 + s * depth + s
    x, y = var("x"), var("y")
    m.state = [("x", sort), ("y", sort)]
    m.inputs = [("en", "bool")]
    m.init = [eq(x, m.num(a0)), eq(y, m.num(a0 + d))]
    # the faulty step of y once x has passed its threshold, depth steps in
    y_step = m.num(s) if intended else ite(ge(x, m.num(a0 + s * (depth - 1))),
                                           m.num(s / 2 if real else s - 1 if s > 1 else 0),
                                           m.num(s))
    back = ge(x, m.num(hi))
    if j % 4 < 2:  # an enabled joint step
        m.trans = [
            eq(nxt("x"), ite(back, m.num(a0), ite(var("en"), add(x, m.num(s)), x))),
            eq(nxt("y"), ite(back, m.num(a0 + d), ite(var("en"), add(y, y_step), y)))
        ]
    else:  # a step every time
        m.trans = [
            eq(nxt("x"), ite(back, m.num(a0), add(x, m.num(s)))),
            eq(nxt("y"), ite(back, m.num(a0 + d), add(y, y_step)))
        ]
    if j % 4 in (0, 3):
        m.prop = eq(sub(y, x), m.num(d))
    else:
        m.prop = le(add(x, m.num(d)), y)


def ratio(m, j, rng):
    real, sort = m.real, m.sort
    intended = m.intended = j % 7 not in (1, 4)
    if real:
        k = fractions.Fraction(rng.choice([1, 2, 3, 5]), rng.choice([1, 2]))
        mm = fractions.Fraction(rng.choice([1, 2, 3, 5]), rng.choice([1, 2, 4]))
    else:
        k, mm = rng.randint(1, 5), rng.randint(1, 5)
    x, y = var("x"), var("y")
    m.state = [("x", sort), ("y", sort)]
    m.init = [eq(x, m.num(0)), eq(y, m.num(0))]
    m.prop = le(mul(m.num(k), x), mul(m.num(mm), y))
    bound = rng.randint(20, 100) * (k if not real else 1)
    back = ge(y, m.num(bound))
    variant = j % 3
    if variant == 0 or not intended:
        # a joint step by m and k, or a step of y alone, or a reset
        m.inputs = [("c", "bool")]
        joint_x = add(x, m.num(mm))
        if not intended:  # x steps one more once y passes the threshold
            threshold = k * rng.randint(20, 100)
            joint_x = ite(ge(y, m.num(threshold)), add(x, m.num(mm + 1)), joint_x)
            back = ge(y, m.num(threshold + 10 * k))
        m.trans = [
            eq(nxt("x"), ite(back, m.num(0), ite(var("c"), joint_x, x))),
            eq(nxt("y"), ite(back, m.num(0), add(y, ite(var("c"), m.num(k), m.num(1)))))
        ]
    elif variant == 1:  # x steps by one when the ratio allows it, y steps by one
        one = m.num(1)
        m.trans = [
            eq(nxt("x"),
               ite(back, m.num(0),
                   ite(le(mul(m.num(k), add(x, one)), mul(m.num(mm), y)), add(x, one), x))),
            eq(nxt("y"), ite(back, m.num(0), add(y, one)))
        ]
    else:  # a third variable z counts the joint steps: x = m * z and y >= k * z
        m.state.append(("z", sort))
        m.init.append(eq(var("z"), m.num(0)))
        m.inputs = [("c", "bool")]
        c = var("c")
        m.trans = [
            eq(nxt("x"), ite(c, add(x, m.num(mm)), x)),
            eq(nxt("y"), ite(c, add(y, m.num(k)), add(y, m.num(2)))),
            eq(nxt("z"), ite(c, add(var("z"), m.num(1)), var("z")))
        ]
        m.prop = conj(m.prop, eq(x, mul(m.num(mm), var("z"))))


def ticket(m, j, rng):
    sort = m.sort
    intended = m.intended = j % 2 == 0
    procs = 2 if j % 4 < 2 else 3
    offset = rng.randint(0, 10)
    services = rng.randint(5, 30)  # services before the faulty dispenser stops
    nt, sv, p = var("nt"), var("sv"), var("p")
    m.state = [("pc%d" % j, "int") for j in range(procs)]
    m.state += [("t%d" % j, sort) for j in range(procs)] + [("nt", sort), ("sv", sort)]
    m.inputs = [("p", "int")]
    m.init = [eq(var("pc%d" % j), num(0, False)) for j in range(procs)]
    m.init += [eq(var("t%d" % j), m.num(offset)) for j in range(procs)]
    m.init += [eq(nt, m.num(offset)), eq(sv, m.num(offset))]
    m.trans = [le(num(0, False), p), lt(p, num(procs, False))]
    takes, leaves = [], []
    for j in range(procs):
        pc, t, me = var("pc%d" % j), var("t%d" % j), eq(p, num(j, False))
        zero, one, two = (num(v, False) for v in (0, 1, 2))
        takes.append(conj(me, eq(pc, zero)))
        leaves.append(conj(me, eq(pc, two)))
        m.trans.append(
            eq(nxt("pc%d" % j),
               ite(me, ite(eq(pc, zero), one, ite(eq(pc, one), ite(eq(t, sv), two, one), zero)),
                   pc)))
        m.trans.append(eq(nxt("t%d" % j), ite(takes[-1], nt, t)))
    advance = m.num(1) if intended else ite(ge(sv, m.num(offset + services)), m.num(0),
                                             m.num(1))
    m.trans.append(eq(nxt("nt"), ite(disj(*takes), add(nt, advance), nt)))
    m.trans.append(eq(nxt("sv"), ite(disj(*leaves), add(sv, m.num(1)), sv)))
    two = num(2, False)
    m.prop = conj(*[
        neg(conj(eq(var("pc%d" % a), two), eq(var("pc%d" % b), two))) for a in range(procs)
        for b in range(a + 1, procs)
    ])


def timer(m, j, rng):
    real, sort = m.real, m.sort
    variant = j % 5
    intended = m.intended = variant in (0, 1, 3)
    dmax = step_value(rng, real) + (1 if not real else 0)
    steps = rng.randint(20, 100) if not intended else rng.randint(5, 50)
    T = dmax * steps
    t, n, d = var("t"), var("n"), var("d")
    m.state = [("t", sort), ("n", "int")]
    m.inputs = [("d", sort), ("r", "bool")]
    m.init = [eq(t, m.num(0)), eq(n, num(0, False))]
    reset = disj(var("r"), ge(t, m.num(T)))
    m.trans = [
        le(m.num(0), d),
        le(d, m.num(dmax)),
        eq(nxt("t"), ite(reset, m.num(0), add(t, d))),
        eq(nxt("n"), ite(reset, num(0, False), add(n, num(1, False))))
    ]
    if variant == 0:  # below T + dmax
        m.prop = lt(t, m.num(T + dmax))
    elif variant == 1:  # at most dmax per step since the reset
        m.prop = le(t, mul(m.num(dmax), E(n.smv, "(to_real n)" if real else "n")))
    elif variant == 2:  # T itself is reached, after `steps` steps
        m.prop = lt(t, m.num(T))
    elif variant == 3:  # a second timer since the start of the run, never below the first
        m.state.append(("u", sort))
        m.init.append(eq(var("u"), m.num(0)))
        m.trans.append(eq(nxt("u"), add(var("u"), d)))
        m.prop = le(t, var("u"))
    else:  # the step count reaches steps + 1 with delays of zero
        m.trans[2] = eq(nxt("t"), ite(var("r"), m.num(0), ite(ge(t, m.num(T)), t, add(t, d))))
        m.trans[3] = eq(nxt("n"), ite(var("r"), num(0, False), add(n, num(1, False))))
        m.prop = le(n, num(steps, False))


def accum(m, j, rng):
    real, sort = m.real, m.sort
    variant = j % 4
    m.intended = variant in (0, 1)
    lo = rng.randint(0, 2)
    hi = lo + step_value(rng, real) + 1
    total = rng.randint(20, 100)
    s, n, v = var("s"), var("n"), var("v")
    m.state = [("s", sort), ("n", sort)]
    m.inputs = [("v", sort)]
    m.init = [eq(s, m.num(0)), eq(n, m.num(0))]
    more = lt(n, m.num(total))
    back = variant == 1
    m.trans = [
        le(m.num(lo), v),
        le(v, m.num(hi)),
        eq(nxt("s"), ite(more, add(s, v), m.num(0) if back else s)),
        eq(nxt("n"), ite(more, add(n, m.num(1)), m.num(0) if back else n))
    ]
    if variant == 0:
        m.prop = conj(le(mul(m.num(lo), n), s), le(s, mul(m.num(hi), n)))
    elif variant == 1:
        m.prop = le(s, m.num(hi * total))
    elif variant == 2:  # hi * depth is reached at depth `depth`
        depth = rng.randint(20, total)
        m.prop = lt(s, m.num(hi * depth))
    else:  # the last step's total is at least lo * total, not more
        m.prop = le(s, m.num(lo * total + (hi - lo) * rng.randint(20, total) - 1))


MAKERS = {
    "counter": counter,
    "lockstep": lockstep,
    "ratio": ratio,
    "ticket": ticket,
    "timer": timer,
    "accum": accum
}


def generate(seed):
    """The models of the set, named FAMILY-SORT-INDEX, in a fixed order."""
    models = []
    for family, count in FAMILIES:
        rng = random.Random("%s:%d" % (family, seed))
        for i in range(count):
            m = Model(family, i % 2 == 1)
            m.name = "%s-%s-%02d" % (family, m.sort, i)
            MAKERS[family](m, i // 2, rng)
            models.append(m)
    return models


def write(models, folder):
    for m in models:
        with open(os.path.join(folder, m.name + ".smv"), "w") as f:
            f.write(m.smv())
        with open(os.path.join(folder, m.name + ".smt2"), "w") as f:
            f.write(m.horn())


def run_child(args, stdin, cap):
    """(processor seconds, output or None when the child was stopped)."""
    soft = max(1, int(cap + 0.5))

    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (soft, soft + 1))

    p = subprocess.Popen(args, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=limit)
    killer = threading.Timer(cap * 10, lambda: os.kill(p.pid, signal.SIGKILL))
    killer.start()
    try:
        if stdin:
            try:
                p.stdin.write(stdin.encode())
                p.stdin.close()
            except BrokenPipeError:  # it ended before reading its script
                pass
        out = p.stdout.read().decode(errors="replace")
        p.stdout.close()
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    finally:
        killer.cancel()
    cpu = usage.ru_utime + usage.ru_stime
    return cpu, None if p.returncode < 0 else out


def run_ours(wardex, folder, name, cap):
    """(seconds, verdict, the output when it holds no answer (true, false or
    unknown) and more than the bound lines)."""
    script = "read_model -i %s\ngo_qrx\ncheck_invar_ic3 -P inv\nquit\n" % os.path.join(
        folder, name + ".smv")
    cpu, out = run_child([wardex, "-int", "-quiet"], script, cap)
    if out is None or cpu >= cap:
        return cpu, 2, None
    if "is true" in out:
        return cpu, 1, None
    if "is false" in out:
        return cpu, 0, None
    if "is unknown" in out:  # the engine stopped at one of its bounds
        return cpu, 2, None
    rest = [
        line for line in out.replace("Wardex > ", "\n").split("\n")
        if line.strip() and not line.startswith("-- no proof or counterexample found")
    ]
    return cpu, 2, "\n".join(rest) if rest else None


def run_z3(folder, name, cap):
    cpu, out = run_child(["z3", "-T:%d" % (cap * 10), os.path.join(folder, name + ".smt2")],
                         None, cap)
    if out is None or cpu >= cap:
        return cpu, 2, None
    first = out.strip().split("\n")[0] if out.strip() else ""
    return cpu, 1 if first == "sat" else 0 if first == "unsat" else 2, None


def summary(label, rows):
    """One line of the table over rows (model, ours verdict, z3 verdict, ours
    seconds, z3 seconds)."""
    both = [r for r in rows if r[1] != 2 and r[2] != 2]
    ours_s = sum(r[3] for r in both)
    z3_s = sum(r[4] for r in both)
    ratios = [r[3] / r[4] for r in both if r[4] > 0]
    return "%-9s %6d %6d %6d %6d %9.3f %9.3f %7s %7s" % (
        label, len(rows), sum(r[1] != 2 for r in rows), sum(r[2] != 2 for r in rows), len(both),
        ours_s, z3_s, "%.2f" % (ours_s / z3_s) if z3_s > 0 else "-",
        "%.2f" % statistics.median(ratios) if ratios else "-")


def main():
    args = [a for a in sys.argv[1:] if a != "-v"]
    verbose = len(args) != len(sys.argv) - 1
    if not args:
        sys.exit(__doc__)
    if args[0] == "--write":
        if len(args) < 2:
            sys.exit(__doc__)
        os.makedirs(args[1], exist_ok=True)
        write(generate(int(args[2]) if len(args) > 2 else 1), args[1])
        return
    wardex = os.path.abspath(args[0])
    rounds, cap, jobs, seed = (int(a) for a in args[1:5] + ["1", "30", "1", "1"][len(args[1:5]):])
    family = args[5] if len(args) > 5 else None
    models = [m for m in generate(seed) if family in (None, m.family)]
    if not models:
        sys.exit("no family " + family)
    with tempfile.TemporaryDirectory(prefix="ic3_invar_set_") as folder:
        write(models, folder)
        times = {(m.name, side): [] for m in models for side in ("ours", "z3")}
        verdicts = {}
        refused = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for _ in range(rounds):
                # each model's two sides one after the other in one task
                def both(m):
                    return (m.name, run_ours(wardex, folder, m.name, cap),
                            run_z3(folder, m.name, cap))

                for name, ours, z3 in pool.map(both, models):
                    for side, (cpu, v, text) in (("ours", ours), ("z3", z3)):
                        times[(name, side)].append(cpu)
                        verdicts[(name, side)] = v
                        if text:
                            refused[name] = text
    rows = []
    disagree, unintended = 0, 0
    for m in models:
        ov, zv = verdicts[(m.name, "ours")], verdicts[(m.name, "z3")]
        os_, zs = (statistics.median(times[(m.name, s)]) for s in ("ours", "z3"))
        rows.append((m, ov, zv, os_, zs))
        if ov != 2 and zv != 2 and ov != zv:
            disagree += 1
            print("disagreement: %s ours %d z3 %d" % (m.name, ov, zv))
        for side, v in (("ours", ov), ("z3", zv)):
            if v != 2 and v != int(m.intended):
                unintended += 1
                print("against the intended verdict: %s %s %d" % (m.name, side, v))
        if m.name in refused:
            print("no verdict and an error from wardex on %s:\n%s" % (m.name, refused[m.name]))
        if verbose:
            print("%-20s %d %d %d %9.3f %9.3f %7s" %
                  (m.name, int(m.intended), ov, zv, os_, zs,
                   "%.2f" % (os_ / zs) if ov != 2 and zv != 2 and zs > 0 else "-"))
    print("seed %d, %d round(s), cap %d s; times in processor seconds on the models both "
          "solved" % (seed, rounds, cap))
    print("%-9s %6s %6s %6s %6s %9s %9s %7s %7s" % ("family", "models", "ours", "z3", "both",
                                                    "ours s", "z3 s", "ratio", "median"))
    for fam, _ in FAMILIES:
        sub_rows = [r for r in rows if r[0].family == fam]
        if sub_rows:
            print(summary(fam, sub_rows))
    print(summary("total", rows))
    print("disagreements %d, against the intended verdict %d, refused by wardex %d" %
          (disagree, unintended, len(refused)))
    sys.exit(1 if disagree or refused else 0)


if __name__ == "__main__":
    main()
