#!/usr/bin/env python3
"""The operators of the model language, over each type they take, in each
place of a model and of a property, answered by every engine that takes
them and compared with an explicit-state oracle of our own.

Each case is one operator of one type family as a Boolean condition P over
the variables a, b (and c), placed in one position:
  INIT    INIT P, a and b kept by TRANS: the reachable states are P's;
  TRANS   TRANS next(c) = P from INIT !c, a and b kept: c is P one step on;
  INVAR   INVAR P, a and b free: the states are P's;
  DEFINE  DEFINE d := P, read by the properties;
  PROP    P itself in the invariant and LTL properties, a and b free.
A probe condition Q (of the same family) reads what the position made of
P, in an invariant, G and F properties. The families (Boolean, ranges,
integers and reals bounded by INVAR, enumerations, unsigned and signed
words) have a few values each, so the oracle enumerates every state, and
the models are total (every state has a successor).

Engines, each where it takes the model (a refusal with a message when the
model is read or the monitor built is an answer; a check that prints no
verdict otherwise is a failure):
  finite types: BDD (check_invar, check_ltlspec), SAT BMC (check_invar_bmc
  -a een-sorensson, check_ltlspec_bmc), the finite-state monitor
  (build_monitor, heartbeat);
  every type: SMT BMC (qrx_check_invar_bmc -a een-sorensson,
  qrx_check_ltlspec_bmc), IC3 (check_invar_ic3, check_ltlspec_ic3: the SMT
  engine, and on finite models also the AIG engine after
  build_boolean_model), the SMT IC3 engine's C interface on the invariants
  written by write_vmt_model (qrx_ic3_vmt_prove, modes 0 and 1), the SMT
  monitor (build_monitor -x, heartbeat -x).
Proofs and counterexamples must be the oracle's; a bounded search that
finds nothing is right where the oracle has no counterexample within the
bound (the bound exceeds every shortest counterexample of these models);
every monitor verdict of a prefix is the oracle's (true: every run through
the prefix satisfies the property, false: every one violates it, error: the
prefix is no path of the model, else unknown).

Cases other work mends now are listed in KNOWN_OPEN with their reason:
their disagreements are reported and do not fail the run.

Usage: operator_sweep.py WARDEX VMT_PROVE [--seed S] [--all] [--jobs J]
           [--keep DIR] [FILTER]
By default each operator is placed in two of the five positions (rotating
with the seed, so every pair is reached across seeds); --all, or
WARDEX_OPERATOR_SWEEP_ALL=1, runs every position of every operator.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

# The decimal text of a real value is the SMT oracle differential's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wardex",
                                "smt_oracle"))
from smt_oracle_differential import frac_text  # noqa: E402

# ---- Values of the families -------------------------------------------------


def uw(x, w=3):
    return x % (1 << w)


def sw(x, w=3):
    h = 1 << (w - 1)
    return ((x + h) % (1 << w)) - h


def tdiv(x, y):
    """Integer division rounding toward zero."""
    q = abs(x) // abs(y)
    return q if (x >= 0) == (y >= 0) else -q


def tmod(x, y):
    """The remainder with the sign of the dividend."""
    return x - y * tdiv(x, y)


def ulit(v, w=3):
    return "0ud%d_%d" % (w, v)


def slit(v, w=3):
    return ("-0sd%d_%d" % (w, -v)) if v < 0 else ("0sd%d_%d" % (w, v))


def rlit(x):
    return frac_text(x)


class Family:
    """Variables a, b of one type (c is Boolean in every family): their
    declarations, the INVAR that bounds them (none for finite types),
    their values and how an observation writes one."""

    def __init__(self, name, decl, bound, a_values, b_values, lit, finite):
        self.name, self.decl, self.bound = name, decl, bound
        self.a_values, self.b_values, self.lit, self.finite = a_values, b_values, lit, finite


FAMILIES = {
    "bool": Family("bool", "a : boolean; b : boolean;", None, [False, True], [False, True],
                   None, True),
    "range": Family("range", "a : -2..1; b : -1..1;", None, [-2, -1, 0, 1], [-1, 0, 1],
                    str, True),
    "integer": Family("integer", "a : integer; b : integer;",
                      "-2 <= a & a <= 1 & -1 <= b & b <= 1", [-2, -1, 0, 1], [-1, 0, 1],
                      str, False),
    "real": Family("real", "a : real; b : real;",
                   "(a = -1.5 | a = 0.0 | a = 0.5 | a = 2.0) & (b = -1.0 | b = 0.5 | b = 1.0)",
                   [Fraction(-3, 2), Fraction(0), Fraction(1, 2), Fraction(2)],
                   [Fraction(-1), Fraction(1, 2), Fraction(1)], rlit, False),
    "enum": Family("enum", "a : {red, green, blue}; b : {red, green, blue};", None,
                   ["red", "green", "blue"], ["red", "green", "blue"], str, True),
    "uword": Family("uword", "a : unsigned word[3]; b : unsigned word[3];", None,
                    list(range(8)), list(range(8)), ulit, True),
    "sword": Family("sword", "a : signed word[3]; b : signed word[3];", None,
                    list(range(-4, 4)), list(range(-4, 4)), slit, True),
}

# ---- The operators ------------------------------------------------------------
# (family, operator, condition text, its value on a state s with s["a"],
# s["b"], s["c"]). Every family also takes =, !=, case and ? : (below).


def bits(v, hi, lo):
    return (v >> lo) & ((1 << (hi - lo + 1)) - 1)


R = Fraction
INTEGER_OPS = [
    ("+", "(a + b = 0)", lambda s: s["a"] + s["b"] == 0),
    ("-", "(a - b < 0)", lambda s: s["a"] - s["b"] < 0),
    ("unary -", "(-a = b)", lambda s: -s["a"] == s["b"]),
    ("*", "(a * b >= 1)", lambda s: s["a"] * s["b"] >= 1),
    ("* constant", "(2 * a = b - 1)", lambda s: 2 * s["a"] == s["b"] - 1),
    ("/", "(a / 2 = b)", lambda s: tdiv(s["a"], 2) == s["b"]),
    ("/ negative", "(a / -2 = b)", lambda s: tdiv(s["a"], -2) == s["b"]),
    ("/ variable", "(a / (b = 0 ? 1 : b) = -1)",
     lambda s: tdiv(s["a"], s["b"] or 1) == -1),
    ("mod", "(a mod 2 = b)", lambda s: tmod(s["a"], 2) == s["b"]),
    ("mod negative", "(a mod -2 = b)", lambda s: tmod(s["a"], -2) == s["b"]),
    ("mod variable", "(a mod (b = 0 ? 2 : b) = 0)",
     lambda s: tmod(s["a"], s["b"] or 2) == 0),
    ("<", "(a < b)", lambda s: s["a"] < s["b"]),
    ("<=", "(a <= b)", lambda s: s["a"] <= s["b"]),
    (">", "(a > b)", lambda s: s["a"] > s["b"]),
    (">=", "(a >= b)", lambda s: s["a"] >= s["b"]),
    ("abs", "(abs(a) = 2)", lambda s: abs(s["a"]) == 2),
    ("min", "(min(a, b) = -1)", lambda s: min(s["a"], s["b"]) == -1),
    ("max", "(max(a, b) = 1)", lambda s: max(s["a"], s["b"]) == 1),
    ("in set", "(a in {-2, 1})", lambda s: s["a"] in (-2, 1)),
    ("in range", "(a in -1..0)", lambda s: -1 <= s["a"] <= 0),
    ("union", "(a in ({-2} union {b}))", lambda s: s["a"] in (-2, s["b"])),
    ("toint", "(toint(c) = a + 1)", lambda s: int(s["c"]) == s["a"] + 1),
    ("pow", "(pow(a, 2) = 1)", lambda s: s["a"] ** 2 == 1),
    ("near 2^31", "(a + 2147483646 < 2147483647)", lambda s: s["a"] + 2147483646 < 2147483647),
    ("past 2^31", "(a + 2147483647 > 2147483647)", lambda s: s["a"] > 0),
    ("past 2^63", "(a * 9223372036854775807 + a > 0)", lambda s: s["a"] > 0),
]
OPS = {
    "bool": [
        ("!", "!a", lambda s: not s["a"]),
        ("&", "(a & b)", lambda s: s["a"] and s["b"]),
        ("|", "(a | b)", lambda s: s["a"] or s["b"]),
        ("xor", "(a xor b)", lambda s: s["a"] != s["b"]),
        ("xnor", "(a xnor b)", lambda s: s["a"] == s["b"]),
        ("->", "(a -> b)", lambda s: (not s["a"]) or s["b"]),
        ("<->", "(a <-> b)", lambda s: s["a"] == s["b"]),
        ("toint", "(toint(a) + toint(b) = 1)", lambda s: int(s["a"]) + int(s["b"]) == 1),
        ("count", "(count(a, b, c) = 2)", lambda s: int(s["a"]) + int(s["b"]) + int(s["c"]) == 2),
        ("in", "(a in {b, c})", lambda s: s["a"] in (s["b"], s["c"])),
    ],
    "range": INTEGER_OPS,
    "integer": INTEGER_OPS,
    "real": [
        ("+", "(a + b = 1.0)", lambda s: s["a"] + s["b"] == 1),
        ("-", "(a - b < 0.0)", lambda s: s["a"] - s["b"] < 0),
        ("unary -", "(-a < b)", lambda s: -s["a"] < s["b"]),
        ("* constant", "(a * 2.0 = b)", lambda s: s["a"] * 2 == s["b"]),
        ("*", "(a * b > 0.5)", lambda s: s["a"] * s["b"] > R(1, 2)),
        ("/ constant", "(a / 2.0 < b)", lambda s: s["a"] / 2 < s["b"]),
        ("<", "(a < b)", lambda s: s["a"] < s["b"]),
        ("<=", "(a <= b)", lambda s: s["a"] <= s["b"]),
        (">", "(a > b)", lambda s: s["a"] > s["b"]),
        (">=", "(a >= 0.5)", lambda s: s["a"] >= R(1, 2)),
        ("floor", "(floor(a) = -2)", lambda s: (s["a"].numerator // s["a"].denominator) == -2),
        ("abs", "(abs(a) > 1.0)", lambda s: abs(s["a"]) > 1),
        ("min", "(min(a, b) < 0.0)", lambda s: min(s["a"], s["b"]) < 0),
        ("max", "(max(a, b) >= 2.0)", lambda s: max(s["a"], s["b"]) >= 2),
        ("in set", "(a in {-1.5, 2.0})", lambda s: s["a"] in (R(-3, 2), R(2))),
        ("integer constant", "(a + 1 > b)", lambda s: s["a"] + 1 > s["b"]),
        ("pow", "(pow(b, 2) = 1.0)", lambda s: s["b"] ** 2 == 1),
        # exp and sin over these values: above 1 and above 0 exactly where
        # a > 0.
        ("exp", "(exp(a) > 1.0)", lambda s: s["a"] > 0),
        ("sin", "(sin(a) > 0.0)", lambda s: s["a"] > 0),
    ],
    "enum": [
        ("in", "(a in {red, blue})", lambda s: s["a"] in ("red", "blue")),
        ("union", "(b in ({red} union {a}))", lambda s: s["b"] in ("red", s["a"])),
    ],
    "uword": [
        ("+", "(a + b = 0ud3_1)", lambda s: uw(s["a"] + s["b"]) == 1),
        ("-", "(a - b > a)", lambda s: uw(s["a"] - s["b"]) > s["a"]),
        ("unary -", "(-a = b)", lambda s: uw(-s["a"]) == s["b"]),
        ("*", "(a * b = 0ud3_2)", lambda s: uw(s["a"] * s["b"]) == 2),
        ("/", "(a / 0ud3_3 = b)", lambda s: s["a"] // 3 == s["b"]),
        ("mod", "(a mod 0ud3_3 = b)", lambda s: s["a"] % 3 == s["b"]),
        ("<<", "((a << 1) = b)", lambda s: uw(s["a"] << 1) == s["b"]),
        (">>", "((a >> 1) = b)", lambda s: s["a"] >> 1 == s["b"]),
        ("&", "((a & b) = 0ud3_0)", lambda s: s["a"] & s["b"] == 0),
        ("|", "((a | b) = 0ud3_7)", lambda s: s["a"] | s["b"] == 7),
        ("xor", "((a xor b) = 0ud3_5)", lambda s: s["a"] ^ s["b"] == 5),
        ("xnor", "((a xnor b) = 0ud3_6)", lambda s: uw(~(s["a"] ^ s["b"])) == 6),
        ("!", "(!a = b)", lambda s: uw(~s["a"]) == s["b"]),
        ("::", "((a[1:0] :: b) = 0ud5_9)", lambda s: (bits(s["a"], 1, 0) << 3) | s["b"] == 9),
        ("bit selection", "(a[2:1] = b[1:0])", lambda s: bits(s["a"], 2, 1) == bits(s["b"], 1, 0)),
        ("extend", "(extend(a, 2) = 0ud5_6)", lambda s: s["a"] == 6),
        ("resize", "(resize(a, 2) = b[1:0])", lambda s: bits(s["a"], 1, 0) == bits(s["b"], 1, 0)),
        ("sizeof", "(sizeof(a) = toint(b))", lambda s: s["b"] == 3),
        ("signed", "(signed(a) < 0sd3_0)", lambda s: sw(s["a"]) < 0),
        ("unsigned", "(unsigned(signed(a) + 0sd3_1) = b)", lambda s: uw(s["a"] + 1) == s["b"]),
        ("word1", "(word1(a = b) = 0ud1_1)", lambda s: s["a"] == s["b"]),
        ("bool", "bool(a[0:0])", lambda s: bool(s["a"] & 1)),
        ("uwconst", "(a = uwconst(5, 3))", lambda s: s["a"] == 5),
        ("swconst", "(signed(a) = swconst(-3, 3))", lambda s: sw(s["a"]) == -3),
        ("toint", "(toint(a) = toint(b) + 1)", lambda s: s["a"] == s["b"] + 1),
        ("<", "(a < b)", lambda s: s["a"] < s["b"]),
        ("<=", "(a <= b)", lambda s: s["a"] <= s["b"]),
        (">", "(a > b)", lambda s: s["a"] > s["b"]),
        (">=", "(a >= 0ud3_6)", lambda s: s["a"] >= 6),
    ],
    "sword": [
        ("+", "(a + b = 0sd3_1)", lambda s: sw(s["a"] + s["b"]) == 1),
        ("-", "(a - b < 0sd3_0)", lambda s: sw(s["a"] - s["b"]) < 0),
        ("unary -", "(-a = b)", lambda s: sw(-s["a"]) == s["b"]),
        ("*", "(a * b = -0sd3_2)", lambda s: sw(s["a"] * s["b"]) == -2),
        ("/", "(a / 0sd3_2 = b)", lambda s: sw(tdiv(s["a"], 2)) == s["b"]),
        ("mod", "(a mod 0sd3_3 = b)", lambda s: sw(tmod(s["a"], 3)) == s["b"]),
        ("<<", "((a << 1) = b)", lambda s: sw(s["a"] << 1) == s["b"]),
        (">>", "((a >> 1) = b)", lambda s: s["a"] >> 1 == s["b"]),
        ("unsigned", "(unsigned(a) > 0ud3_3)", lambda s: uw(s["a"]) > 3),
        ("toint", "(toint(a) < toint(b))", lambda s: s["a"] < s["b"]),
        ("<", "(a < b)", lambda s: s["a"] < s["b"]),
        ("<=", "(a <= -0sd3_1)", lambda s: s["a"] <= -1),
        (">", "(a > b)", lambda s: s["a"] > s["b"]),
        (">=", "(a >= 0sd3_2)", lambda s: s["a"] >= 2),
    ],
}


def common_ops(fam):
    """=, !=, case and ? : over the family's values."""
    av, bv = fam.a_values, fam.b_values
    x, y = av[-1], bv[0]
    if fam.lit is None:
        tx, ty = "TRUE", "FALSE"
    else:
        tx, ty = fam.lit(x), fam.lit(y)
    return [
        ("=", "(a = b)", lambda s: s["a"] == s["b"]),
        ("!=", "(a != %s)" % tx, lambda s: s["a"] != x),
        ("case", "(case c : a = %s; TRUE : b = %s; esac)" % (tx, ty),
         lambda s: s["a"] == x if s["c"] else s["b"] == y),
        ("? :", "((c ? a : b) = %s)" % ty, lambda s: (s["a"] if s["c"] else s["b"]) == y),
    ]


