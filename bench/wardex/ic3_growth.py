#!/usr/bin/env python3
"""How check_invar_ic3 (SMT IC3 with implicit abstraction, through the
model-language front end) grows with the depth of four integer families,
against z3's Horn engine on the Horn form of the same systems, both sides in
one run:

  counter  x counts from 0 up to N and stays; x < N is violated at depth N;
  lock     x and y start at 0 and step by 1 and 2; y < 2 * N is violated at
           depth N;
  reset    x and y count up together and both go back to 0 when x reaches
           N; y <= N holds;
  parity   x steps by 2 from 0 up to 2 * N and goes back to 0; x != 2 * N - 1
           holds (the inductive invariant needs the parity of x).

Each run is one wardex (read_model, go_qrx, check_invar_ic3) or one z3
as a child under a limit of CAP seconds of processor time (a busy machine
does not cut a run short); the time is the child's processor seconds. The rounds
interleave the two sides; the table gives the medians. A side that reaches
the cap at some N is not run at the larger sizes of that family (shown as
">CAP"). Verdicts: 1 holds, 0 violated, 2 none (cap or error); a
disagreement of two verdicts is counted and makes the exit status 1.

Usage: ic3_growth.py WARDEX [ROUNDS [CAP_SECONDS [FAMILY [N ...]]]]
       (defaults 3 rounds, cap 60 s, every family at 10 100 1000 10000)
"""
import os
import resource
import subprocess
import sys
import tempfile

FAMILIES = ["counter", "lock", "reset", "parity"]
SIZES = [10, 100, 1000, 10000]


def system(family, n):
    """(model text, Horn state sorts, init, trans, property) of one system."""
    if family == "counter":
        return ("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0;\n"
                "  next(x) := x < %d ? x + 1 : x;\nINVARSPEC NAME inv := x < %d;\n" % (n, n),
                ["x"], "(= x 0)", "(= x_n (ite (< x %d) (+ x 1) x))" % n, "(< x %d)" % n)
    if family == "lock":
        return ("MODULE main\nVAR x : integer; y : integer;\n"
                "ASSIGN init(x) := 0; init(y) := 0; next(x) := x + 1; next(y) := y + 2;\n"
                "INVARSPEC NAME inv := y < %d;\n" % (2 * n),
                ["x", "y"], "(and (= x 0) (= y 0))", "(and (= x_n (+ x 1)) (= y_n (+ y 2)))",
                "(< y %d)" % (2 * n))
    if family == "reset":
        return ("MODULE main\nVAR x : integer; y : integer;\n"
                "ASSIGN init(x) := 0; init(y) := 0;\n"
                "  next(x) := x < %d ? x + 1 : 0; next(y) := x < %d ? y + 1 : 0;\n"
                "INVARSPEC NAME inv := y <= %d;\n" % (n, n, n),
                ["x", "y"], "(and (= x 0) (= y 0))",
                "(and (= x_n (ite (< x %d) (+ x 1) 0)) (= y_n (ite (< x %d) (+ y 1) 0)))" % (n, n),
                "(<= y %d)" % n)
    if family == "parity":
        return ("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0;\n"
                "  next(x) := x < %d ? x + 2 : 0;\nINVARSPEC NAME inv := x != %d;\n"
                % (2 * n, 2 * n - 1),
                ["x"], "(= x 0)", "(= x_n (ite (< x %d) (+ x 2) 0))" % (2 * n),
                "(not (= x %d))" % (2 * n - 1))
    raise SystemExit("unknown family " + family)


def horn(state, init, trans, prop):
    """The system as an SMT-LIB 2 script of logic HORN: sat when it holds."""
    now = "".join("(%s Int)" % v for v in state)
    nxt = now + "".join("(%s_n Int)" % v for v in state)
    inv = "(inv %s)" % " ".join(state)
    inv_n = "(inv %s)" % " ".join(v + "_n" for v in state)
    return ("(set-logic HORN)\n(declare-fun inv (%s) Bool)\n"
            "(assert (forall (%s) (=> %s %s)))\n"
            "(assert (forall (%s) (=> (and %s %s) %s)))\n"
            "(assert (forall (%s) (=> (and %s (not %s)) false)))\n(check-sat)\n"
            % (" ".join("Int" for _ in state), now, init, inv, nxt, inv, trans, inv_n, now, inv,
               prop))


