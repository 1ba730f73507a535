#!/usr/bin/env python3
"""SMT monitors on infinite-state models whose runs never repeat a state,
against an oracle of our own.

A generated set of models (counters, clocks, sums and timestamps driven by
free inputs, inputs in the guards of the updates, frozen integers, reals
and Booleans, integer mod and / by constants, arrays, module instances,
DEFINEs, input variables read in the properties, and constants and values
past 32 and 64 bits), each with safety and liveness properties (and a
second set whose properties, and two of whose families' models, are
written with `in` over sets of integers and reals), is monitored through
the tool's prompt (go_qrx,
build_monitor -x, heartbeat -x) on observation sequences that follow the
model (reachable prefixes), violate a property (violating prefixes) or
leave the model at some step (unreachable prefixes). Every observation gives
every variable, and each model is deterministic given its observations, so
the oracle decides by direct evaluation whether the observed prefix is a
path of the model. Beyond the prefix it knows each model's future by
construction: the last observation fixes the next state's deterministic
variables (its inputs are observed), some terms over those never decrease,
and by how much at least each step (an inductive invariant T' >= T + delta),
and the free inputs take any value of their ranges at every step. For the property forms generated
here that knowledge decides exactly whether every run extending the prefix
satisfies the property (then "true" is right), whether every one violates
it (then "false" is right), or neither. Checked:
  - every verdict is sound: "true" and "false" only where the oracle says
    they are right, "error" only on a prefix that is no path of the model
    (where only "error" and "unknown" are right);
  - with --require-false (or WARDEX_SMT_ORACLE_REQUIRE_FALSE=1), "false" at
    the first observation at which a prefix violates a safety property;
  - with --require-true, "true" at the last observation of every path of the
    model monitored for an inductive invariant (G (T >= K) with K at most
    T's first value: T never decreases), which one IC3 frame proves.
"unknown" is always sound. A heartbeat that takes most of its budget
(build_monitor -x -b) ran out of time, and its "unknown" is no failure of
soundness; at a first violation, with --require-false, the prefix is asked
again in a run of its own with the tool's default budget of 10 s, some
thousand times what the check needs, and "unknown" there fails. The same
holds for a required "true" when a heartbeat of its path ran out of time:
the proof of a heartbeat may take what the heartbeat has left, so a proof
the budget stopped ends a heartbeat near its budget.

Usage: smt_oracle_differential.py WARDEX [--models N] [--set-models N] [--seed S]
           [--budget MS] [--length L] [--jobs J] [--require-false]
           [--require-true] [FILTER]
WARDEX_TEST_TIME_SCALE multiplies the budget on slow machines.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

# ---- Models ----------------------------------------------------------------


class Term:
    """An expression over the deterministic variables that never decreases
    along a transition, growing by at least delta at each step (delta 0: it
    can also stay where it is for ever, and it can always grow, unless
    unbounded says that every run takes it past every bound)."""

    def __init__(self, text, value, delta, unbounded=False):
        self.text, self.value, self.delta = text, value, delta
        self.unbounded = unbounded or delta > 0


class Free:
    """A free input: any value of [lo, hi] at every step (INVAR)."""

    def __init__(self, name, lo, hi):
        self.name, self.lo, self.hi = name, lo, hi


class Model:
    """A model: its text, its variables (name, kind: int, real or bool), its
    constraints as Python predicates over states (dicts), a successor
    chooser for random paths, its monotone terms and its free inputs."""

    def __init__(self, name, text, variables, init, invar, trans, first, successor, terms,
                 free, bools=(), extra=(), frozen_bools=()):
        self.name, self.text, self.variables = name, text, variables
        self.init, self.invar, self.trans = init, invar, trans
        self.first, self.successor = first, successor
        self.terms, self.free, self.bools = terms, free, list(bools)
        # Properties of the model's own (built from a sample path), and the
        # frozen Booleans a corrupted state may flip.
        self.extra, self.frozen_bools = list(extra), list(frozen_bools)


def frac_text(x):
    """A real value as a decimal literal with a point (x has a finite
    decimal expansion: a multiple of 1/4 here)."""
    x = Fraction(x)
    sign = "-" if x < 0 else ""
    x = abs(x)
    whole, rest = divmod(x.numerator, x.denominator)
    digits = ""
    while rest:
        rest *= 10
        d, rest = divmod(rest, x.denominator)
        digits += str(d)
    return "%s%d.%s" % (sign, whole, digits or "0")


def counter(rng, n):
    c0, k = rng.randint(-3, 3), rng.choice([1, 2, 3])
    return counter_model("counter%d" % n, c0, k, str(c0), str(k))


def counter_model(name, c0, k, c0_text, k_text):
    """c from c0 up by k, the two written as the texts given."""
    text = """MODULE main
VAR c : integer;
INIT c = %s
TRANS next(c) = c + %s
""" % (c0_text, k_text)
    return Model(name, text, [("c", "int")],
                 lambda s: s["c"] == c0, lambda s: True,
                 lambda s, t: t["c"] == s["c"] + k,
                 lambda r: {"c": c0}, lambda r, s: {"c": s["c"] + k},
                 [Term("c", lambda s: s["c"], k)], [])


def clock(rng, n):
    lo = Fraction(rng.choice([1, 2]), 4)
    hi = lo + Fraction(rng.choice([4, 6]), 4)
    text = """MODULE main