def operators(fam):
    return OPS[fam.name] + common_ops(fam)


# Cases other work mends now: (family, operator, positions or None for
# all, engines or None for all, reason). Their disagreements are reported
# and do not fail the run.
KNOWN_OPEN = []

# Operators whose checks are non-linear: a proof engine or an SMT monitor
# may leave them undecided (an answer it gives must still be right).
NONLINEAR = {("integer", "*"), ("integer", "/ variable"), ("integer", "mod variable"),
             ("integer", "pow"), ("range", "pow"), ("real", "*"), ("real", "pow"), ("real", "exp"),
             ("real", "sin")}

POSITIONS = ["INIT", "TRANS", "INVAR", "DEFINE", "PROP"]
# The operators the probes are taken from, per family.
PROBES = {"bool": ("&", "xor", "->"), "range": ("<", "+", ">="), "integer": ("<", "+", ">="),
          "real": ("<", "+", ">="), "enum": ("=", "!="), "uword": ("<", "+", "&"),
          "sword": ("<", "+", ">")}


def known_open(family, op, position, engine):
    for fams, ops, positions, engines, reason in KNOWN_OPEN:
        if family in fams and (ops is None or op in ops) and \
                (positions is None or position in positions) and \
                (engines is None or engine in engines):
            return reason
    return None


