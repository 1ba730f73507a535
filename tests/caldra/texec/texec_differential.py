#!/usr/bin/env python3
"""Generated C trace executors against the BDD trace executor and an
evaluation of the model done here.

Random models (Booleans, ranges, integer, symbolic and mixed enumerations,
signed and unsigned words, inputs, defines with and without next, INIT,
INVAR, TRANS) are written with write_trace_exec_c_model; every file is
compiled with gcc -std=c11 -Wall -Werror against libwardex and expat. The
model's simulated traces and an invariant counterexample, written by the
XML dumper, must pass. Each trace with one value of a variable changed must
fail at the state and with the cause that the evaluation here computes
(with -d, as computed without the defines) and fail exactly when
execute_traces refuses it.

    texec_differential.py WARDEX LIBDIR [COUNT] [SEED]
"""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SYMS = ["red", "green", "blue", "on", "off"]
CHECKED = []  # one entry per trace and per changed trace checked


class Var:
    def __init__(self, name, kind, dom, smv, width=0):
        self.name, self.kind, self.dom, self.smv, self.width = name, kind, dom, smv, width

    def text(self, v):
        """The value as the trace writes it."""
        if self.kind == "bool":
            return "TRUE" if v else "FALSE"
        if self.kind == "uw":
            return f"0ud{self.width}_{v}"
        if self.kind == "sw":
            return f"0sd{self.width}_{v}" if v >= 0 else f"-0sd{self.width}_{-v}"
        return str(v)

    def parse(self, t):
        if self.kind == "bool":
            return t == "TRUE"
        if self.kind in ("uw", "sw"):
            neg = t.startswith("-")
            v = int(t.lstrip("-").split("_", 1)[1])
            return -v if neg else v
        if self.kind in ("range", "ienum"):
            return int(t)
        try:
            return int(t)
        except ValueError:
            return t

    def const(self, v):
        if self.kind in ("uw", "sw"):
            return self.text(v) if v >= 0 else f"-0sd{self.width}_{-v}"
        return self.text(v)


def wrap(var, v):
    if var.kind == "uw":
        return v % (1 << var.width)
    half = 1 << (var.width - 1)
    return (v + half) % (1 << var.width) - half