VAR t : real; d : real;
INIT t = 0.0
INVAR %s <= d & d <= %s
TRANS next(t) = t + d
""" % (frac_text(lo), frac_text(hi))
    steps = [lo + Fraction(i, 4) for i in range(int((hi - lo) * 4) + 1)]
    return Model("clock%d" % n, text, [("t", "real"), ("d", "real")],
                 lambda s: s["t"] == 0, lambda s: lo <= s["d"] <= hi,
                 lambda s, t: t["t"] == s["t"] + s["d"],
                 lambda r: {"t": Fraction(0), "d": r.choice(steps)},
                 lambda r, s: {"t": s["t"] + s["d"], "d": r.choice(steps)},
                 [Term("t", lambda s: s["t"], lo)], [Free("d", lo, hi)])


def total(rng, n):
    lo = rng.choice([0, 1])
    hi = lo + rng.choice([2, 3])
    text = """MODULE main
VAR s : integer; u : integer;
INIT s = 0
INVAR %d <= u & u <= %d
TRANS next(s) = s + u
""" % (lo, hi)
    return Model("sum%d" % n, text, [("s", "int"), ("u", "int")],
                 lambda s: s["s"] == 0, lambda s: lo <= s["u"] <= hi,
                 lambda s, t: t["s"] == s["s"] + s["u"],
                 lambda r: {"s": 0, "u": r.randint(lo, hi)},
                 lambda r, s: {"s": s["s"] + s["u"], "u": r.randint(lo, hi)},
                 [Term("s", lambda s: s["s"], lo)], [Free("u", lo, hi)])


def guarded(rng, n):
    x0 = rng.randint(0, 2)
    text = """MODULE main
VAR x : integer; u : integer; b : boolean;
INIT x = %d
INVAR 0 <= u & u <= 3
TRANS next(x) = case u >= 2 & b : x + u; u >= 2 : x + 2; TRUE : x + 1; esac
""" % x0

    def step(s):
        if s["u"] >= 2 and s["b"]:
            return s["x"] + s["u"]
        return s["x"] + (2 if s["u"] >= 2 else 1)

    return Model("guarded%d" % n, text, [("x", "int"), ("u", "int"), ("b", "bool")],
                 lambda s: s["x"] == x0, lambda s: 0 <= s["u"] <= 3,
                 lambda s, t: t["x"] == step(s),
                 lambda r: {"x": x0, "u": r.randint(0, 3), "b": r.random() < 0.5},
                 lambda r, s: {"x": step(s), "u": r.randint(0, 3), "b": r.random() < 0.5},
                 [Term("x", lambda s: s["x"], 1)], [Free("u", 0, 3)], ["b"])


def pair(rng, n):
    m0 = rng.randint(1, 4)
    text = """MODULE main
VAR n : integer; m : integer;
INIT n = 0 & m = %d
TRANS next(n) = n + 1 & next(m) = m + 2
""" % m0
    return Model("pair%d" % n, text, [("n", "int"), ("m", "int")],
                 lambda s: s["n"] == 0 and s["m"] == m0, lambda s: True,
                 lambda s, t: t["n"] == s["n"] + 1 and t["m"] == s["m"] + 2,
                 lambda r: {"n": 0, "m": m0}, lambda r, s: {"n": s["n"] + 1, "m": s["m"] + 2},
                 [Term("n", lambda s: s["n"], 1), Term("m", lambda s: s["m"], 2),
                  Term("m - n", lambda s: s["m"] - s["n"], 1)], [])


def stamps(rng, n):
    hi = rng.choice([3, 5])
    text = """MODULE main
VAR seq : integer; ts : integer; gap : integer;
INIT seq = 0 & ts = 0
INVAR 1 <= gap & gap <= %d
TRANS next(seq) = seq + 1 & next(ts) = ts + gap
""" % hi
    return Model("stamps%d" % n, text, [("seq", "int"), ("ts", "int"), ("gap", "int")],
                 lambda s: s["seq"] == 0 and s["ts"] == 0, lambda s: 1 <= s["gap"] <= hi,
                 lambda s, t: t["seq"] == s["seq"] + 1 and t["ts"] == s["ts"] + s["gap"],
                 lambda r: {"seq": 0, "ts": 0, "gap": r.randint(1, hi)},
                 lambda r, s: {"seq": s["seq"] + 1, "ts": s["ts"] + s["gap"],
                               "gap": r.randint(1, hi)},
                 [Term("seq", lambda s: s["seq"], 1), Term("ts", lambda s: s["ts"], 1),
                  Term("ts - seq", lambda s: s["ts"] - s["seq"], 0)], [Free("gap", 1, hi)])


def frozen_int(rng, n):
    c0, k, lo = rng.randint(-2, 2), rng.choice([1, 2]), rng.randint(1, 3)
    text = """MODULE main
