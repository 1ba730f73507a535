#!/usr/bin/env python3
"""Every check ends: generated infinite-state models (integer and real
variables, linear and some non-linear updates, inputs, nondeterministic
transitions) with an invariant and an LTL property, each run through every
checking command that accepts it (qrx_check_invar_bmc, check_invar_ic3,
check_invar_cegar_predabs, qrx_check_ltlspec_bmc, check_ltlspec_ic3, and an
SMT monitor of the LTL property fed a few heartbeats), one wardex per run
under a watchdog.

The watchdog counts processor time: a run is stopped once it has used
WATCHDOG_SECONDS of processor time, so a busy machine does not turn a slow
run into a kill. A run that uses little processor time but does not end
(blocked, waiting) is stopped after ten times the watchdog in wall time and
reported as stalled.

Prints how many runs ended, the runs the watchdog stopped (case and
command), the stalled and crashed runs, and the time spent (wall time of
all runs, slowest runs).

Usage: stress_every_check_ends.py WARDEX [CASES] [WATCHDOG_SECONDS] [JOBS] [SEED]
       (defaults 200 cases, 30 s, 4 parallel runs, seed 1)
"""
import os
import random
import resource
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

INVAR_COMMANDS = ["qrx_check_invar_bmc", "check_invar_ic3", "check_invar_cegar_predabs"]
LTL_COMMANDS = ["qrx_check_ltlspec_bmc", "check_ltlspec_ic3"]
HEARTBEATS = 3


def gen_model(rnd):
    """The text of one model and the heartbeats of its monitor."""
    n = rnd.randint(1, 3)
    names = ["v%d" % i for i in range(n)]
    kinds = [rnd.choice(["integer", "real"]) for _ in names]
    has_input = rnd.random() < 0.5
    lines = ["MODULE main", "VAR"]
    lines += ["  %s : %s;" % (v, k) for v, k in zip(names, kinds)]
    if has_input:
        lines += ["IVAR", "  u : integer;"]

    def term(allow_input=True):
        a = rnd.choice(names)
        c = rnd.randint(-3, 3)
        parts = [a]
        r = rnd.random()
        if r < 0.3:
            parts = ["%d * %s" % (rnd.choice([-1, 2, 3]), a)]
        elif r < 0.4 and all(k == "integer" for k in kinds):
            parts = ["%s * %s" % (a, rnd.choice(names))]
        if allow_input and has_input and rnd.random() < 0.4:
            parts.append("u")
        if rnd.random() < 0.5:
            parts.append(rnd.choice(names))
        return " + ".join(parts) + (" + %d" % c if c >= 0 else " - %d" % -c)

    inits, trans = [], []
    for v in names:
        inits.append("%s = %d" % (v, rnd.randint(-2, 2)))
        r = rnd.random()
        if r < 0.6:
            trans.append("next(%s) = %s" % (v, term()))
        elif r < 0.8:
            trans.append("next(%s) >= %s" % (v, v))
        else:
            g = "%s > %d" % (rnd.choice(names), rnd.randint(-3, 5))
            trans.append("next(%s) = (%s ? %s : %s)" % (v, g, term(), v))
    lines.append("INIT " + " & ".join(inits))
    lines.append("TRANS " + " & ".join(trans))

    def atom():
        op = rnd.choice(["<=", ">=", "<", ">", "!="])
        return "%s %s %d" % (term(False), op, rnd.randint(-5, 10))

    inv = atom() if rnd.random() < 0.7 else "(%s | %s)" % (atom(), atom())
    a, b = atom(), atom()
    ltl = rnd.choice(["G (%s)" % a, "F (%s)" % a, "G F (%s)" % a, "F G (%s)" % a,
                      "G ((%s) -> F (%s))" % (a, b), "(%s) U (%s)" % (a, b),
                      "G ((%s) -> X (%s))" % (a, b)])
    lines.append("INVARSPEC NAME inv := " + inv)
    lines.append("LTLSPEC NAME ltl := " + ltl)
    beats = []
    for _ in range(HEARTBEATS):
        beats.append(" & ".join("%s = %d" % (v, rnd.randint(-3, 6)) for v in names))
    return "\n".join(lines) + "\n", beats


def script(command, beats):
    out = ["read_model -i m.smv", "go_qrx"]
    if command == "build_monitor -x":
        out.append("build_monitor -x -P ltl")
        out += ['heartbeat -x -P ltl -c "%s"' % b for b in beats]
    elif command in INVAR_COMMANDS:
        out.append(command + " -P inv")
    else:
        out.append(command + " -P ltl")
    out.append("quit")
    return "\n".join(out) + "\n"


def processor_limit(seconds):
    """A child's limit on processor time: SIGXCPU at the limit, SIGKILL a
    second later."""
    soft = max(1, int(seconds + 0.5))

    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (soft, soft + 1))

    return limit


def run_one(wardex, folder, case, command, beats, watchdog):
    start = time.monotonic()
    try:
        p = subprocess.run([wardex, "-int", "-quiet"], input=script(command, beats), cwd=folder,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=10 * watchdog, preexec_fn=processor_limit(watchdog))
        if p.returncode in (0, 1):
            status = "ended"
        elif p.returncode in (-signal.SIGXCPU, -signal.SIGKILL):
            status = "watchdog"
        else:
            status = "crash %d" % p.returncode
    except subprocess.TimeoutExpired:
        status = "stalled"
    return case, command, status, time.monotonic() - start


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    wardex = os.path.abspath(sys.argv[1])
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    watchdog = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    rnd = random.Random(int(sys.argv[5]) if len(sys.argv) > 5 else 1)
    commands = INVAR_COMMANDS + LTL_COMMANDS + ["build_monitor -x"]
    with tempfile.TemporaryDirectory(prefix="stress_ends_") as top:
        runs = []
        for c in range(cases):
            folder = os.path.join(top, "case%03d" % c)
            os.mkdir(folder)
            text, beats = gen_model(rnd)
            with open(os.path.join(folder, "m.smv"), "w") as f:
                f.write(text)
            runs += [(folder, c, cmd, beats) for cmd in commands]
        start = time.monotonic()
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            results = list(pool.map(lambda r: run_one(wardex, r[0], r[1], r[2], r[3], watchdog),
                                    runs))
        wall = time.monotonic() - start
        killed = [r for r in results if r[2] == "watchdog"]
        stalled = [r for r in results if r[2] == "stalled"]
        crashed = [r for r in results if r[2].startswith("crash")]
        for c, cmd, st, _ in killed + stalled:
            with open(os.path.join(top, "case%03d" % c, "m.smv")) as f:
                print("%s: case %d, %s\n%s" % (st, c, cmd, f.read()))
        for c, cmd, st, _ in crashed:
            print("%s: case %d, %s" % (st, c, cmd))
    ended = len(results) - len(killed) - len(stalled) - len(crashed)
    print("cases %d, runs %d (%d commands), watchdog %.0f s of processor time, %d parallel" %
          (cases, len(results), len(commands), watchdog, jobs))
    print("ended %d, watchdog %d, stalled %d, crashed %d" %
          (ended, len(killed), len(stalled), len(crashed)))
    print("time: wall %.1f s, sum of runs %.1f s" % (wall, sum(r[3] for r in results)))
    for cmd in commands:
        ts = [r[3] for r in results if r[1] == cmd]
        print("  %-28s total %7.1f s, slowest %5.1f s, watchdog %d" %
              (cmd, sum(ts), max(ts), sum(1 for r in results if r[1] == cmd and
                                          r[2] == "watchdog")))
    sys.exit(1 if killed or stalled or crashed else 0)


if __name__ == "__main__":
    main()
