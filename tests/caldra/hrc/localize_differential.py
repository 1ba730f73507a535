#!/usr/bin/env python3
"""Hierarchy localisation against check_invar on the whole model.

Random hierarchical models (parameters bound to variables, to other
instances' variables and to constants; defines; arrays; INVAR and TRANS
constraints across instances; invariants inside instances) are localised.

Recursive mode: `write_hier_coi_model -k` writes a model that must read
back, and every invariant over the localised variables gets on it the
verdict check_invar gives on the original.

Non-recursive mode: `check_invar_local` may say "true" only where the
original is true; after a "false" it prints the compatibility verdict, the
compatible one exactly when the counterexample replays on the whole model
(execute_partial_traces with the BDD engine, run on the same trace), and
never where the original is true.

    localize_differential.py WARDEX [COUNT] [SEED]
"""
import os
import random
import re
import subprocess
import sys
import tempfile

COMPATIBLE = "-- The trace has been proved to be compatible with the original model"
INCOMPATIBLE = "The trace is not compatible with the original model"
VERDICT = re.compile(r"^-- invariant (.*) is (true|false)$", re.M)


def gen_model(rng):
    """Model text, the state variables by flattened name with their ranges."""
    leaf = ["MODULE Leaf(p, q)",
            "VAR v : 0..3; b : boolean; arr : array 0..1 of boolean;",
            "DEFINE d := (v + p) mod 4; e := b & q;",
            "ASSIGN",
            "  init(v) := 0;",
            f"  next(v) := case b : d; TRUE : {rng.choice(['v', '(v + 1) mod 4', 'p'])}; esac;",
            f"  next(arr[0]) := {rng.choice(['b', '!arr[1]', 'e'])};",
            "  init(arr[1]) := FALSE;"]
    if rng.random() < 0.5:
        leaf.append("  next(b) := !b;")
    if rng.random() < 0.4:
        leaf.append("INVAR v != 3 | b")
    leaf.append(f"INVARSPEC {rng.choice(['v != 3', 'd != 2', '!(arr[0] & v = 2)', 'v < 3 | q'])}")
    node = ["MODULE Node(x)",
            "VAR c : Leaf(x, TRUE); u : 0..3;",
            f"ASSIGN init(u) := 0; next(u) := {rng.choice(['c.v', '(u + 1) mod 4', 'x'])};",
            f"INVARSPEC {rng.choice(['u != 3', 'c.d != 3', 'u = 0 | c.v != 0'])}"]
    main = ["MODULE main", "VAR t : 0..3; s : boolean;"]
    insts = []
    n = rng.randint(2, 3)
    for k in range(n):
        if rng.random() < 0.5:
            arg = rng.choice(["t", "1", "2"] + [f"{i}.c.v" for i in insts if i.startswith("n")])
            main.append(f"VAR n{k} : Node({arg});")
            insts.append(f"n{k}")
        else:
            p = rng.choice(["t", "0", "1"] + [f"{i}.v" for i in insts if i.startswith("l")])
            q = rng.choice(["s", "TRUE", "t = 0"])
            main.append(f"VAR l{k} : Leaf({p}, {q});")
            insts.append(f"l{k}")
    main.append(f"ASSIGN init(t) := 0; next(t) := {rng.choice(['(t + 1) mod 4', 't'])};")
    if rng.random() < 0.5:
        target = rng.choice(insts)
        v = f"{target}.v" if target.startswith("l") else f"{target}.u"
        main.append(f"TRANS next(s) = ({v} = 2)")
    if rng.random() < 0.4:
        main.append("INVARSPEC t < 4")
    state = {"t": 3, "s": 1}
    for i in insts:
        if i.startswith("l"):
            state.update({f"{i}.v": 3, f"{i}.b": 1})
        else:
            state.update({f"{i}.u": 3, f"{i}.c.v": 3, f"{i}.c.b": 1})
    return "\n".join(leaf + node + main) + "\n", state


def pred(rng, names, state):
    """An invariant over the names."""
    parts = []
    for n in rng.sample(names, min(len(names), rng.randint(1, 2))):
        if state[n] == 1:
            parts.append(rng.choice([n, f"!{n}"]))
        else:
            parts.append(f"{n} {rng.choice(['!=', '<'])} {rng.randint(1, 3)}")
    return f" {rng.choice(['|', '&', '->'])} ".join(parts)


