#!/usr/bin/env python3
"""Differential tests of the AIGER conversions, both ways.

From AIGER, read_aiger_model: random AIGER files (latches with
reset 0, 1 and uninitialised, invariant constraints, bad states, justice,
fairness, outputs, symbols) are read with and without -r and checked with
`go`, `check_invar` and `check_ltlspec`. Each property's verdict must equal
an explicit search over the circuit done here: reachability of a bad state,
and a lasso meeting every justice literal (and every fairness literal)
infinitely often. As the framework reads inputs, a step's inputs label its
transition: constraints over latches hold in every state, constraints over
inputs on every transition, and a bad state over inputs counts on a
transition. For files with
bad states and no constraint, justice or fairness section, berkeley-abc `pdr` on each bad state must agree too.

To AIGER, fsmv2aig: random functional models (inputs, DEFINEs, next()
assignments, init() values TRUE, FALSE or none, two INVARSPECs) are
written with `fsmv2aig`; berkeley-abc `pdr` on the file must give the
verdict of `check_invar` on the first INVARSPEC.

    aiger_differential.py WARDEX [COUNT] [SEED]
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile


def binary(maxvar, ni, latches, outputs, ands):
    """The binary AIGER form of a circuit numbered as it wants: inputs, then
    latches (next, reset), then AND gates in increasing order."""
    out = [f"aig {maxvar} {ni} {len(latches)} {len(outputs)} {len(ands)}\n"]
    out += [f"{n} {r}\n" if r != 0 else f"{n}\n" for n, r in latches]
    out += [f"{o}\n" for o in outputs]
    data = bytearray("".join(out).encode())

    def number(x):
        while x >= 0x80:
            data.append(x & 0x7F | 0x80)
            x >>= 7
        data.append(x)

    for lhs, a, b in ands:
        a, b = max(a, b), min(a, b)
        number(lhs - a)
        number(a - b)
    return bytes(data)


def initialised_binary(ni, latches, outputs, ands):
    """The binary form for berkeley-abc, which starts uninitialised latches
    at 0: each such latch l reads, wherever it is used, first ? i : l, with a
    fresh input i and a latch first that is 1 only in the initial state.
    latches: (literal, next, reset); ands numbered after them."""
    uninit = [l for l, _, r in latches if r not in (0, 1)]
    if not uninit:
        return binary(1 + ni + len(latches) + len(ands) - 1, ni,
                      [(n, r) for _, n, r in latches], outputs, ands)
    lit_of = {0: 0}
    nxt = [2]

    def fresh():
        nxt[0] += 2
        return nxt[0] - 2

    for v in range(1, ni + 1):
        lit_of[v] = fresh()
    extra_inputs = {l: fresh() for l in uninit}
    for l, _, _ in latches:
        lit_of[l // 2] = fresh()
    first = fresh()
    new_ands = []
    use = {}
    for l in uninit:  # c = !(first & i) & !(!first & l), so !c = first ? i : l
        a = fresh(); new_ands.append((a, first, extra_inputs[l]))
        b = fresh(); new_ands.append((b, first ^ 1, lit_of[l // 2]))
        c = fresh(); new_ands.append((c, a ^ 1, b ^ 1))
        use[l // 2] = c ^ 1
    m = lambda x: (use.get(x // 2, lit_of.get(x // 2)) ^ (x & 1)) if x > 1 else x
    for lhs, a, b in ands:
        lit_of[lhs // 2] = fresh()
        new_ands.append((lit_of[lhs // 2], m(a), m(b)))
    new_latches = [(m(n), 0 if r not in (0, 1) else r) for _, n, r in latches] + [(0, 1)]
    return binary(nxt[0] // 2 - 1, ni + len(uninit), new_latches, [m(o) for o in outputs],
                  new_ands)


def ascii_to_binary(text):
    """The circuit of an "aag" file whose literals are numbered as the
    binary form wants (inputs, latches, then gates), for berkeley-abc."""
    lines = text.split("\n")
    m, i, l, o, a = map(int, lines[0].split()[1:6])
    latches = []
    for k in range(l):
        f = list(map(int, lines[1 + i + k].split()))
        latches.append((f[0], f[1], f[2] if len(f) > 2 else 0))
    outputs = [int(x) for x in lines[1 + i + l:1 + i + l + o]]
    ands = [tuple(map(int, x.split())) for x in lines[1 + i + l + o:1 + i + l + o + a]]
    return initialised_binary(i, latches, outputs, ands)


class Circuit:
    def __init__(self, rng, index):
        self.ni = rng.randint(0, 3)
        self.nl = rng.randint(1, 4)
        self.inputs = [2 * (1 + k) for k in range(self.ni)]
        self.latches = [2 * (1 + self.ni + k) for k in range(self.nl)]
        defined = [0, 1] + self.inputs + self.latches
        nand = rng.randint(0, 8)
        self.ands = []
        nxt = 2 * (1 + self.ni + self.nl)
        for _ in range(nand):
            a = rng.choice(defined) ^ rng.randint(0, 1)
            b = rng.choice(defined) ^ rng.randint(0, 1)
            self.ands.append((nxt, a, b))
            defined.append(nxt)
            nxt += 2
        self.maxvar = nxt // 2 - 1
        lit = lambda: rng.choice(defined) ^ rng.randint(0, 1)
        self.next = [lit() for _ in self.latches]
        self.reset = [rng.choice([0, 1, l]) for l in self.latches]
        kind = rng.random()
        self.outputs = [lit() for _ in range(rng.randint(0, 2))]
        if kind < 0.3:  # outputs only
            self.bad, self.justice, self.fair = [], [], []
            if not self.outputs:
                self.outputs = [lit()]
        else:
            self.bad = [lit() for _ in range(rng.randint(0, 2))]
            self.justice = [[lit() for _ in range(rng.randint(1, 2))]
                            for _ in range(rng.randint(0, 1))]
            self.fair = [lit() for _ in range(rng.randint(0, 1))]
            if not (self.bad or self.justice or self.fair):
                self.bad = [lit()]
        self.constraints = [lit() for _ in range(1 if rng.random() < 0.3 else 0)]
        # Symbols for some items, each name used once.
        self.symbols = []
        for kind, items in (("i", self.inputs), ("l", self.latches), ("b", self.bad),
                            ("j", self.justice), ("f", self.fair)):
            for k in range(len(items)):
                if rng.random() < 0.4:
                    self.symbols.append((kind, k, f"{kind}name{index}_{k}"))

    def text(self):
        out = [f"aag {self.maxvar} {self.ni} {self.nl} {len(self.outputs)} {len(self.ands)} "
               f"{len(self.bad)} {len(self.constraints)} {len(self.justice)} {len(self.fair)}"]
        out += [str(i) for i in self.inputs]
        out += [f"{l} {n} {r}" for l, n, r in zip(self.latches, self.next, self.reset)]
        out += [str(o) for o in self.outputs]
        out += [str(b) for b in self.bad]
        out += [str(c) for c in self.constraints]
        out += [str(len(j)) for j in self.justice]
        out += [str(x) for j in self.justice for x in j]
        out += [str(f) for f in self.fair]
        out += [f"{a} {b} {c}" for a, b, c in self.ands]
        out += [f"{k}{n} {s}" for k, n, s in self.symbols]
        return "\n".join(out) + "\n"

    def binary_with_bad_as_output(self, which):
        """The binary form, the bad state as the only output (berkeley-abc's
        reading of a single safety property)."""
        return initialised_binary(self.ni, list(zip(self.latches, self.next, self.reset)),
                                  [self.bad[which]], self.ands)

    # ---- explicit semantics ------------------------------------------------
    def values(self, state, inp):
        v = {0: False}
        for lit, val in zip(self.inputs, inp):
            v[lit // 2] = val
        for lit, val in zip(self.latches, state):
            v[lit // 2] = val
        for lhs, a, b in self.ands:
            v[lhs // 2] = self.ev(v, a) and self.ev(v, b)
        return v

    @staticmethod
    def ev(v, lit):
        return v[lit // 2] != bool(lit & 1)

    def depends_on_inputs(self, lit):
        ands = {lhs // 2: (a, b) for lhs, a, b in self.ands}
        inputs = {i // 2 for i in self.inputs}
        todo, seen = [lit // 2], set()
        while todo:
            v = todo.pop()
            if v in inputs:
                return True
            if v in ands and v not in seen:
                seen.add(v)
                todo += [ands[v][0] // 2, ands[v][1] // 2]
        return False

    def nodes(self):
        """The framework's reading of the circuit: states meeting the
        constraints over latches, and transitions (state, input) -> state'
        whose inputs meet the constraints over inputs. Returns the values of
        every reachable (state, input) pair, the pairs that are transitions
        with their successor pairs, and the reachable states."""
        inputs = [tuple(bool(m >> k & 1) for k in range(self.ni)) for m in range(1 << self.ni)]
        inits = [()]
        for l, r in zip(self.latches, self.reset):
            inits = [s + (b,) for s in inits for b in ((False,) if r == 0 else (True,)
                                                       if r == 1 else (False, True))]
        on_state = [c for c in self.constraints if not self.depends_on_inputs(c)]
        on_input = [c for c in self.constraints if self.depends_on_inputs(c)]
        state_ok = lambda s: all(self.ev(self.values(s, inputs[0]), c) for c in on_state)
        vals, edges, states = {}, {}, set()
        todo = [s for s in inits if state_ok(s)]
        states.update(todo)
        while todo:
            s = todo.pop()
            for i in inputs:
                v = self.values(s, i)
                vals[(s, i)] = v
                s2 = tuple(self.ev(v, x) for x in self.next)
                if not all(self.ev(v, c) for c in on_input) or not state_ok(s2):
                    edges[(s, i)] = []
                    continue
                edges[(s, i)] = [(s2, j) for j in inputs]
                if s2 not in states:
                    states.add(s2)
                    todo.append(s2)
        return vals, edges, states

    def lasso(self, vals, edges, lits):
        """A reachable cycle meeting every literal: some strongly connected
        component with an edge holds a node for each literal."""
        index, low, stack, on, comps, counter = {}, {}, [], set(), [], [0]
        for root in vals:
            if root in index:
                continue
            work = [(root, 0)]
            while work:
                n, k = work.pop()
                if k == 0:
                    index[n] = low[n] = counter[0]; counter[0] += 1
                    stack.append(n); on.add(n)
                if k < len(edges[n]):
                    work.append((n, k + 1))
                    m = edges[n][k]
                    if m not in index:
                        work.append((m, 0))
                    elif m in on:
                        low[n] = min(low[n], index[m])
                    continue
                for m in edges[n]:
                    if m in on:
                        low[n] = min(low[n], low[m])
                if low[n] == index[n]:
                    comp = []
                    while True:
                        m = stack.pop(); on.discard(m); comp.append(m)
                        if m == n:
                            break
                    comps.append(comp)
        for comp in comps:
            cs = set(comp)
            comp = [n for n in comp if edges[n]]
            if not any(m in cs for n in comp for m in edges[n]):
                continue
            if all(any(self.ev(vals[n], l) for n in comp) for l in lits):
                return True
        return False

    def expected(self):
        """Verdicts by property name."""
        vals, edges, states = self.nodes()
        res = {}
        # A bad state over inputs counts on a transition, one over latches
        # alone in any reachable state.
        def reach_bad(b):
            on_inputs = self.depends_on_inputs(b)
            return any(self.ev(vals[n], b) for n in vals if edges[n] or not on_inputs)
        if not (self.bad or self.justice or self.fair):
            if len(self.outputs) == 1:
                res["AIGER_ALWAYS"] = not reach_bad(self.outputs[0])
            else:
                res["AIGER_LTL_SPEC"] = not self.lasso(vals, edges, self.outputs)
            return res
        nb = len(self.bad)
        for i, b in enumerate(self.bad):
            res[f"AIGER_ALWAYS_{nb - 1 - i}"] = not reach_bad(b)
        nj = len(self.justice)
        for j, lits in enumerate(self.justice):
            res[f"AIGER_JUSTICE_{nj - 1 - j}"] = not self.lasso(vals, edges, lits + self.fair)
        return res


def run_wardex(wardex, work, files, relational):
    script = []
    for f in files:
        script += [f"read_aiger_model {'-r ' if relational else ''}-i {f}", "go",
                   "echo ==props", "check_invar", "check_ltlspec", "show_property",
                   "echo ==end", "reset"]
    script.append("quit")
    p = subprocess.run([wardex, "-int", "-quiet"], input="\n".join(script) + "\n", cwd=work,
                       capture_output=True, text=True, timeout=600)
    # Each block: the property list's lines "[Type Status N Name]".
    blocks = p.stdout.split("==props")[1:]
    got = []
    for b in blocks:
        b = b.split("==end")[0]
        got.append({m.group(2): m.group(1) == "True"
                    for m in re.finditer(r"\[\w+\s+(True|False|Unchecked)\s+\S+\s+(\S+)\]", b)})
    return got, p


def abc_verdict(abc, path):
    p = subprocess.run([abc, "-c", f"read {path}; pdr"], capture_output=True, text=True,
                       timeout=120)
    if "Property proved" in p.stdout:
        return True
    if "was asserted in frame" in p.stdout:
        return False
    return None


class FunctionalModel:
    OPS = ["&", "|", "->", "<->", "xor", "xnor"]

    def __init__(self, rng):
        self.rng = rng
        self.inputs = [f"a{k}" for k in range(rng.randint(0, 3))]
        self.states = [f"x{k}" for k in range(rng.randint(1, 4))]
        self.defines = []
        for k in range(rng.randint(0, 3)):
            self.defines.append((f"d{k}", self.expr(self.inputs + self.states +
                                                    [d for d, _ in self.defines], 2)))
        leaves = self.inputs + self.states + [d for d, _ in self.defines]
        self.next = [self.expr(leaves, 3) for _ in self.states]
        self.init = [rng.choice(["TRUE", "FALSE", None]) for _ in self.states]
        self.specs = [self.expr(leaves, 3) for _ in range(2)]

    def expr(self, leaves, depth):
        rng = self.rng
        r = rng.random()
        if depth == 0 or r < 0.25:
            return rng.choice(leaves + ["TRUE", "FALSE"]) if r > 0.05 else rng.choice(leaves)
        if r < 0.35:
            return f"!{self.expr(leaves, depth - 1)}"
        if r < 0.45:
            c, t, e = (self.expr(leaves, depth - 1) for _ in range(3))
            return f"({c} ? {t} : {e})"
        if r < 0.5:
            c, t, e = (self.expr(leaves, depth - 1) for _ in range(3))
            return f"case {c} : {t}; TRUE : {e}; esac"
        op = rng.choice(self.OPS)
        return f"({self.expr(leaves, depth - 1)} {op} {self.expr(leaves, depth - 1)})"

    def text(self):
        out = ["MODULE main"]
        if self.inputs:
            out.append("IVAR " + " ".join(f"{i} : boolean;" for i in self.inputs))
        out.append("VAR " + " ".join(f"{x} : boolean;" for x in self.states))
        if self.defines:
            out.append("DEFINE " + " ".join(f"{d} := {e};" for d, e in self.defines))
        out.append("ASSIGN")
        for x, n, i in zip(self.states, self.next, self.init):
            if i is not None:
                out.append(f"  init({x}) := {i};")
            out.append(f"  next({x}) := {n};")
        out += [f"INVARSPEC {p};" for p in self.specs]
        return "\n".join(out) + "\n"


def fsmv2aig_differential(wardex, abc, work, rng, count):
    script, names = [], []
    for k in range(count):
        name = f"m{k}"
        with open(os.path.join(work, name + ".smv"), "w") as f:
            f.write(FunctionalModel(rng).text())
        names.append(name)
        script += [f"read_model -i {name}.smv", "go", "build_boolean_model",
                   "echo ==verdict", "check_invar -n 0", f"fsmv2aig -f {name}.aag", "echo ==end",
                   "reset"]
    script.append("quit")
    p = subprocess.run([wardex, "-int", "-quiet"], input="\n".join(script) + "\n", cwd=work,
                       capture_output=True, text=True, timeout=600)
    verdicts = [("is true" in b.split("==end")[0]) if "is " in b.split("==end")[0] else None
                for b in p.stdout.split("==verdict")[1:]]
    failures = 0
    if len(verdicts) != count:
        print(f"fsmv2aig: {len(verdicts)} verdicts for {count} models")
        print(p.stderr[-3000:])
        return 1
    for name, want in zip(names, verdicts):
        path = os.path.join(work, name + ".aag")
        if not os.path.exists(path):
            failures += 1
            print(f"{name}: no file written")
            continue
        with open(path) as f:
            text = f.read()
        with open(os.path.join(work, name + ".aig"), "wb") as f:
            f.write(ascii_to_binary(text))
        got = abc_verdict(abc, os.path.join(work, name + ".aig"))
        if got != want or want is None:
            failures += 1
            if failures <= 5:
                print(f"{name}: check_invar {want}, berkeley-abc pdr {got}")
                with open(os.path.join(work, name + ".smv")) as f:
                    print(f.read())
                print(text)
    print(f"fsmv2aig: {count} models, {failures} disagreements")
    return failures


def main():
    wardex = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261228
    rng = random.Random(seed)
    abc = shutil.which("berkeley-abc")
    work = tempfile.mkdtemp(prefix="aig2smv_")
    circuits, files = [], []
    for k in range(count):
        c = Circuit(rng, k)
        name = f"c{k}.aag"
        with open(os.path.join(work, name), "w") as f:
            f.write(c.text())
        circuits.append(c)
        files.append(name)
    failures = 0
    abc_checked = 0
    for relational in (False, True):
        got, p = run_wardex(wardex, work, files, relational)
        if len(got) != count:
            print(f"wardex gave {len(got)} blocks for {count} files (-r: {relational})")
            print(p.stderr[-3000:])
            return 1
        for k, (c, g) in enumerate(zip(circuits, got)):
            want = c.expected()
            if g != want:
                failures += 1
                if failures <= 5:
                    print(f"{files[k]} (-r: {relational}): wardex {g}, explicit {want}")
                    print(c.text())
    if abc:
        for k, c in enumerate(circuits):
            if not c.bad or c.constraints or c.justice or c.fair:
                continue
            want = c.expected()
            for i in range(len(c.bad)):
                path = os.path.join(work, f"c{k}_{i}.aig")
                with open(path, "wb") as f:
                    f.write(c.binary_with_bad_as_output(i))
                v = abc_verdict(abc, path)
                abc_checked += 1
                name = f"AIGER_ALWAYS_{len(c.bad) - 1 - i}"
                if v != want[name]:
                    failures += 1
                    print(f"{files[k]} {name}: berkeley-abc pdr {v}, explicit {want[name]}")
    if abc:
        failures += fsmv2aig_differential(wardex, abc, work, rng, max(100, count // 3))
    shutil.rmtree(work)
    print(f"{count} files, {failures} disagreements, {abc_checked} bad states also by "
          "berkeley-abc")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