# ---- Models -------------------------------------------------------------------


class Case:
    """One operator of one family in one position: the model text, its
    properties (name, kind, LTL form, condition) and its explicit graph."""

    def __init__(self, n, fam, op, position, probe):
        self.n, self.fam, self.op, self.position = n, fam, op, position
        self.name = "c%03d" % n
        opname, ptext, pfun = op
        _, qtext, qfun = probe
        lines = ["MODULE main", "VAR %s c : boolean;" % fam.decl]
        keep = "next(a) = a & next(b) = b"
        if position == "DEFINE":
            lines.append("DEFINE d := %s;" % ptext)
        if fam.bound:
            lines.append("INVAR %s" % fam.bound)
        # The condition that the properties read, over a state.
        if position == "INIT":
            lines += ["INIT %s" % ptext, "TRANS %s" % keep]
            self.init = lambda s: pfun(s)
            self.trans = lambda s, t: t["a"] == s["a"] and t["b"] == s["b"]
            self.invar = lambda s: True
            conds = [("q", qtext, qfun)]
        elif position == "TRANS":
            lines += ["INIT !c", "TRANS %s & next(c) = %s" % (keep, ptext)]
            self.init = lambda s: not s["c"]
            self.trans = lambda s, t: t["a"] == s["a"] and t["b"] == s["b"] and \
                t["c"] == bool(pfun(s))
            self.invar = lambda s: True
            conds = [("q", "(c -> %s)" % qtext, lambda s: (not s["c"]) or qfun(s)),
                     ("c", "c", lambda s: s["c"])]
        elif position == "INVAR":
            lines += ["INVAR %s" % ptext]
            self.init = lambda s: True
            self.trans = lambda s, t: True
            self.invar = lambda s: pfun(s)
            conds = [("q", qtext, qfun)]
        elif position == "DEFINE":
            self.init = lambda s: True
            self.trans = lambda s, t: True
            self.invar = lambda s: True
            conds = [("d", "d", pfun), ("dq", "(d -> %s)" % qtext,
                                        lambda s: (not pfun(s)) or qfun(s))]
        else:
            self.init = lambda s: True
            self.trans = lambda s, t: True
            self.invar = lambda s: True
            conds = [("p", ptext, pfun)]
        self.props = []
        for cname, text, fun in conds:
            for kind, form in (("invar", "%s"), ("G", "G %s"), ("F", "F %s")):
                self.props.append(("%s_%s" % (kind, cname), kind, form % text, fun))
        self.header = lines
        self.states = [dict(a=a, b=b, c=c) for a in fam.a_values for b in fam.b_values
                       for c in (False, True)]
        if fam.name == "bool":
            pass
        self.valid = [i for i, s in enumerate(self.states) if self.invar(s)]
        self.succ = {i: [j for j in self.valid if self.trans(self.states[i], self.states[j])]
                     for i in self.valid}
        self.initial = [i for i in self.valid if self.init(self.states[i])]

    def text(self, engines):
        """The model with one copy of each property per engine (a checked
        property is not checked again)."""
        lines = list(self.header)
        for e in [e for e in engines if not e.startswith("+")]:
            for pname, kind, form, _ in self.props:
                if kind == "invar":
                    lines.append("INVARSPEC NAME %s_%s := %s" % (pname, e, form))
                else:
                    lines.append("LTLSPEC NAME %s_%s := %s" % (pname, e, form))
        return "\n".join(lines) + "\n"

    # -- the oracle --
    def reach(self, starts):
        seen, todo = set(starts), list(starts)
        while todo:
            i = todo.pop()
            for j in self.succ[i]:
                if j not in seen:
                    seen.add(j)
                    todo.append(j)
        return seen

    def avoid_forever(self, fun):
        """The states with an infinite path on which fun never holds."""
        z = {i for i in self.valid if not fun(self.states[i])}
        while True:
            nz = {i for i in z if any(j in z for j in self.succ[i])}
            if nz == z:
                return z
            z = nz

    def verdict(self, kind, fun):
        """True when the property holds on every run from an initial state."""
        reach = self.reach(self.initial)
        if kind in ("invar", "G"):
            return all(fun(self.states[i]) for i in reach)
        return not any(i in self.avoid_forever(fun) for i in self.initial)

    def monitor_verdict(self, kind, fun, prefix):
        """The right verdict of a prefix of observed states."""
        if not prefix or prefix[0] not in self.initial:
            return "error"
        for i, j in zip(prefix, prefix[1:]):
            if j not in self.succ[i]:
                return "error"
        holds = [fun(self.states[i]) for i in prefix]
        after = self.succ[prefix[-1]]
        future = self.reach(after)
        if kind == "G":
            # false: the prefix fails p, or no run goes on with p for ever.
            keeps = self.avoid_forever(lambda s: not fun(s))
            if not all(holds) or not any(j in keeps for j in after):
                return "false"
            return "true" if all(fun(self.states[i]) for i in future) else "unknown"
        # true: the prefix meets p, or every run meets it later.
        misses = self.avoid_forever(fun)
        if any(holds) or not any(j in misses for j in after):
            return "true"
        return "false" if not any(fun(self.states[i]) for i in future) else "unknown"

    def observation(self, i):
        s = self.states[i]
        parts = []
        for v in ("a", "b"):
            if self.fam.lit is None:
                parts.append(v if s[v] else "!" + v)
            else:
                parts.append("%s = %s" % (v, self.fam.lit(s[v])))
        parts.append("c" if s["c"] else "!c")
        return " & ".join(parts)

    def prefixes(self, rng):
        """Two random paths of three states and one that leaves the model."""
        out = []
        if not self.initial:
            return [[rng.randrange(len(self.states))]]
        for _ in range(2):
            p = [rng.choice(self.initial)]
            while len(p) < 3:
                p.append(rng.choice(self.succ[p[-1]]))
            out.append(p)
        p = [rng.choice(self.initial)]
        p.append(rng.randrange(len(self.states)))
        out.append(p)
        return out