class Model:
    def __init__(self, rng):
        self.rng = rng
        r = rng
        self.vars = []
        for k in range(r.randint(2, 5)):
            kind = r.choice(["bool", "range", "ienum", "senum", "menum", "uw", "sw"])
            n = f"v{k}"
            if kind == "bool":
                self.vars.append(Var(n, kind, [False, True], "boolean"))
            elif kind == "range":
                lo = r.randint(-3, 2)
                hi = lo + r.randint(1, 4)
                self.vars.append(Var(n, kind, list(range(lo, hi + 1)), f"{lo}..{hi}"))
            elif kind == "ienum":
                dom = sorted(r.sample(range(-2, 8), 3))
                self.vars.append(Var(n, kind, dom, "{" + ", ".join(map(str, dom)) + "}"))
            elif kind == "senum":
                dom = r.sample(SYMS, 3)
                self.vars.append(Var(n, kind, dom, "{" + ", ".join(dom) + "}"))
            elif kind == "menum":
                dom = [r.choice(SYMS), r.randint(1, 9), r.choice(SYMS)]
                dom = list(dict.fromkeys(dom))
                self.vars.append(Var(n, kind, dom, "{" + ", ".join(map(str, dom)) + "}"))
            else:
                w = r.randint(2, 4)
                dom = list(range(1 << w)) if kind == "uw" else list(
                    range(-(1 << (w - 1)), 1 << (w - 1)))
                sign = "unsigned" if kind == "uw" else "signed"
                self.vars.append(Var(n, kind, dom, f"{sign} word[{w}]", w))
        self.inp = Var("i", "bool", [False, True], "boolean")
        self.byname = {v.name: v for v in self.vars + [self.inp]}
        self.init = {}
        self.next = {}
        for v in self.vars:
            if r.random() < 0.7:
                self.init[v.name] = self.assignment(v, False)
            if r.random() < 0.8:
                self.next[v.name] = self.assignment(v, True)
        self.defines = []
        cur = [v for v in self.vars]
        self.defines.append(("d0", self.cond(cur, False)))
        self.defines.append(("d1", ("and", ("def", "d0"), self.cond(cur, False))))
        self.defines.append(("dn", self.cond(cur, True)))
        words = [v for v in self.vars if v.kind in ("uw", "sw")]
        if words:
            w = r.choice(words)
            self.defines.append(("dw", ("plus", ("v", w.name), ("c", w, 1))))
        ints = [v for v in self.vars if v.kind == "range"]
        if ints:
            self.defines.append(("di", ("iplus", ("v", ints[0].name), 1)))
        self.more_defines()
        self.invar = None
        self.trans = None
        self.init_c = None
        if r.random() < 0.5:
            v = r.choice(self.vars)
            self.invar = ("ne", ("v", v.name), ("c", v, r.choice(v.dom)))
        free = [v for v in self.vars if v.name not in self.next]
        if free and r.random() < 0.7:
            v = r.choice(free)
            self.trans = ("or", ("ne", ("n", v.name), ("v", v.name)), ("v", "i"))
        if r.random() < 0.3:
            self.init_c = self.cond(cur, False)
        spec_var = r.choice(self.vars)
        self.spec = ("ne", ("v", spec_var.name), ("c", spec_var, r.choice(spec_var.dom)))

    def more_defines(self):
        """Defines over the other operators of each type."""
        r = self.rng
        bools = [v for v in self.vars if v.kind == "bool"]
        words = [v for v in self.vars if v.kind in ("uw", "sw")]
        ints = [v for v in self.vars if v.kind == "range"]
        sets = [v for v in self.vars if v.kind not in ("uw", "sw")]
        if bools:
            a, b = ("v", r.choice(bools).name), self.cond(self.vars, False)
            self.defines.append(("xb", (r.choice(["xor", "iff", "imp", "xnor"]), a, b)))
        if words:
            w = r.choice(words)
            a, c = ("v", w.name), ("c", w, r.choice(w.dom))
            k = r.random()
            if k < 0.25:
                e = ("wop", r.choice(["&", "|", "xor", "xnor"]), a, c)
            elif k < 0.4:
                e = ("wnot", a)
            elif k < 0.6:
                e = (r.choice(["<<", ">>"]), a, r.randint(0, w.width))
            elif k < 0.75:
                e = ("times", a, c)
            elif k < 0.9:
                hi = r.randint(0, w.width - 1)
                e = ("sel", a, hi, r.randint(0, hi))
            else:
                e = ("concat", a, c)
            self.defines.append(("xw", e))
            if r.random() < 0.5:
                self.defines.append(("xu", ("uminus", a)))
        if ints:
            x = ints[-1]
            self.defines.append(("xi", (r.choice(["mod", "div", "times_i"]), ("v", x.name),
                                        r.choice([2, 3, -2]))))
        if sets:
            v = r.choice(sets)
            self.defines.append(("xs", ("in", ("v", v.name), r.sample(v.dom, 2))))

    def cond(self, vs, with_next):
        r = self.rng
        v = r.choice(vs)
        a = ("n" if with_next else "v", v.name)
        c = ("c", v, r.choice(v.dom))
        op = "eq"
        if v.kind in ("range", "ienum", "uw", "sw") and r.random() < 0.5:
            op = r.choice(["lt", "le"])
        e = (op, a, c)
        if r.random() < 0.4:
            e = ("not", e)
        if r.random() < 0.3:
            e = ("or", e, ("v", "i")) if with_next else ("and", e, self.cond(vs, False))
        return e

    def value(self, v, with_next):
        """A value of v's type: a constant, a set, or a step of v itself."""
        r = self.rng
        k = r.random()
        if k < 0.35:
            return ("c", v, r.choice(v.dom))
        if k < 0.55 and v.kind not in ("uw", "sw"):  # no word sets
            return ("set", v, r.sample(v.dom, min(2, len(v.dom))))
        if with_next and v.kind in ("uw", "sw"):
            return ("plus", ("v", v.name), ("c", v, r.choice([1, -1]) if v.kind == "sw" else 1))
        if with_next and v.kind == "range" and v.dom[-1] > v.dom[0]:
            return ("case", [(("lt", ("v", v.name), ("c", v, v.dom[-1])),
                              ("iplus", ("v", v.name), 1))], ("c", v, v.dom[0]))
        if with_next and v.kind == "bool":
            return ("not", ("v", v.name))
        return ("c", v, r.choice(v.dom))

    def assignment(self, v, with_next):
        r = self.rng
        # Initial values depend on nothing: a guard could make them circular.
        if not with_next or r.random() < 0.5:
            return self.value(v, with_next)
        guard = ("v", "i") if with_next and r.random() < 0.5 else self.cond(self.vars, False)
        return ("case", [(guard, self.value(v, with_next))], self.value(v, with_next))

    # ---- printing and evaluation --------------------------------------------

    def smv(self, e):
        t = e[0]
        if t == "c":
            return e[1].const(e[2])
        if t in ("v", "def"):
            return e[1]
        if t == "n":
            return f"next({e[1]})"
        if t == "set":
            return "{" + ", ".join(e[1].const(x) for x in e[2]) + "}"
        if t == "not":
            return f"!({self.smv(e[1])})"
        if t == "case":
            body = "".join(f"{self.smv(c)} : {self.smv(x)}; " for c, x in e[1])
            return f"case {body}TRUE : {self.smv(e[2])}; esac"
        if t == "iplus":
            return f"({self.smv(e[1])} + {e[2]})"
        if t == "wop":
            return f"({self.smv(e[2])} {e[1]} {self.smv(e[3])})"
        if t == "wnot":
            return f"!({self.smv(e[1])})"
        if t == "uminus":
            return f"(- {self.smv(e[1])})"
        if t in ("<<", ">>"):
            return f"({self.smv(e[1])} {t} {e[2]})"
        if t == "sel":
            return f"({self.smv(e[1])})[{e[2]}:{e[3]}]"
        if t == "concat":
            return f"({self.smv(e[1])} :: {self.smv(e[2])})"
        if t in ("mod", "div", "times_i"):
            op = {"mod": "mod", "div": "/", "times_i": "*"}[t]
            return f"({self.smv(e[1])} {op} {e[2]})"
        if t == "in":
            var = self.byname[e[1][1]]
            return f"({self.smv(e[1])} in {{{', '.join(var.const(x) for x in e[2])}}})"
        if t == "xnor":
            return f"({self.smv(e[1])} xnor {self.smv(e[2])})"
        ops = {"eq": "=", "ne": "!=", "lt": "<", "le": "<=", "and": "&", "or": "|", "plus": "+",
               "xor": "xor", "iff": "<->", "imp": "->", "times": "*"}
        return f"({self.smv(e[1])} {ops[t]} {self.smv(e[2])})"

    def ev(self, e, cur, nxt):
        t = e[0]
        if t == "c":
            return e[2]
        if t == "v":
            return cur[e[1]]
        if t == "n":
            return nxt[e[1]]
        if t == "def":
            return self.ev(dict(self.defines)[e[1]], cur, nxt)
        if t == "not":
            return not self.ev(e[1], cur, nxt)
        if t == "case":
            for c, x in e[1]:
                if self.ev(c, cur, nxt):
                    return self.ev(x, cur, nxt)
            return self.ev(e[2], cur, nxt)
        if t == "iplus":
            return self.ev(e[1], cur, nxt) + e[2]
        if t == "plus":
            return wrap(self.byname[e[1][1]], self.ev(e[1], cur, nxt) + e[2][2])
        if t in ("wop", "wnot", "uminus", "<<", ">>", "times", "sel", "concat"):
            return self.ev_word(e, cur, nxt)
        if t in ("mod", "div", "times_i"):
            a, b = self.ev(e[1], cur, nxt), e[2]
            if t == "times_i":
                return a * b
            q = abs(a) // abs(b) * (1 if (a >= 0) == (b > 0) else -1)  # C truncation
            return q if t == "div" else a - q * b
        if t == "in":
            return self.ev(e[1], cur, nxt) in e[2]
        if t == "xnor":
            return self.ev(e[1], cur, nxt) == self.ev(e[2], cur, nxt)
        a = self.ev(e[1], cur, nxt)
        b = self.ev(e[2], cur, nxt)
        return {"eq": lambda: a == b, "ne": lambda: a != b, "lt": lambda: a < b,
                "le": lambda: a <= b, "and": lambda: a and b, "or": lambda: a or b,
                "xor": lambda: a != b, "iff": lambda: a == b, "imp": lambda: (not a) or b}[t]()

    def ev_word(self, e, cur, nxt):
        """A word operation on the bit patterns of its operand's type."""
        t = e[0]
        operand = e[2] if t == "wop" else e[1]
        var = self.byname[operand[1]]
        w = var.width
        mask = (1 << w) - 1
        a = self.ev(operand, cur, nxt) & mask
        if t == "sel":
            return (a >> e[3]) & ((1 << (e[2] - e[3] + 1)) - 1)
        if t == "concat":
            return (a << w) | (e[2][2] & mask)
        if t == "wnot":
            r = ~a
        elif t == "uminus":
            r = -a
        elif t == "<<":
            r = a << e[2]
        elif t == ">>":
            r = (self.ev(e[1], cur, nxt) if var.kind == "sw" else a) >> e[2]
        elif t == "times":
            r = a * (e[2][2] & mask)
        else:
            b = e[3][2] & mask
            r = {"&": a & b, "|": a | b, "xor": a ^ b, "xnor": ~(a ^ b)}[e[1]]
        return wrap(var, r & mask)

    def holds_assign(self, var, e, cur, nxt, val):
        if e[0] == "set":
            return val in e[2]
        if e[0] == "case":
            for c, x in e[1]:
                if self.ev(c, cur, nxt):
                    return self.holds_assign(var, x, cur, nxt, val)
            return self.holds_assign(var, e[2], cur, nxt, val)
        return self.ev(e, cur, nxt) == val

    def text(self):
        s = "MODULE main\nVAR\n"
        s += "".join(f"  {v.name} : {v.smv};\n" for v in self.vars)
        s += "IVAR\n  i : boolean;\nDEFINE\n"
        s += "".join(f"  {n} := {self.smv(e)};\n" for n, e in self.defines)
        s += "ASSIGN\n"
        s += "".join(f"  init({n}) := {self.smv(e)};\n" for n, e in self.init.items())
        s += "".join(f"  next({n}) := {self.smv(e)};\n" for n, e in self.next.items())
        if self.init_c:
            s += f"INIT {self.smv(self.init_c)}\n"
        if self.invar:
            s += f"INVAR {self.smv(self.invar)}\n"
        if self.trans:
            s += f"TRANS {self.smv(self.trans)}\n"
        s += f"INVARSPEC {self.smv(self.spec)}\n"
        return s

    def verdict(self, nodes, defines=True):
        """(state, cause) of the first failure, or None: the executor's order."""
        for k, cur in enumerate(nodes):
            nxt = nodes[k + 1] if k + 1 < len(nodes) else None
            if defines:
                for n, e in self.defines:
                    if n not in cur:
                        continue
                    if n == "dn" and nxt is None:
                        continue
                    if self.ev(e, cur, nxt) != cur[n]:
                        return (k + 1, "DEFINE")
            if k == 0:
                ok = all(self.holds_assign(n, e, cur, None, cur[n]) for n, e in self.init.items())
                if ok and self.init_c:
                    ok = self.ev(self.init_c, cur, None)
                if not ok:
                    return (1, "INIT")
            if self.invar and not self.ev(self.invar, cur, nxt):
                return (k + 1, "INVAR")
            if nxt is not None:
                ok = all(self.holds_assign(n, e, cur, nxt, nxt[n]) for n, e in self.next.items())
                if ok and self.trans:
                    ok = self.ev(self.trans, cur, nxt)
                if not ok:
                    return (k + 1, "TRANS")
        return None


