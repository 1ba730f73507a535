#!/usr/bin/env python3
"""Differential tests of models written as AIGER (write_aiger_model).

Generated models (the bounded-model-checking generator's shape: a ranged
state variable, a free Boolean, an input, INIT and TRANS; models with
words, enumerations, frozen variables, inputs, INVAR, TRANS and ASSIGN; and
models whose transitions are functional conjuncts with dependency cycles)
are written with `write_aiger_model -b -p`, with `smv2aig_new_encoding`
off and on. For every invariant, berkeley-abc `pdr` on the file must give
the verdict of `check_invar`; for every LTL property, an explicit search of
the file for a lasso meeting every justice literal must give the verdict of
`check_ltlspec`. A model read from AIGER and written back per property
(the fast path) must agree with `check_invar` as well.

    smv2aig_differential.py WARDEX [COUNT] [SEED]
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from aiger_differential import abc_verdict, initialised_binary  # noqa: E402


def parse_binary(data):
    """(inputs, latches [(lit, next, reset)], bads, justice [[lits]], ands)
    of a binary AIGER 1.9 file."""
    nl = data.index(b"\n")
    head = data[:nl].split()
    m, i, l, o, a = map(int, head[1:6])
    rest = list(map(int, head[6:])) + [0] * 4
    b, c, j, f = rest[:4]
    pos = nl + 1

    def line():
        nonlocal pos
        e = data.index(b"\n", pos)
        text = data[pos:e].decode()
        pos = e + 1
        return text

    latches = []
    for k in range(l):
        parts = list(map(int, line().split()))
        latches.append((2 * (i + k + 1), parts[0], parts[1] if len(parts) > 1 else 0))
    for _ in range(o):
        line()
    bads = [int(line()) for _ in range(b)]
    for _ in range(c):
        line()
    sizes = [int(line()) for _ in range(j)]
    justice = [[int(line()) for _ in range(s)] for s in sizes]
    for _ in range(f):
        line()

    def number():
        nonlocal pos
        x, shift = 0, 0
        while True:
            ch = data[pos]
            pos += 1
            x |= (ch & 0x7F) << shift
            if not ch & 0x80:
                return x
            shift += 7

    ands = []
    for k in range(a):
        lhs = 2 * (i + l + k + 1)
        d0 = number()
        d1 = number()
        r0 = lhs - d0
        ands.append((lhs, r0, r0 - d1))
    return i, latches, bads, justice, ands


def lasso(ni, latches, ands, lits):
    """Whether some path of the circuit from its initial states meets every
    literal of lits infinitely often. Gates are evaluated for all input
    vectors at once, as bit masks over the 2^ni input vectors."""
    width = 1 << ni
    full = (1 << width) - 1
    input_masks = []
    for k in range(ni):
        mask = 0
        for v in range(width):
            if v >> k & 1:
                mask |= 1 << v
        input_masks.append(mask)

    def evaluate(state):
        val = {0: 0}
        for k in range(ni):
            val[k + 1] = input_masks[k]
        for k, (lit, _, _) in enumerate(latches):
            val[lit // 2] = full if state >> k & 1 else 0
        for lhs, a, b in ands:
            x = val[a // 2] ^ (full if a & 1 else 0)
            y = val[b // 2] ^ (full if b & 1 else 0)
            val[lhs // 2] = x & y
        return lambda lit: val[lit // 2] ^ (full if lit & 1 else 0)

    inits = [0]
    for k, (lit, _, r) in enumerate(latches):
        if r == 1:
            inits = [s | 1 << k for s in inits]
        elif r == lit:
            inits = inits + [s | 1 << k for s in inits]
    edges = {}  # state -> {successor: mask of literals met on some edge}
    todo = list(inits)
    seen = set(inits)
    while todo:
        s = todo.pop()
        ev = evaluate(s)
        nexts = [ev(n) for _, n, _ in latches]
        met = [ev(x) for x in lits]
        succ = {}
        for v in range(width):
            t = 0
            for k, n in enumerate(nexts):
                if n >> v & 1:
                    t |= 1 << k
            m = 0
            for q, x in enumerate(met):
                if x >> v & 1:
                    m |= 1 << q
            succ[t] = succ.get(t, 0) | m
        edges[s] = succ
        for t in succ:
            if t not in seen:
                seen.add(t)
                todo.append(t)
    # Strongly connected components (iterative Tarjan); a component with an
    # inner edge for each literal gives the lasso.
    index, low, on, stack, counter = {}, {}, set(), [], [0]
    want = (1 << len(lits)) - 1
    for root in edges:
        if root in index:
            continue
        work = [(root, iter(edges[root]))]
        index[root] = low[root] = counter[0]
        counter[0] += 1
        stack.append(root)
        on.add(root)
        while work:
            n, it = work[-1]
            advanced = False
            for m in it:
                if m not in index:
                    index[m] = low[m] = counter[0]
                    counter[0] += 1
                    stack.append(m)
                    on.add(m)
                    work.append((m, iter(edges[m])))
                    advanced = True
                    break
                if m in on:
                    low[n] = min(low[n], index[m])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[n])
            if low[n] == index[n]:
                comp = set()
                while True:
                    m = stack.pop()
                    on.discard(m)
                    comp.add(m)
                    if m == n:
                        break
                got = 0
                inner = False
                for x in comp:
                    for y, mask in edges[x].items():
                        if y in comp:
                            inner = True
                            got |= mask
                if inner and got & want == want:
                    return True
    return False


# The explicit search walks up to 2^(latches + inputs) steps.
MAX_EXPLICIT_BITS = 16


# ---- model generators -------------------------------------------------------


def set_text(rng, states, with_b):
    parts = []
    for s in states:
        c = f"s = {s}"
        if with_b and rng.randrange(3) == 0:
            c += " & b" if rng.randrange(2) == 0 else " & !b"
        parts.append(f"({c})")
    return " | ".join(parts) if parts else "FALSE"


def subset(rng, n, nonempty):
    r = [s for s in range(n) if rng.randrange(2) == 0]
    if nonempty and not r:
        r = [rng.randrange(n)]
    return r


BMC_LTL = ["G p", "F q", "G F p", "F G q", "G (p -> F q)", "p U q", "X X p", "G (r -> F p)",
           "F G r", "G F (r & q)"]
BMC_INVAR = ["p", "!q", "p | q", "!(p & q)", "p -> q", "r | !q"]


def bmc_model(rng):
    with_b = rng.randrange(3) == 0
    with_input = rng.randrange(2) == 0
    n = 2 if with_b else 2 + rng.randrange(4)
    m = [f"MODULE main", f"VAR s : 0..{n - 1};"]
    if with_b:
        m.append("VAR b : boolean;")
    if with_input:
        m.append("IVAR i : boolean;")
    m.append(f"DEFINE p := {set_text(rng, subset(rng, n, False), with_b)};")
    m.append(f"DEFINE q := {set_text(rng, subset(rng, n, False), with_b)};")
    m.append(f"DEFINE r := {'i' if with_input else 'FALSE'};")
    m.append(f"INIT {set_text(rng, subset(rng, n, True), False)}")
    t = []
    for s in range(n):
        for e in range(rng.randrange(3) + 1):
            c = f"(s = {s}"
            if e > 0 and with_input:
                c += " & i" if rng.randrange(2) == 0 else " & !i"
            t.append(c + f" & next(s) = {rng.randrange(n)})")
    m.append("TRANS " + " | ".join(t))
    m.append(f"LTLSPEC {rng.choice(BMC_LTL)}")
    for f in rng.sample(BMC_INVAR, 2):
        m.append(f"INVARSPEC {f}")
    return "\n".join(m) + "\n"


def mixed_model(rng):
    """Words, an enumeration, a frozen variable, an input, ASSIGN with and
    without init(), an INVAR and a TRANS constraint."""
    m = ["MODULE main", "IVAR i : boolean;", "VAR w : unsigned word[2]; c : {red, green, blue};",
         "  x : boolean; y : boolean;", "FROZENVAR k : boolean;", "ASSIGN"]
    if rng.randrange(2):
        m.append("  init(w) := 0ud2_0;")
    m.append(rng.choice(["  next(w) := i ? w + 0ud2_1 : w;",
                         "  next(w) := (x & k) ? 0ud2_0 : w + 0ud2_1;",
                         "  next(w) := w + 0ud2_1;"]))
    if rng.randrange(2):
        m.append("  init(c) := red;")
    m.append(rng.choice([
        "  next(c) := case c = red : green; c = green : {blue, red}; TRUE : red; esac;",
        "  next(c) := case i : c; TRUE : blue; esac;"]))
    for v in ("x", "y"):
        r = rng.random()
        if r < 0.7:
            m.append(f"  init({v}) := {rng.choice(['TRUE', 'FALSE'])};")
        m.append(rng.choice([f"  next({v}) := !{v};", f"  next({v}) := {v} xor i;",
                             f"  next({v}) := x & y | k;", f"  next({v}) := c = blue;",
                             f"  next({v}) := next(w) = 0ud2_2;" if v == "y" else
                             f"  next({v}) := {v} | i;"]))
    if rng.randrange(3) == 0:
        m.append("INVAR " + rng.choice(["w != 0ud2_3", "!(x & y)", "c != blue | k"]))
    if rng.randrange(3) == 0:
        m.append("TRANS " + rng.choice(["next(k) = k", "x -> next(w) != 0ud2_0",
                                        "next(c) != c | i"]))
    invars = ["w != 0ud2_2", "!(x & y)", "c != blue", "x | y | k", "w = 0ud2_3 -> c = red",
              "k -> !x", "i -> x"]
    ltls = ["G F x", "F G (w = 0ud2_0)", "G (x -> F y)", "F c = blue", "G (k -> X !x)",
            "G F i -> G F y"]
    for f in rng.sample(invars, 2):
        m.append(f"INVARSPEC {f}")
    m.append(f"LTLSPEC {rng.choice(ltls)}")
    return "\n".join(m) + "\n"


def functional_model(rng):
    """Transitions given as conjuncts next(v) = e in the shapes the
    functional-assignment encoding recognises (e may read the next values
    of the other variables, so dependency cycles arise), constant or no
    initial values."""
    names = ["x", "y", "z"]
    m = ["MODULE main", "IVAR i : boolean;", "VAR x : boolean; y : boolean; z : boolean;"]
    init = [f"{'' if rng.randrange(2) else '!'}{v}" for v in names if rng.randrange(4)]
    if init:
        m.append("INIT " + " & ".join(init))
    for v in names:
        others = [w for w in names if w != v]
        leaves = names + ["i"] + [f"next({w})" for w in others]
        a, b = rng.choice(leaves), rng.choice(leaves)
        e = rng.choice([a, f"!{a}", f"({a} & {b})", f"({a} | {b})", f"({a} xor {b})"])
        n = f"next({v})"
        m.append("TRANS " + rng.choice([
            f"{n} <-> {e}", f"{e} <-> {n}", f"{n} xor {e}", f"({n} & {e}) | (!{n} & !{e})",
            f"({n} | {e}) & (!{n} | !{e})", f"!(({n} | {e}) & !({n} & {e}))", n, f"!{n}"]))
    for f in rng.sample(["!(x & y)", "x | y | z", "!z", "x -> y", "!(x & !y & z)"], 2):
        m.append(f"INVARSPEC {f}")
    m.append(f"LTLSPEC {rng.choice(['G F x', 'F G !y', 'G (x -> F z)', 'F y'])}")
    return "\n".join(m) + "\n"


# ---- running ---------------------------------------------------------------

PROP = re.compile(r"^(\d+) :.*\n\s*\[(\w+)\s+(True|False|Unchecked)", re.M)


def run(wardex, work, script):
    p = subprocess.run([wardex, "-int", "-quiet"], input="\n".join(script + ["quit"]) + "\n",
                       cwd=work, capture_output=True, text=True, timeout=900)
    return p


def model_differential(wardex, abc, work, rng, count):
    names = []
    for k in range(count):
        text = (bmc_model, mixed_model, functional_model)[k % 3](rng)
        with open(os.path.join(work, f"m{k}.smv"), "w") as f:
            f.write(text)
        names.append(f"m{k}")
    failures = checked = skipped = 0
    for encoding in (0, 1):
        script = []
        for name in names:
            script += [f"read_model -i {name}.smv", "go", "build_boolean_model",
                       f"set smv2aig_new_encoding {encoding}",
                       f"write_aiger_model -b -p {name}_{encoding}", "check_invar",
                       "check_ltlspec", "echo ==props", "show_property", "echo ==end", "reset"]
        p = run(wardex, work, script)
        blocks = [b.split("==end")[0] for b in p.stdout.split("==props")[1:]]
        if len(blocks) != count:
            print(f"wardex gave {len(blocks)} blocks for {count} models (encoding {encoding})")
            print(p.stderr[-3000:])
            return 1
        for name, block in zip(names, blocks):
            props = [(int(i), t, s == "True") for i, t, s in PROP.findall(block)]
            invars = [v for _, t, v in props if t == "Invar"]
            ltls = [v for _, t, v in props if t == "LTL"]
            for c, want in enumerate(invars + ltls):
                kind = "invar" if c < len(invars) else "ltl"
                path = os.path.join(work, f"{name}_{encoding}_{kind}_{c}.aig")
                if not os.path.exists(path):
                    failures += 1
                    print(f"{path}: not written")
                    continue
                with open(path, "rb") as f:
                    ni, latches, bads, justice, ands = parse_binary(f.read())
                if kind == "invar":
                    if len(bads) != 1 or justice:
                        failures += 1
                        print(f"{path}: {len(bads)} bad states, {len(justice)} justice")
                        continue
                    binary = initialised_binary(ni, latches, [bads[0]], ands)
                    abc_path = path + ".abc.aig"
                    with open(abc_path, "wb") as f:
                        f.write(binary)
                    got = abc_verdict(abc, abc_path)
                else:
                    if bads or len(justice) != 1 or justice[0][0] != 1:
                        failures += 1
                        print(f"{path}: {len(bads)} bad states, justice {justice}")
                        continue
                    if len(latches) + ni > MAX_EXPLICIT_BITS:
                        skipped += 1
                        continue
                    got = not lasso(ni, latches, ands, justice[0])
                checked += 1
                if got != want:
                    failures += 1
                    if failures <= 5:
                        print(f"{path}: wardex {want}, file {got}")
                        with open(os.path.join(work, name + ".smv")) as f:
                            print(f.read())
    print(f"write_aiger_model: {count} models, both encodings, {checked} files checked "
          f"({skipped} LTL files too large for the explicit search), {failures} disagreements")
    return failures


def fast_path_differential(wardex, abc, work, rng, count):
    """Models read from AIGER files and written back per bad state."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from aiger_differential import Circuit
    failures = checked = 0
    script, circuits = [], []
    for k in range(count):
        c = Circuit(rng, k)
        while not c.bad or c.constraints or c.justice or c.fair:
            c = Circuit(rng, k)
        with open(os.path.join(work, f"a{k}.aag"), "w") as f:
            f.write(c.text())
        circuits.append(c)
        script += [f"read_aiger_model -i a{k}.aag", "go", "build_boolean_model",
                   "set verbose_level 1", f"write_aiger_model -b -i -p a{k}",
                   "set verbose_level 0", "reset"]
    p = run(wardex, work, script)
    fast = p.stderr.count("smv2aig: using fast conversion from the input aiger")
    for k, c in enumerate(circuits):
        want = c.expected()
        for i in range(len(c.bad)):
            path = os.path.join(work, f"a{k}_invar_{i}.aig")
            if not os.path.exists(path):
                failures += 1
                print(f"{path}: not written")
                continue
            with open(path, "rb") as f:
                ni, latches, bads, justice, ands = parse_binary(f.read())
            with open(path + ".abc.aig", "wb") as f:
                f.write(initialised_binary(ni, latches, [bads[0]], ands))
            got = abc_verdict(abc, path + ".abc.aig")
            checked += 1
            name = f"AIGER_ALWAYS_{len(c.bad) - 1 - i}"
            if got != want[name]:
                failures += 1
                print(f"{path} {name}: berkeley-abc {got}, explicit {want[name]}")
                print(c.text())
    if fast != checked:
        failures += 1
        print(f"fast path taken {fast} times for {checked} files")
    print(f"fast path: {count} files, {checked} bad states, {failures} disagreements")
    return failures


def main():
    wardex = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261228
    rng = random.Random(seed)
    abc = shutil.which("berkeley-abc")
    if abc is None:
        print("berkeley-abc not found")
        return 1
    work = tempfile.mkdtemp(prefix="smv2aig_")
    failures = model_differential(wardex, abc, work, rng, count)
    failures += fast_path_differential(wardex, abc, work, rng, max(50, count // 6))
    shutil.rmtree(work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