# ---- Runs ---------------------------------------------------------------------

BMC_BOUND = 8
VERDICT = re.compile(r"is (true|false)\s*$")
UNDECIDED = re.compile(r"no counterexample found|no proof or counterexample|cannot prove")

FINITE_ENGINES = ["bdd", "sat_bmc", "fin_monitor"]
SMT_ENGINES = ["smt_bmc", "ic3", "capi", "smt_monitor"]
# On a finite model the SMT engines run under go_qrx as on any other, then
# the Boolean model is built and the IC3 commands take the AIG engine:
# "smt_ic3" is check_invar_ic3 and check_ltlspec_ic3 before it.
FINITE_SMT_ENGINES = ["smt_bmc", "smt_ic3", "capi", "smt_monitor", "+build_boolean_model", "ic3"]


def commands(case, engine, runs):
    """The script lines of one engine: (marker, property, command) per check."""
    out = []
    for pname, kind, form, _ in case.props:
        name = "%s_%s" % (pname, engine)
        if engine == "bdd":
            cmd = ("check_invar -P %s" if kind == "invar" else "check_ltlspec -P %s") % name
            out.append((name, [cmd]))
        elif engine in ("sat_bmc", "smt_bmc"):
            prefix = "" if engine == "sat_bmc" else "qrx_"
            if kind == "invar":
                cmd = "%scheck_invar_bmc -a een-sorensson -k %d -P %s" % (prefix, BMC_BOUND, name)
            else:
                cmd = "%scheck_ltlspec_bmc -k %d -P %s" % (prefix, BMC_BOUND, name)
            out.append((name, [cmd]))
        elif engine == "ic3":
            cmd = ("check_invar_ic3 -P %s" if kind == "invar" else "check_ltlspec_ic3 -P %s") % name
            out.append((name, [cmd]))
        elif engine == "smt_ic3":
            cmd = ("check_invar_ic3 -P %s" if kind == "invar" else "check_ltlspec_ic3 -P %s") % name
            out.append((name, [cmd]))
        elif engine == "capi" and kind == "invar":
            out.append((name, ["write_vmt_model -P %s -o %s.vmt" % (name, name)]))
        elif engine in ("fin_monitor", "smt_monitor") and kind != "invar":
            x = " -x" if engine == "smt_monitor" else ""
            out.append((name + " build", ["build_monitor%s -P %s" % (x, name)]))
            for r, prefix in enumerate(runs):
                beats = []
                for j, i in enumerate(prefix):
                    beats.append('heartbeat%s -P %s%s -c "%s"' %
                                 (x, name, " -R" if j == 0 else "", case.observation(i)))
                out.append(("%s run%d" % (name, r), beats))
    return out


