#!/usr/bin/env python3
"""write_xmi_model documents against xmllint and an explicit enumeration.

Random Boolean models (state and frozen variables, inputs, INIT, INVAR,
TRANS) are written as XMI by every method. Each document must be well
formed (xmllint --noout); its counts of subvertex and transition elements
(xmllint --xpath) must equal the locations (the states meeting INVAR, plus
"Initial") and the transitions (one from "Initial" per initial state, one
per pair of states some input joins) of an explicit enumeration done here;
every outgoing, incoming, source and target id must name an element of the
document.

    xmi_differential.py WARDEX [COUNT] [SEED]
"""
import itertools
import os
import random
import re
import subprocess
import sys
import tempfile

METHODS = ["bdd", "be", "sexp", "sexp_allsat"]


class Gen:
    def __init__(self, rng):
        self.rng = rng

    def expr(self, names, depth):
        """A Boolean expression as (model text, Python text)."""
        r = self.rng
        if depth == 0 or r.random() < 0.3:
            n = r.choice(names)
            return n, f"v[{n!r}]"
        op = r.randrange(3)
        a = self.expr(names, depth - 1)
        if op == 0:
            return f"!({a[0]})", f"(not {a[1]})"
        b = self.expr(names, depth - 1)
        sym, py = ("&", "and") if op == 1 else ("|", "or")
        return f"({a[0]}) {sym} ({b[0]})", f"({a[1]} {py} {b[1]})"


def model(rng):
    g = Gen(rng)
    state = [f"s{k}" for k in range(rng.randint(1, 4))]
    frozen = ["f"] if rng.random() < 0.3 else []
    inputs = [f"i{k}" for k in range(rng.randint(0, 2))]
    init = g.expr(state + frozen, 2)
    invar = g.expr(state + frozen, 1) if rng.random() < 0.4 else ("TRUE", "True")
    nexts = {}
    for s in state:
        if rng.random() < 0.8:
            nexts[s] = g.expr(state + frozen + inputs, 2)
    text = "MODULE main\n"
    text += "".join(f"VAR {s} : boolean;\n" for s in state)
    text += "".join(f"FROZENVAR {s} : boolean;\n" for s in frozen)
    text += "".join(f"IVAR {s} : boolean;\n" for s in inputs)
    text += f"INIT {init[0]};\n"
    if invar[0] != "TRUE":
        text += f"INVAR {invar[0]};\n"
    if nexts:
        text += "TRANS " + " & ".join(f"next({s}) = ({e[0]})" for s, e in nexts.items()) + ";\n"
    return text, state + frozen, frozen, inputs, init[1], invar[1], nexts


def expected(state_vars, frozen, inputs, init, invar, nexts):
    """(locations, transitions) of the explicit machine."""
    def ev(py, v):
        return eval(py, {}, {"v": v})

    states = []
    for values in itertools.product([False, True], repeat=len(state_vars)):
        v = dict(zip(state_vars, values))
        if ev(invar, v):
            states.append(v)
    initial = sum(1 for v in states if ev(init, v))
    pairs = 0
    for s in states:
        for t in states:
            if any(s[f] != t[f] for f in frozen):
                continue
            for ins in itertools.product([False, True], repeat=len(inputs)):
                cur = dict(s, **dict(zip(inputs, ins)))
                if all(t[x] == ev(e[1], cur) for x, e in nexts.items()):
                    pairs += 1
                    break
    return len(states) + 1, initial + pairs


def xpath_count(path, what):
    out = subprocess.run(["xmllint", "--xpath", f"count(//{what})", path],
                         capture_output=True, text=True, check=True).stdout
    return int(float(out.strip()))


def check_ids(text):
    ids = set(re.findall(r'xmi:id="([^"]*)"', text))
    refs = []
    for attr in ("outgoing", "incoming", "source", "target"):
        for value in re.findall(fr' {attr}="([^"]*)"', text):
            refs += value.replace("&#032;", " ").split()
    return [r for r in refs if r not in ids]


def main():
    wardex = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 11)
    failures = 0
    with tempfile.TemporaryDirectory() as d:
        for n in range(count):
            text, state_vars, frozen, inputs, init, invar, nexts = model(rng)
            with open(os.path.join(d, "m.smv"), "w") as f:
                f.write(text)
            cmds = "set input_file m.smv\ngo\ngo_qrx\nbuild_boolean_model\nbmc_setup\n"
            cmds += "".join(f"write_xmi_model -F {m} -o {m}.xmi\n" for m in METHODS)
            cmds += "quit\n"
            r = subprocess.run([wardex, "-int", "-quiet"], input=cmds, cwd=d,
                               capture_output=True, text=True, timeout=120)
            want = expected(state_vars, frozen, inputs, init, invar, nexts)
            for m in METHODS:
                path = os.path.join(d, f"{m}.xmi")
                problems = []
                lint = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
                if lint.returncode != 0:
                    problems.append("not well formed: " + lint.stderr)
                else:
                    got = (xpath_count(path, "subvertex"), xpath_count(path, "transition"))
                    if got != want:
                        problems.append(f"locations, transitions {got}, expected {want}")
                    with open(path) as f:
                        dangling = check_ids(f.read())
                    if dangling:
                        problems.append(f"ids naming nothing: {dangling}")
                if problems:
                    failures += 1
                    print(f"FAIL model {n} method {m}: {problems}\n{text}{r.stderr}")
    print(f"xmi_differential: {count * len(METHODS) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