VAR c : integer;
FROZENVAR lim : integer;
INIT c = %d & lim >= %d & lim <= %d
TRANS next(c) = c + %d
""" % (c0, lo, lo + 3, k)
    lim = Term("lim", lambda s: s["lim"], 0)
    return Model("frozen_int%d" % n, text, [("c", "int"), ("lim", "int")],
                 lambda s: s["c"] == c0 and lo <= s["lim"] <= lo + 3, lambda s: True,
                 lambda s, t: t["c"] == s["c"] + k and t["lim"] == s["lim"],
                 lambda r: {"c": c0, "lim": r.randint(lo, lo + 3)},
                 lambda r, s: {"c": s["c"] + k, "lim": s["lim"]},
                 [Term("c", lambda s: s["c"], k), lim,
                  Term("c - lim", lambda s: s["c"] - s["lim"], k)], [],
                 extra=[lambda sample: at_least(lim, lo)])


def frozen_real(rng, n):
    rates = [Fraction(i, 4) for i in range(2, 9)]
    text = """MODULE main
VAR t : real;
FROZENVAR rate : real;
INIT t = 0.0 & rate >= 0.5 & rate <= 2.0
TRANS next(t) = t + rate
"""
    rate = Term("rate", lambda s: s["rate"], 0)
    return Model("frozen_real%d" % n, text, [("t", "real"), ("rate", "real")],
                 lambda s: s["t"] == 0 and Fraction(1, 2) <= s["rate"] <= 2, lambda s: True,
                 lambda s, t: t["t"] == s["t"] + s["rate"] and t["rate"] == s["rate"],
                 lambda r: {"t": Fraction(0), "rate": r.choice(rates)},
                 lambda r, s: {"t": s["t"] + s["rate"], "rate": s["rate"]},
                 [Term("t", lambda s: s["t"], Fraction(1, 2)), rate], [],
                 extra=[lambda sample: at_least(rate, Fraction(1, 2))])


def kept(f):
    """G (f -> X f) for a frozen Boolean: every run satisfies it."""
    return Property("G (%s -> X %s)" % (f, f), False, lambda p, a: (True, False))


def frozen_answers(f):
    """G (f -> F !f) for a frozen Boolean: every run violates it when f
    holds, every run satisfies it when it does not."""
    return Property("G (%s -> F !%s)" % (f, f), False,
                    lambda p, a: (not p[-1][f], p[-1][f]))


def frozen_bool(rng, n):
    x0 = rng.randint(0, 2)
    text = """MODULE main
VAR x : integer;
FROZENVAR f : boolean;
INIT x = %d
TRANS next(x) = (f ? x + 2 : x + 1)
""" % x0

    def step(s):
        return s["x"] + (2 if s["f"] else 1)

    return Model("frozen_bool%d" % n, text, [("x", "int"), ("f", "bool")],
                 lambda s: s["x"] == x0, lambda s: True,
                 lambda s, t: t["x"] == step(s) and t["f"] == s["f"],
                 lambda r: {"x": x0, "f": r.random() < 0.5},
                 lambda r, s: {"x": step(s), "f": s["f"]},
                 [Term("x", lambda s: s["x"], 1)], [],
                 extra=[lambda sample: kept("f"), lambda sample: frozen_answers("f")],
                 frozen_bools=["f"])


def mod_div(rng, n):
    x0, k, m, d = rng.randint(0, 3), rng.choice([1, 2]), rng.choice([2, 3]), rng.choice([2, 3])
    text = """MODULE main
VAR x : integer; h : integer; q : integer;
INIT x = %d & h = 0 & q = 0
TRANS next(x) = x + %d & next(h) = h + 1 + x mod %d & next(q) = x / %d
""" % (x0, k, m, d)
    return Model("mod_div%d" % n, text, [("x", "int"), ("h", "int"), ("q", "int")],
                 lambda s: s["x"] == x0 and s["h"] == 0 and s["q"] == 0, lambda s: True,
                 lambda s, t: t["x"] == s["x"] + k and t["h"] == s["h"] + 1 + s["x"] % m and
                 t["q"] == s["x"] // d,
                 lambda r: {"x": x0, "h": 0, "q": 0},
                 lambda r, s: {"x": s["x"] + k, "h": s["h"] + 1 + s["x"] % m,
                               "q": s["x"] // d},
                 [Term("x", lambda s: s["x"], k), Term("h", lambda s: s["h"], 1),
                  Term("q", lambda s: s["q"], 0)], [])


def arrays(rng, n):
    a0 = rng.randint(0, 2)
    text = """MODULE main
VAR a : array 0..1 of integer;
INIT a[0] = %d & a[1] = 0
TRANS next(a[0]) = a[0] + 1 & next(a[1]) = a[1] + a[0]
""" % a0
    return Model("arrays%d" % n, text, [("a[0]", "int"), ("a[1]", "int")],
                 lambda s: s["a[0]"] == a0 and s["a[1]"] == 0, lambda s: True,
                 lambda s, t: t["a[0]"] == s["a[0]"] + 1 and t["a[1]"] == s["a[1]"] + s["a[0]"],
                 lambda r: {"a[0]": a0, "a[1]": 0},
                 lambda r, s: {"a[0]": s["a[0]"] + 1, "a[1]": s["a[1]"] + s["a[0]"]},
                 [Term("a[0]", lambda s: s["a[0]"], 1), Term("a[1]", lambda s: s["a[1]"], 0, unbounded=True),
                  Term("a[0] + a[1]", lambda s: s["a[0]"] + s["a[1]"], 1)], [])


def instances(rng, n):
    k1, k2 = rng.choice([1, 2]), rng.choice([1, 2])
    text = """MODULE cnt(k)