def run_group(wardex, case, engines, setup, runs, work):
    """One process for the engines of one group: the text each marker's
    commands printed, and the standard error."""
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(case.text(engines))
    script = ["read_model -i m.smv"] + setup
    marks = []
    for e in engines:
        if e.startswith("+"):
            script.append(e[1:])
            continue
        for mark, cmds in commands(case, e, runs):
            script.append("echo @@%s %s" % (e, mark))
            script += cmds
            marks.append((e, mark))
    script += ["echo @@end", "quit"]
    proc = subprocess.run([wardex, "-int", "-quiet"], cwd=work, input="\n".join(script) + "\n",
                          capture_output=True, text=True, timeout=600)
    text = proc.stdout.replace("Wardex > ", "\n")
    parts = re.split(r"^@@(.*?) *$", text, flags=re.M)
    seen = {}
    for k in range(1, len(parts) - 1, 2):
        seen[parts[k]] = parts[k + 1]
    return seen, proc.stderr, proc.returncode


def check_verdict(text):
    m = [VERDICT.search(l) for l in text.splitlines()]
    m = [x.group(1) for x in m if x]
    if m:
        return m[-1]
    if UNDECIDED.search(text):
        return "unknown"
    return None


def beats(text):
    return [w for w in text.split() if w in ("true", "false", "unknown", "error")]