def timed(args, stdin, cap):
    """(processor seconds of the child, its output); None output at the cap.
    The cap is on the child's processor time (SIGXCPU, then SIGKILL a
    second later), so a busy machine does not cut a run short; ten times
    the cap in wall time stops a child that waits without computing."""
    soft = max(1, int(cap + 0.5))

    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (soft, soft + 1))

    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    try:
        p = subprocess.run(args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, timeout=cap * 10, preexec_fn=limit)
        out = None if p.returncode < 0 else p.stdout
    except subprocess.TimeoutExpired:
        out = None
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, out


def run_ours(wardex, folder, cap):
    script = "read_model -i %s\ngo_qrx\ncheck_invar_ic3 -P inv\nquit\n" % os.path.join(folder,
                                                                                     "m.smv")
    cpu, out = timed([wardex, "-int", "-quiet"], script, cap)
    if out is None or cpu >= cap:
        return cpu, 2
    if "is true" in out:
        return cpu, 1
    if "is false" in out:
        return cpu, 0
    return cpu, 2


def run_z3(folder, cap):
    cpu, out = timed(["z3", "-T:%d" % (cap * 10), os.path.join(folder, "horn.smt2")], None, cap)
    if out is None:
        return cpu, 2
    first = out.strip().split("\n")[0] if out.strip() else ""
    return cpu, 1 if first == "sat" else 0 if first == "unsat" else 2


def median(xs):
    s = sorted(xs)
    return s[len(s) // 2] if len(s) % 2 else (s[len(s) // 2 - 1] + s[len(s) // 2]) / 2


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    wardex = os.path.abspath(args[0])
    rounds, cap = (int(a) for a in args[1:3] + ["3", "60"][len(args[1:3]):])
    families = args[3:4] or FAMILIES
    sizes = [int(a) for a in args[4:]] or SIZES
    disagree = 0
    print("%-8s %6s %4s %4s %9s %9s %7s" % ("family", "N", "ours", "z3", "ours s", "z3 s",
                                            "ratio"))
    with tempfile.TemporaryDirectory(prefix="ic3_growth_") as folder:
        for family in families:
            capped = {"ours": False, "z3": False}
            for n in sizes:
                model, state, init, trans, prop = system(family, n)
                with open(os.path.join(folder, "m.smv"), "w") as f:
                    f.write(model)
                with open(os.path.join(folder, "horn.smt2"), "w") as f:
                    f.write(horn(state, init, trans, prop))
                times = {"ours": [], "z3": []}
                verdicts = {"ours": 2, "z3": 2}
                for _ in range(rounds):
                    for side in ("ours", "z3"):
                        if capped[side]:
                            continue
                        cpu, v = run_ours(wardex, folder, cap) if side == "ours" else run_z3(
                            folder, cap)
                        times[side].append(cpu)
                        verdicts[side] = v
                        if v == 2:
                            capped[side] = True
                cells = {}
                for side in ("ours", "z3"):
                    cells[side] = (">%d" % cap if verdicts[side] == 2 or not times[side] else
                                   "%.3f" % median(times[side]))
                ratio = ("%.2f" % (median(times["ours"]) / median(times["z3"]))
                         if verdicts["ours"] != 2 and verdicts["z3"] != 2 and
                         median(times["z3"]) > 0 else "-")
                disagree += verdicts["ours"] != 2 and verdicts["z3"] != 2 and \
                    verdicts["ours"] != verdicts["z3"]
                print("%-8s %6d %4d %4d %9s %9s %7s" % (family, n, verdicts["ours"],
                                                        verdicts["z3"], cells["ours"],
                                                        cells["z3"], ratio))
                sys.stdout.flush()
    print("disagreements %d" % disagree)
    sys.exit(1 if disagree else 0)


if __name__ == "__main__":
    main()