def parse_text(t):
    """A define's value: a Boolean, a word's value (signed for a signed
    word), an integer or a symbolic value."""
    if t in ("TRUE", "FALSE"):
        return t == "TRUE"
    neg = t.startswith("-")
    body = t.lstrip("-")
    if body.startswith("0s") or body.startswith("0u"):
        v = int(body.split("_", 1)[1])
        return -v if neg else v
    try:
        return int(t)
    except ValueError:
        return t


def read_nodes(model, root):
    nodes = []
    for node in root.iter("node"):
        vals = {}
        for val in node.iter("value"):
            name = val.get("variable")
            var = model.byname.get(name)
            text = (val.text or "").strip()
            vals[name] = var.parse(text) if var is not None else parse_text(text)
        nodes.append(vals)
    return nodes


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, stdin=subprocess.DEVNULL, **kw)


def exec_result(out):
    """(state, cause) of the executor's report, None when it passed."""
    if " -- The given trace is compatible with the given model. --" in out:
        return None
    state = cause = None
    for line in out.splitlines():
        if line.startswith(" -- Trace incorrect for the given model from state "):
            state = int(line.split("state ")[1].split(".")[0])
        if "The problem was caused by an unmatching" in line:
            cause = line.split("unmatching")[1].split()[0]
    return (state, cause)