def judge(case, engine, pname, kind, fun, out, vmt_prove, work, runs, problems, notes,
          refused):
    """Compares one engine's answers with the oracle."""
    name = "%s_%s" % (pname, engine)
    right = case.verdict(kind, fun)
    where = "%s %s [%s] %s in %s, %s" % (case.name, case.fam.name, case.op[0], case.op[1],
                                         case.position, name)
    reason = known_open(case.fam.name, case.op[0], case.position, engine)
    nonlinear = (case.fam.name, case.op[0]) in NONLINEAR

    def bad(msg):
        (notes if reason else problems).append("%s: %s%s" % (where, msg,
                                                             " (known open: %s)" % reason
                                                             if reason else ""))

    if engine in ("bdd", "sat_bmc", "smt_bmc", "ic3", "smt_ic3"):
        got = check_verdict(out.get("%s %s" % (engine, name), ""))
        want = "true" if right else "false"
        if got is None:
            bad("no verdict printed")
        elif got == "unknown":
            # A bounded search may end without an answer where no
            # counterexample exists; the bound exceeds every shortest one.
            bounded = engine in ("sat_bmc", "smt_bmc")
            if (bounded and not right) or (not bounded and not nonlinear):
                bad("undecided, %s is right" % want)
        elif got != want:
            bad("%s, %s is right" % (got, want))
        return
    if engine == "capi":
        vmt = os.path.join(work, name + ".vmt")
        if not os.path.exists(vmt):
            bad("write_vmt_model wrote no file")
            return
        for mode in (0, 1):
            proc = subprocess.run([vmt_prove, vmt, str(mode)], capture_output=True, text=True,
                                  timeout=600)
            got = proc.stdout.split()
            want = "holds" if right else "violated"
            if proc.returncode != 0 or not got:
                bad("mode %d: %s" % (mode, (proc.stdout + proc.stderr).strip()))
            elif got[0] == "unknown" and got[1] == "-1" and len(got) > 2:
                # The engine refused what the mode does not take, saying why.
                refused.append((["capi mode %d" % mode], " ".join(got[2:])))
            elif got[0] != want and not (nonlinear and got[0] == "unknown"):
                bad("mode %d: %s, %s is right" % (mode, " ".join(got), want))
        return
    # Monitors.
    build = out.get("%s %s build" % (engine, name), "")
    for r, prefix in enumerate(runs):
        got = beats(out.get("%s %s run%d" % (engine, name, r), ""))
        want = [case.monitor_verdict(kind, fun, prefix[:j + 1]) for j in range(len(prefix))]
        if nonlinear and len(got) == len(want):
            got = [w if g == "unknown" else g for g, w in zip(got, want)]
        if got != want:
            obs = " ; ".join(case.observation(i) for i in prefix)
            bad("heartbeats %s, %s are right (%s)%s" % (got, want, obs,
                                                          (" build: " + build.strip())
                                                          if build.strip() else ""))