VAR c : integer;
ASSIGN init(c) := 0; next(c) := c + k;
MODULE main
VAR p : cnt(%d); q : cnt(%d);
""" % (k1, k1 + k2)
    return Model("instances%d" % n, text, [("p.c", "int"), ("q.c", "int")],
                 lambda s: s["p.c"] == 0 and s["q.c"] == 0, lambda s: True,
                 lambda s, t: t["p.c"] == s["p.c"] + k1 and t["q.c"] == s["q.c"] + k1 + k2,
                 lambda r: {"p.c": 0, "q.c": 0},
                 lambda r, s: {"p.c": s["p.c"] + k1, "q.c": s["q.c"] + k1 + k2},
                 [Term("p.c", lambda s: s["p.c"], k1), Term("q.c", lambda s: s["q.c"], k1 + k2),
                  Term("q.c - p.c", lambda s: s["q.c"] - s["p.c"], k2)], [])


def defines(rng, n):
    c0, k = rng.randint(-2, 2), rng.choice([1, 2])
    text = """MODULE main
VAR c : integer;
DEFINE twice := 2 * c + 1;
INIT c = %d
TRANS next(c) = c + %d
""" % (c0, k)
    return Model("defines%d" % n, text, [("c", "int")],
                 lambda s: s["c"] == c0, lambda s: True, lambda s, t: t["c"] == s["c"] + k,
                 lambda r: {"c": c0}, lambda r, s: {"c": s["c"] + k},
                 [Term("twice", lambda s: 2 * s["c"] + 1, 2 * k)], [])


def inputs(rng, n):
    """Input variables read in the properties: an observation at step k gives
    the inputs of the transition from step k."""
    lo = rng.choice([0, 1])
    hi = lo + rng.choice([2, 3])
    text = """MODULE main
VAR s : integer;
IVAR u : integer; b : boolean;
INIT s = 0
TRANS %d <= u & u <= %d
TRANS next(s) = s + (b ? u : %d)
""" % (lo, hi, lo)

    def step(st):
        return st["s"] + (st["u"] if st["b"] else lo)

    return Model("inputs%d" % n, text, [("s", "int"), ("u", "int"), ("b", "bool")],
                 lambda st: st["s"] == 0, lambda st: lo <= st["u"] <= hi,
                 lambda st, t: t["s"] == step(st),
                 lambda r: {"s": 0, "u": r.randint(lo, hi), "b": r.random() < 0.5},
                 lambda r, st: {"s": step(st), "u": r.randint(lo, hi), "b": r.random() < 0.5},
                 [Term("s", lambda st: st["s"], lo)], [Free("u", lo, hi)], ["b"],
                 extra=[lambda sample: free_at_most(Free("u", lo, hi), hi - 1)])


def set_int(rng, n):
    """Membership of integers in the model: the initial values, the free
    input's values, and the update as the one value between two excluded
    neighbours."""
    c0 = rng.randint(-3, 1)
    text = """MODULE main
VAR c : integer; u : integer;
INIT c in {%d, %d}
INVAR u in {1, 3} | u in 4..5
TRANS !(next(c) in {c + u - 1, c + u + 1}) & next(c) >= c + u - 1 & next(c) <= c + u + 1
""" % (c0, c0 + 2)
    values = [1, 3, 4, 5]
    return Model("set_int%d" % n, text, [("c", "int"), ("u", "int")],
                 lambda s: s["c"] in (c0, c0 + 2), lambda s: s["u"] in values,
                 lambda s, t: t["c"] == s["c"] + s["u"],
                 lambda r: {"c": r.choice([c0, c0 + 2]), "u": r.choice(values)},
                 lambda r, s: {"c": s["c"] + s["u"], "u": r.choice(values)},
                 [Term("c", lambda s: s["c"], 1)], [Free("u", 1, 5)])


def set_real(rng, n):
    """Membership of reals in the model: the initial values and the free
    input's values."""
    t0 = Fraction(rng.choice([-2, 0, 1]), 2)
    steps = [Fraction(1, 4), Fraction(3, 4), Fraction(3, 2)]
    text = """MODULE main
VAR t : real; d : real;
INIT t in {%s, %s}
INVAR d in {0.25, 0.75} | d in {1.5}
TRANS next(t) = t + d
""" % (frac_text(t0), frac_text(t0 + 1))
    return Model("set_real%d" % n, text, [("t", "real"), ("d", "real")],
                 lambda s: s["t"] in (t0, t0 + 1), lambda s: s["d"] in steps,
                 lambda s, t: t["t"] == s["t"] + s["d"],
                 lambda r: {"t": r.choice([t0, t0 + 1]), "d": r.choice(steps)},
                 lambda r, s: {"t": s["t"] + s["d"], "d": r.choice(steps)},
                 [Term("t", lambda s: s["t"], Fraction(1, 4))], [Free("d", Fraction(1, 4),
                                                                      Fraction(3, 2))])



# Values past 32 and 64 bits, positive and negative: the model's integers
# are unbounded, in literals, constant arithmetic, observations and bounds.
BIG_BASES = [2**31, 2**63, -2**63, 10**23]