def check_model(args):
    wardex, libdir, seed, tmp = args
    rng = random.Random(seed)
    # A model whose constraints leave no initial state has no trace: the
    # next one is drawn.
    for attempt in range(20):
        result = check_one(wardex, libdir, f"{seed}_{attempt}", rng, tmp)
        if result is not None:
            return result
    return [f"model {seed}: no model with a trace"]


def check_one(wardex, libdir, seed, rng, tmp):
    m = Model(rng)
    d = os.path.join(tmp, f"m{seed}")
    os.makedirs(d, exist_ok=True)
    smv = os.path.join(d, "m.smv")
    with open(smv, "w") as f:
        f.write(m.text())
    script = os.path.join(d, "cmds")
    cmds = ["go", f"write_trace_exec_c_model -f {d}/x.c"]
    ntraces = 2
    for k in range(ntraces):
        cmds += ["pick_state -r", "simulate -r -k 5"]
    for k in range(1, ntraces + 1):
        cmds.append(f"show_traces -p 4 -o {d}/t{k}.xml {k}")
    # The counterexample comes last: it is there only when the invariant fails.
    cmds += ["check_invar", f"show_traces -p 4 -o {d}/t{ntraces + 1}.xml {ntraces + 1}"]
    cmds.append("quit")
    with open(script, "w") as f:
        f.write("\n".join(cmds) + "\n")
    p = run([wardex, "-quiet", "-source", script, smv])
    if not os.path.exists(f"{d}/x.c"):
        return [f"model {seed}: no executor written:\n{p.stdout}{p.stderr}\n{m.text()}"]
    errors = []
    env = dict(os.environ, LD_LIBRARY_PATH=libdir)
    cc = run(["gcc", "-std=c11", "-Wall", "-Werror", "-O0", "-g0", f"{d}/x.c", "-o", f"{d}/x",
              f"-L{libdir}", "-lwardex", "-lexpat", "-lm"])
    if cc.returncode != 0:
        return [f"model {seed}: gcc failed:\n{cc.stderr[:3000]}\n{m.text()}"]
    traces = [f"{d}/t{k}.xml" for k in range(1, ntraces + 2) if os.path.exists(f"{d}/t{k}.xml")]
    if not traces:
        if "The set of initial states is EMPTY" in p.stdout + p.stderr:
            return None
        return [f"model {seed}: no trace:\n{p.stdout}{p.stderr}"]
    mutants = 0
    for t in traces:
        root = ET.parse(t).getroot()
        nodes = read_nodes(m, root)
        r = run([f"{d}/x", t], env=env)
        CHECKED.append("trace")
        if r.returncode != 0 or m.verdict(nodes) is not None:
            errors.append(f"model {seed}: {t} refused ({m.verdict(nodes)}):\n{r.stdout}\n"
                          f"{m.text()}")
            continue
        # One value of a variable changed.
        values = [(i, v) for i, node in enumerate(root.iter("node")) for v in node.iter("value")
                  if v.get("variable") in m.byname]
        for change in range(2):
            i, val = rng.choice(values)
            var = m.byname[val.get("variable")]
            old = val.text
            others = [x for x in var.dom if var.text(x) != old.strip()]
            val.text = var.text(rng.choice(others))
            mt = f"{d}/mut{mutants}.xml"
            mutants += 1
            ET.ElementTree(root).write(mt, encoding="UTF-8", xml_declaration=True)
            val.text = old
            mnodes = read_nodes(m, ET.parse(mt).getroot())
            expected = m.verdict(mnodes)
            got = exec_result(run([f"{d}/x", mt], env=env).stdout)
            CHECKED.append("failing" if expected is not None else "changed")
            if got != expected:
                errors.append(f"model {seed}: {mt}: expected {expected}, executor {got}\n"
                              f"{m.text()}")
            # Without the define check, the defines' values do not matter.
            nod = run([f"{d}/x", "-d", mt], env=env)
            if exec_result(nod.stdout) != m.verdict(mnodes, False):
                errors.append(f"model {seed}: {mt}: -d executor {exec_result(nod.stdout)}, "
                              f"evaluation {m.verdict(mnodes, False)}\n{m.text()}")
            # Against the BDD executor, which checks the defines too (once a
            # trace: each run starts the tool).
            if change > 0:
                continue
            with open(f"{d}/e", "w") as f:
                f.write(f"go\nread_trace {mt}\nexecute_traces 1\nquit\n")
            bdd = run([wardex, "-quiet", "-source", f"{d}/e", smv])
            bdd_ok = "Trace execution failed" not in bdd.stdout + bdd.stderr
            # The XML trace reader refuses negative integer values: no verdict.
            loaded = "Unable to load trace" not in bdd.stderr
            if loaded and (got is None) != bdd_ok:
                errors.append(f"model {seed}: {mt}: executor {got}, bdd ok {bdd_ok}\n{m.text()}")
    return errors


def main():
    wardex, libdir = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 141
    with tempfile.TemporaryDirectory() as tmp:
        jobs = [(wardex, libdir, seed * 100000 + k, tmp) for k in range(count)]
        errors = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for errs in pool.map(check_model, jobs):
                errors += errs
    for e in errors[:10]:
        print(e)
    print(f"texec_differential: {count} models, {CHECKED.count('trace')} traces, "
          f"{CHECKED.count('failing')} refused and {CHECKED.count('changed')} accepted changed "
          f"traces, {len(errors)} failures")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