def check_case(wardex, vmt_prove, case, seed, keep):
    work = tempfile.mkdtemp(prefix="opsweep-", dir=keep)
    rng = random.Random("%d %s" % (seed, case.name))
    runs = case.prefixes(rng)
    problems, notes, refused = [], [], []
    groups = []
    if case.fam.finite:
        groups.append((FINITE_ENGINES, ["go", "build_boolean_model", "bmc_setup"]))
    groups.append((FINITE_SMT_ENGINES if case.fam.finite else SMT_ENGINES, ["go_qrx"]))
    for engines, setup in groups:
        out, err, status = run_group(wardex, case, engines, setup, runs, work)
        if status != 0 or "@@end" not in "".join("@@" + k for k in out):
            problems.append("%s: the tool ended with status %d: %s" % (case.name, status,
                                                                      err[-800:]))
            continue
        # A group refused when the model was read: no engine of it answered
        # anything, and the error stream says why.
        answered = any(check_verdict(v) or beats(v) for k, v in out.items() if k != "end")
        if not answered:
            if not err.strip():
                problems.append("%s: %s answered nothing and said nothing" % (case.name,
                                                                             engines[0]))
            else:
                refused.append((engines, err.strip().splitlines()[0]))
            continue
        for e in [e for e in engines if not e.startswith("+")]:
            if e.endswith("monitor"):
                first = case.props[1]
                build = out.get("%s %s_%s build" % (e, first[0], e), "")
                if not any(beats(out.get("%s %s_%s run0" % (e, p[0], e), ""))
                           for p in case.props if p[1] != "invar"):
                    if err.strip():
                        refused.append(([e], err.strip().splitlines()[-1]))
                        continue
            for pname, kind, form, fun in case.props:
                if e.endswith("monitor") and kind == "invar":
                    continue
                if e == "capi" and kind != "invar":
                    continue
                judge(case, e, pname, kind, fun, out, vmt_prove, work, runs, problems, notes,
                      refused)
    if not problems and keep is None:
        shutil.rmtree(work)
    return case, work, problems, notes, refused