def run(wardex, cwd, script, model, interactive=False):
    """Runs the script on the model; an interactive run goes on after a
    failing command."""
    if interactive:
        r = subprocess.run([wardex, "-int", model], cwd=cwd, input=script + "quit\n",
                           capture_output=True, text=True, timeout=120)
        return r.returncode, r.stdout, r.stderr
    with open(os.path.join(cwd, "s.cmd"), "w") as f:
        f.write(script + "quit\n")
    r = subprocess.run([wardex, "-source", "s.cmd", model], cwd=cwd, capture_output=True,
                       text=True, timeout=120)
    return r.returncode, r.stdout, r.stderr


def verdicts(text):
    return [(m.group(1), m.group(2) == "true") for m in VERDICT.finditer(text)]


def check_model(wardex, d, rng, index):
    text, state = gen_model(rng)
    with open(os.path.join(d, "m.smv"), "w") as f:
        f.write(text)
    names = list(state)
    chosen = rng.sample(names, rng.randint(1, 2))
    # An instance name now and then localises the whole instance.
    if rng.random() < 0.3:
        inst = rng.choice([n.split(".")[0] for n in names if "." in n])
        chosen = [inst]
        local_names = [n for n in names if n.startswith(inst + ".")]
    else:
        local_names = chosen
    with open(os.path.join(d, "vars.ord"), "w") as f:
        f.write("\n".join(chosen) + "\n")
    invs = [pred(rng, local_names, state) for _ in range(3)]
    script = "go\nwrite_hier_coi_model -k -i vars.ord -o loc.smv\n"
    script += "".join(f'check_invar -p "{p}"\n' for p in invs)
    script += "check_invar\n"
    rc, out, err = run(wardex, d, script, "m.smv")
    if rc != 0:
        return f"model {index}: original run failed\n{err}\n{text}"
    whole = verdicts(out)
    if len(whole) < len(invs):
        return f"model {index}: missing verdicts\n{out}\n{err}"
    rc, out2, err2 = run(wardex, d, "go\n" + "".join(f'check_invar -p "{p}"\n' for p in invs),
                         "loc.smv")
    if rc != 0:
        return f"model {index}: localised model does not read back\n{err2}\n" + open(
            os.path.join(d, "loc.smv")).read()
    local = verdicts(out2)
    if len(local) != len(invs):
        return f"model {index}: verdicts missing on the localisation\n{out2}\n{err2}"
    for (p, w), (_, l) in zip(whole[:len(invs)], local):
        if w != l:
            return (f"model {index}: {p} is {w} on the original, {l} on the localisation to "
                    f"{chosen}\n{text}\n" + open(os.path.join(d, "loc.smv")).read())
    original = dict(whole[len(invs):])

    # Non-recursive: every contextualised invariant locally.
    rc, out3, err3 = run(wardex, d, "go\ncheck_invar_local\n", "m.smv")
    if rc != 0:
        return f"model {index}: check_invar_local failed\n{err3}"
    blocks = re.split(r"(?=^-- invariant )", out3, flags=re.M)
    falses = []
    for b in blocks:
        m = VERDICT.match(b)
        if not m:
            continue
        p, holds = m.group(1), m.group(2) == "true"
        if p not in original:
            return f"model {index}: {p} unknown to check_invar\n{out3}"
        if holds and not original[p]:
            return f"model {index}: {p} true locally, false on the whole model\n{text}"
        if holds:
            continue
        compatible = COMPATIBLE in b
        if compatible == (INCOMPATIBLE in b):
            return f"model {index}: no single trace verdict after {p}\n{b}"
        if compatible and original[p]:
            return f"model {index}: {p} holds but its trace was found compatible\n{text}"
        falses.append((p, compatible))
    if falses:
        # The counterexamples are traces 1, 2, ... in order; each is replayed
        # on the whole model by the framework's executor. The local check ran
        # the executor once per trace before.
        script = "go\ncheck_invar_local\n" + "".join(
            f"execute_partial_traces -e bdd {k + 1}\n" for k in range(len(falses)))
        rc, out4, err4 = run(wardex, d, script, "m.smv", interactive=True)
        reports = re.findall(r"-- Trace (was successfully completed|could not be completed)\.",
                             out4)
        if len(reports) != 2 * len(falses):
            return f"model {index}: executor reports {reports}\n{out4}\n{err4}"
        for (p, compatible), report in zip(falses, reports[len(falses):]):
            if (report == "was successfully completed") != compatible:
                return (f"model {index}: {p}: compatible={compatible} but the executor says "
                        f"{report}\n{text}")
    if "Cannot check invariant" in err3 and "Localized invariant checking" not in err3:
        return f"model {index}: refusal without its second line\n{err3}"
    return None


def main():
    wardex = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as d:
        for i in range(count):
            fault = check_model(wardex, d, rng, i)
            if fault:
                print(fault)
                return 1
    print(f"{count} models agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