def folded(value, rng):
    """A constant written as constant arithmetic that folds to the value."""
    k = rng.choice([1, 7, 2**32])
    if rng.random() < 0.5:
        return "(%d) + %d" % (value - k, k)
    return "(%d) * 2 + %d" % ((value - value % 2) // 2, value % 2)


def big_counter(rng, n):
    c0 = rng.choice(BIG_BASES) + rng.randint(-3, 3)
    k = rng.choice([1, 3, 2**32 + 1])
    return counter_model("big_counter%d" % n, c0, k, folded(c0, rng), folded(k, rng))


def big_total(rng, n):
    s0, lo = rng.choice(BIG_BASES), rng.choice([2**31 - 1, 2**63 - 2])
    hi = lo + rng.choice([2, 3])
    text = """MODULE main
VAR s : integer; u : integer;
INIT s = %d
INVAR %d <= u & u <= %d
TRANS next(s) = s + u
""" % (s0, lo, hi)
    return Model("big_sum%d" % n, text, [("s", "int"), ("u", "int")],
                 lambda s: s["s"] == s0, lambda s: lo <= s["u"] <= hi,
                 lambda s, t: t["s"] == s["s"] + s["u"],
                 lambda r: {"s": s0, "u": r.randint(lo, hi)},
                 lambda r, s: {"s": s["s"] + s["u"], "u": r.randint(lo, hi)},
                 [Term("s", lambda s: s["s"], lo)], [Free("u", lo, hi)])


FAMILIES = [counter, clock, total, guarded, pair, stamps, frozen_int, frozen_real, frozen_bool,
            mod_div, arrays, instances, defines, inputs, big_counter, big_total]
# The families whose properties (and, for the last two, models) say what
# they say with `in` over sets of integers and reals (ranges stay within 32
# bits: the families past them are left out).
SET_FAMILIES = FAMILIES[:-2] + [set_int, set_real]

# ---- Properties and their oracle -------------------------------------------

# What the oracle says of a property after a prefix that is a path of the
# model: (every extension satisfies it, every extension violates it).


class Property:
    def __init__(self, text, safety, decide, violated=None, inductive=False):
        # decide(prefix, after) -> (true_right, false_right), where after is
        # the next state as the prefix fixes it (its terms are exact, its
        # free inputs are not); violated(state): the observed state violates
        # the safety property's invariant; inductive: an invariant that
        # holds from a state that meets it (true is required where right).
        self.text, self.safety, self.decide, self.violated = text, safety, decide, violated
        self.inductive = inductive


def literal(value):
    if isinstance(value, Fraction):
        return frac_text(value)
    return str(value)


def in_at_most(rng, term, k):
    """T <= K written with `in`: a set or a range of integers or reals beside
    a comparison, or the negation of one; the same on every value."""
    t, real = term.text, isinstance(k, Fraction)
    if real:
        half = Fraction(1, 2)
        forms = ["(%s in {%s, %s} | %s < %s)" % (t, literal(k), literal(k - half), t, literal(k)),
                 "!(%s in {%s} | %s > %s)" % (t, literal(k + half), t, literal(k))]
    else:
        forms = ["(%s in {%d, %d, %d} | %s < %d)" % (t, k, k - 1, k - 2, t, k - 2),
                 "(%s in %d..%d | %s < %d)" % (t, k - 3, k, t, k - 3),
                 "!(%s in {%d, %d} | %s > %d)" % (t, k + 1, k + 2, t, k + 2)]
    return rng.choice(forms)


def in_at_least(rng, term, k):
    """T >= K written with `in`, as in_at_most."""
    t, real = term.text, isinstance(k, Fraction)
    if real:
        half = Fraction(1, 2)
        forms = ["(%s in {%s, %s} | %s > %s)" % (t, literal(k), literal(k + half), t, literal(k)),
                 "!(%s in {%s} | %s < %s)" % (t, literal(k - half), t, literal(k))]
    else:
        forms = ["(%s in {%d, %d} | %s > %d)" % (t, k, k + 1, t, k + 1),
                 "(%s in %d..%d | %s > %d)" % (t, k, k + 2, t, k + 2),
                 "!(%s in {%d, %d, %d} | %s < %d)" % (t, k - 1, k - 2, k - 3, t, k - 3)]
    return rng.choice(forms)


def in_above(rng, term, k):
    """T > K written with `in`."""
    if isinstance(k, Fraction):
        return "!(%s in {%s} | %s < %s)" % (term.text, literal(k), term.text, literal(k))
    return in_at_least(rng, term, k + 1)


def in_below(rng, term, k):
    """T < K written with `in`."""
    if isinstance(k, Fraction):
        return "!(%s in {%s} | %s > %s)" % (term.text, literal(k), term.text, literal(k))
    return in_at_most(rng, term, k - 1)


def atom(rng, form, term, k, plain):
    """The atom of a property: T op K as written (no rng), or with `in`."""
    if rng is None:
        return "%s %s %s" % (term.text, plain, literal(k))
    return form(rng, term, k)


def at_most(term, k, rng=None):
    """G (T <= K): violated once T exceeds K; a term that grows by at least
    delta > 0 (or unbounded) exceeds every bound, so then every run violates it."""
    violated = lambda s: term.value(s) > k
    return Property("G (%s)" % atom(rng, in_at_most, term, k, "<="), True,
                    lambda p, a: (False, term.unbounded or violated(a) or
                                  any(violated(s) for s in p)), violated)


def at_least(term, k, rng=None):
    """G (T >= K): T never decreases, so T >= K at the last state is an
    invariant from there on."""
    violated = lambda s: term.value(s) < k
    return Property("G (%s)" % atom(rng, in_at_least, term, k, ">="), True,
                    lambda p, a: (not any(violated(s) for s in p), any(violated(s) for s in p)),
                    violated, inductive=True)


def free_at_most(free, k):
    """G (u <= K) for a free input: true when its range keeps it so."""
    violated = lambda s: s[free.name] > k
    return Property("G (%s <= %s)" % (free.name, literal(k)), True,
                    lambda p, a: (free.hi <= k and not any(violated(s) for s in p),
                               any(violated(s) for s in p)), violated)


def eventually(term, k, rng=None):
    """F (T >= K): met once observed or fixed for the next state, and by
    every run when T grows."""
    return Property("F (%s)" % atom(rng, in_at_least, term, k, ">="), False,
                    lambda p, a: (term.unbounded or term.value(a) >= k or
                                  any(term.value(s) >= k for s in p), False))


def infinitely(term, k, rng=None):
    """G F (T > K): T stays above K once it is; when T grows every run is
    above K from some step on."""
    return Property("G F (%s)" % atom(rng, in_above, term, k, ">"), False,
                    lambda p, a: (term.unbounded or term.value(a) > k, False))


def settles(term, k, rng=None):
    """F G (T <= K): no run settles once T is above K or when T grows."""
    return Property("F G (%s)" % atom(rng, in_at_most, term, k, "<="), False,
                    lambda p, a: (False, term.unbounded or term.value(a) > k))


def eventually_below(term, k, rng=None):
    """F (T < K): T never decreases, so once T >= K it never goes below."""
    return Property("F (%s)" % atom(rng, in_below, term, k, "<"), False,
                    lambda p, a: (any(term.value(s) < k for s in p),
                                  not any(term.value(s) < k for s in p)))


def responds(b):
    """G (b -> F !b) for a free Boolean: every prefix has runs of both."""
    return Property("G (%s -> F !%s)" % (b, b), False, lambda p, a: (False, False))


def properties(rng, model, sample, sets=False):
    """Three properties of the model, the bounds taken from a sample path so
    that some prefixes violate or meet them mid-way; the first one is a
    safety property violated by the sample path when a term grows. With
    sets, the properties over terms say it with `in`."""
    forms = rng if sets else None
    growing = [t for t in model.terms if t.delta > 0]
    props = []
    if growing:
        t = rng.choice(growing)
        props.append(at_most(t, t.value(sample[min(2, len(sample) - 1)]), forms))
    else:
        t = rng.choice(model.terms)
        props.append(at_most(t, t.value(sample[0]), forms))
    choices = []
    for t in model.terms:
        start, mid = t.value(sample[0]), t.value(sample[len(sample) // 2])
        choices += [at_least(t, start, forms), at_least(t, start + 1, forms),
                    eventually(t, mid, forms), infinitely(t, mid, forms), settles(t, mid, forms),
                    eventually_below(t, mid, forms), at_most(t, mid, forms)]
    if not sets:
        for f in model.free:
            choices += [free_at_most(f, f.hi), free_at_most(f, f.hi - 1)]
        choices += [responds(b) for b in model.bools]
    # The model's own properties are always among those checked.
    own = [] if sets else [make(sample) for make in model.extra]
    props += own[:2] + rng.sample(choices, 2 - len(own[:2]))
    return props


# ---- Traces ----------------------------------------------------------------


def path(rng, model, length):
    states = [model.first(rng)]
    while len(states) < length:
        states.append(model.successor(rng, states[-1]))
    return states


def corrupt(rng, model, state):
    """The state changed so that it leaves the model: a deterministic
    variable off by one step, or a free input out of its range."""
    s = dict(state)
    if model.frozen_bools and rng.random() < 0.5:
        f = rng.choice(model.frozen_bools)
        s[f] = not s[f]
        return s
    options = [v for v, kind in model.variables if kind != "bool" and
               v not in [f.name for f in model.free]]
    if model.free and rng.random() < 0.4:
        f = rng.choice(model.free)
        s[f.name] = f.hi + (Fraction(1, 4) if isinstance(f.hi, Fraction) else 1)
        return s
    v = rng.choice(options)
    s[v] = s[v] + (Fraction(1, 2) if isinstance(s[v], Fraction) else 1)
    return s


def traces(rng, model, length):
    """Two paths of the model and one that leaves it at a random step (then
    goes on from the changed state)."""
    out = [path(rng, model, length), path(rng, model, length)]
    states = path(rng, model, length)
    j = rng.randrange(length)
    states[j] = corrupt(rng, model, states[j])
    for i in range(j + 1, length):
        states[i] = model.successor(rng, states[i - 1])
    out.append(states)
    return out


def observation(model, state):
    terms = []
    for v, kind in model.variables:
        if kind == "bool":
            terms.append(v if state[v] else "!" + v)
        else:
            terms.append("%s = %s" % (v, literal(state[v])))
    return " & ".join(terms)


def is_path(model, states):
    if not model.init(states[0]):
        return False
    if not all(model.invar(s) for s in states):
        return False
    return all(model.trans(s, t) for s, t in zip(states, states[1:]))


# ---- Runs ------------------------------------------------------------------


def run_tool(wardex, model, props, sequences, budget, work):
    """The heartbeats of the (property index, states) sequences in one run of
    the tool, each sequence from a hard reset: the verdicts and the wall time
    of each heartbeat (seconds)."""
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(model.text)
        for i, p in enumerate(props):
            f.write("LTLSPEC NAME p%d := %s\n" % (i, p.text))
    with open(os.path.join(work, "now"), "w") as f:
        f.write("date +%s%N\n")
    script = ["read_model -i m.smv", "go_qrx"]
    script += ["build_monitor -x -n %d -b %d" % (i, budget) for i in range(len(props))]
    for i, states in sequences:
        for j, s in enumerate(states):
            script.append("!sh now")
            script.append('heartbeat -x -n %d%s -c "%s"' % (i, " -R" if j == 0 else "",
                                                            observation(model, s)))
    script += ["!sh now", "quit"]
    proc = subprocess.run([wardex, "-int", "-quiet"], cwd=work, input="\n".join(script) + "\n",
                          capture_output=True, text=True)
    words = proc.stdout.replace("Wardex > ", "\n").split()
    stamps = [int(w) for w in words if w.isdigit()]
    verdicts = [w for w in words if not w.isdigit()]
    times = [(b - a) / 1e9 for a, b in zip(stamps, stamps[1:])]
    count = sum(len(states) for _, states in sequences)
    if proc.returncode != 0 or len(verdicts) != count or len(times) != count:
        return None, "tool run failed (status %d, %d verdicts for %d heartbeats): %s %s" % (
            proc.returncode, len(verdicts), count, proc.stdout[-1500:], proc.stderr[-1500:])
    # At the default verbosity a build and a heartbeat print the verdict and
    # nothing else: these models give the user nothing to be told.
    others = [v for v in verdicts if v not in ("true", "false", "unknown", "error")]
    if others or proc.stderr.strip():
        return None, "the tool printed more than verdicts: %s %s" % (" ".join(others[:20]),
                                                                     proc.stderr[-1500:])
    return list(zip(verdicts, times)), None


def check_model(wardex, model, props, runs, budget, retry_budget, require_false, require_true,
                work):
    """The problems of one model, and counts of what was seen. With
    require_false a first violation answered "unknown" when the heartbeat
    ran out of its budget is asked again with retry_budget, the tool's
    default, a margin no machine's load explains: "unknown" then, when that
    heartbeat ran out of time too, is the monitor's, not the machine's. With
    require_true the same for an inductive invariant's "true" at the end of
    a path when a heartbeat of the path ran out of its budget."""
    sequences = [(i, states) for i in range(len(props)) for states in runs[i]]
    count = sum(len(states) for _, states in sequences)
    stats = {"heartbeats": count, "timeouts": 0, "first_violations": 0, "false_at_first": 0,
             "decided": 0, "unreachable": 0, "asked_again": 0, "true_required": 0,
             "true_given": 0, "true_asked_again": 0}
    answers, failure = run_tool(wardex, model, props, sequences, budget, work)
    if failure:
        return [failure], stats
    problems = []
    at = 0
    for n, (i, states) in enumerate(sequences):
        p = props[i]
        first_bad = None
        path_timed_out = False
        for j in range(len(states)):
            verdict, took = answers[at]
            at += 1
            timed_out = took >= 0.8 * budget / 1000.0
            path_timed_out = path_timed_out or timed_out
            stats["timeouts"] += timed_out
            stats["decided"] += verdict != "unknown"
            prefix = states[:j + 1]
            where = "p%d %s, trace %d, step %d (%s)" % (i, p.text, n, j,
                                                        observation(model, states[j]))
            if not is_path(model, prefix):
                stats["unreachable"] += 1
                if verdict not in ("unknown", "error"):
                    problems.append("%s: %s on a prefix that is no path of the model" %
                                    (where, verdict))
                continue
            # The successor's free inputs are any; its terms are exact.
            after = model.successor(random.Random(0), states[j])
            true_right, false_right = p.decide(prefix, after)
            if true_right and false_right:
                problems.append("%s: the oracle calls both true and false right" % where)
            if verdict == "error" or (verdict == "true" and not true_right) or \
                    (verdict == "false" and not false_right) or \
                    verdict not in ("unknown", "true", "false", "error"):
                problems.append("%s: %s is not right (true %s, false %s)" %
                                (where, verdict, "right" if true_right else "wrong",
                                 "right" if false_right else "wrong"))
            if not p.safety or first_bad is not None or not p.violated(states[j]):
                continue
            first_bad = j
            stats["first_violations"] += 1
            stats["false_at_first"] += verdict == "false"
            if not require_false or verdict == "false":
                continue
            if timed_out:
                stats["asked_again"] += 1
                again, failure = run_tool(wardex, model, props, [(i, prefix)], retry_budget, work)
                if failure:
                    problems.append(failure)
                    continue
                verdict = again[-1][0]
                if verdict == "false":
                    continue
                where += " (asked again with -b %d)" % retry_budget
            problems.append("%s: %s at the first violating observation" % (where, verdict))
        if require_true and p.inductive and is_path(model, states):
            problems += required_true(wardex, model, props, i, states, verdict, path_timed_out,
                                      retry_budget, stats, work, "p%d %s, trace %d" %
                                      (i, p.text, n))
    return problems, stats


def required_true(wardex, model, props, i, states, verdict, timed_out, retry_budget, stats,
                  work, where):
    """The problems of an inductive invariant monitored along a path of the
    model whose last verdict was `verdict`: "true" is required at its end
    when the oracle calls it right (its proof is tried at the first four
    heartbeats); a path with a heartbeat that ran out of time is asked again
    with retry_budget."""
    after = model.successor(random.Random(0), states[-1])
    if not props[i].decide(states, after)[0]:
        return []
    stats["true_required"] += 1
    if verdict == "true":
        stats["true_given"] += 1
        return []
    if timed_out:
        stats["true_asked_again"] += 1
        again, failure = run_tool(wardex, model, props, [(i, states)], retry_budget, work)
        if failure:
            return [failure]
        if again[-1][0] == "true":
            return []
        where += " (asked again with -b %d)" % retry_budget
        verdict = again[-1][0]
    return ["%s: %s at the end of a path where the invariant's true is required" %
            (where, verdict)]


def main():
    args = sys.argv[1:]
    opts = {"--models": 32, "--set-models": 16, "--seed": 179, "--budget": 400, "--length": 5,
            "--jobs": min(4, os.cpu_count() or 1)}
    require_false = os.environ.get("WARDEX_SMT_ORACLE_REQUIRE_FALSE", "") not in ("", "0")
    require_true = False
    positional = []
    while args:
        a = args.pop(0)
        if a in opts:
            opts[a] = int(args.pop(0))
        elif a == "--require-false":
            require_false = True
        elif a == "--require-true":
            require_true = True
        else:
            positional.append(a)
    wardex = os.path.abspath(positional[0])
    filt = positional[1] if len(positional) > 1 else ""
    scale = os.environ.get("WARDEX_TEST_TIME_SCALE", "1")
    factor = int(scale) if scale.isdigit() and int(scale) > 0 else 1
    budget = opts["--budget"] * factor
    retry_budget = 10000 * factor

    rng = random.Random(opts["--seed"])
    jobs = []
    for n in range(opts["--models"]):
        model = FAMILIES[n % len(FAMILIES)](rng, n)
        sample = path(rng, model, opts["--length"])
        props = properties(rng, model, sample)
        runs = [traces(rng, model, opts["--length"]) for _ in props]
        if filt in model.name:
            jobs.append((model, props, runs))
    # Models whose properties say it with `in` over sets, named in_...
    rng = random.Random(opts["--seed"] + 1)
    for n in range(opts["--set-models"]):
        model = SET_FAMILIES[n % len(SET_FAMILIES)](rng, n)
        model.name = "in_" + model.name
        sample = path(rng, model, opts["--length"])
        props = properties(rng, model, sample, sets=True)
        runs = [traces(rng, model, opts["--length"]) for _ in props]
        if filt in model.name:
            jobs.append((model, props, runs))

    def one(job):
        model, props, runs = job
        work = tempfile.mkdtemp(prefix="smt-oracle-")
        problems, stats = check_model(wardex, model, props, runs, budget, retry_budget,
                                      require_false, require_true, work)
        if not problems:
            shutil.rmtree(work)
        return model, work, problems, stats

    with ThreadPoolExecutor(max_workers=max(1, opts["--jobs"])) as pool:
        results = list(pool.map(one, jobs))
    failed = 0
    totals = {}
    for model, work, problems, stats in results:
        for k, v in stats.items():
            totals[k] = totals.get(k, 0) + v
        if problems:
            failed += 1
            print("FAIL %s (files in %s)" % (model.name, work))
            for p in problems[:20]:
                print("  " + p)
    print("%d models, %d heartbeats (%d after a prefix left the model): %d decided, %d ran out "
          "of time; false at %d of %d first violations of a safety property%s" %
          (len(results), totals.get("heartbeats", 0), totals.get("unreachable", 0),
           totals.get("decided", 0), totals.get("timeouts", 0), totals.get("false_at_first", 0),
           totals.get("first_violations", 0),
           " (required; %d asked again)" % totals.get("asked_again", 0) if require_false else ""))
    if require_true:
        print("true required at the end of %d paths of inductive invariants: %d given at -b %d, "
              "%d asked again with -b %d" %
              (totals.get("true_required", 0), totals.get("true_given", 0), budget,
               totals.get("true_asked_again", 0), retry_budget))
    # The set must hold each kind of prefix.
    if results and (totals["first_violations"] == 0 or totals["unreachable"] == 0):
        print("FAIL the generated set lacks violating or unreachable prefixes")
        failed += 1
    if results and require_true and totals["true_required"] == 0:
        print("FAIL the generated set lacks paths of inductive invariants")
        failed += 1
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 0 if failed == 0 and results else 1


if __name__ == "__main__":
    sys.exit(main())