def build_cases(seed, everything, filt):
    cases = []
    n = 0
    rotation = random.Random(seed).randrange(len(POSITIONS))
    for fname, fam in FAMILIES.items():
        ops = operators(fam)
        for k, op in enumerate(ops):
            # The probe reads the position's effect: a plain operator, so
            # that a fault it shows is the operator's under test.
            probes = [o for o in ops if o[0] in PROBES[fname]]
            probe = probes[k % len(probes)]
            if everything:
                positions = POSITIONS
            else:
                at = (k + rotation) % len(POSITIONS)
                positions = [POSITIONS[at], POSITIONS[(at + 2) % len(POSITIONS)]]
            for position in positions:
                c = Case(n, fam, op, position, probe)
                n += 1
                label = "%s %s %s %s" % (c.name, fname, op[0], position)
                if filt in label:
                    cases.append(c)
    return cases


def main():
    args = sys.argv[1:]
    opts = {"--seed": 206, "--jobs": min(4, os.cpu_count() or 1)}
    everything = os.environ.get("WARDEX_OPERATOR_SWEEP_ALL", "") not in ("", "0")
    keep = None
    positional = []
    while args:
        a = args.pop(0)
        if a in opts:
            opts[a] = int(args.pop(0))
        elif a == "--all":
            everything = True
        elif a == "--keep":
            keep = args.pop(0)
            os.makedirs(keep, exist_ok=True)
        else:
            positional.append(a)
    wardex, vmt_prove = os.path.abspath(positional[0]), os.path.abspath(positional[1])
    filt = positional[2] if len(positional) > 2 else ""
    cases = build_cases(opts["--seed"], everything, filt)
    with ThreadPoolExecutor(max_workers=max(1, opts["--jobs"])) as pool:
        results = list(pool.map(lambda c: check_case(wardex, vmt_prove, c, opts["--seed"], keep),
                                cases))
    failed = 0
    refusals = {}
    open_notes = 0
    for case, work, problems, notes, refused in results:
        for engines, why in refused:
            key = (case.fam.name, ",".join(engines))
            refusals.setdefault(key, []).append("%s %s: %s" % (case.op[0], case.position, why))
        for note in notes:
            print("KNOWN OPEN " + note)
            open_notes += 1
        if problems:
            failed += 1
            print("FAIL %s %s [%s] in %s (files in %s)" % (case.name, case.fam.name, case.op[0],
                                                           case.position, work))
            for p in problems[:12]:
                print("  " + p)
    for (fam, engines), whys in sorted(refusals.items()):
        print("refused: %s by %s in %d cases, e.g. %s" % (fam, engines, len(whys), whys[0]))
    print("%d cases (%d operators over %d families), %d disagreements of known open cases" %
          (len(results), len({(c.fam.name, c.op[0]) for c in cases}), len(FAMILIES), open_notes))
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 0 if failed == 0 and results else 1


if __name__ == "__main__":
    sys.exit(main())
