#!/usr/bin/env python3
"""Soak run of the SMT monitor at the prompt: memory and the time of every
single heartbeat over a long run.

Usage: rvqrx_soak.py WARDEX [HEARTBEATS] [CASE...]

Each case is one interactive wardex (`-int`), its heartbeats written one at
a time and each verdict read back before the next is sent, so that every
heartbeat is timed on its own. Cases:

- counter: `VAR n, x : integer; INIT n = 0; TRANS next(n) = n + 1;
  G (x >= 0)`, observed `n = i & x = i mod 7`: a new value at every step;
- counter-partial: the same model observed `n = i` only;
- undecided: `G (b -> F !b)` beside a counter that never repeats a state,
  observed `c = i` with b alternating (`unknown` at every heartbeat): the
  proofs the sides retry at spaced heartbeats;
- real-bool: `x : real`, `b : boolean`, `next(b) = u` (an input),
  `next(x) = x + (b ? 1 : 2)`, `G (b -> F !b)`, observed `x = 2i` only
  (b never observed), at a tenth of HEARTBEATS;
- tank: the tank of docs/infinite-state.md, `G (level >= 4)`, observed
  `level = 10` only (a run with the outlet closed; the pump, its cycles and
  the outlet never observed), at a tenth of HEARTBEATS.

Prints per case: the verdicts seen, the resident memory (VmRSS, from /proc)
after 10^3, 10^4, 10^5 and 10^6 heartbeats as far as the run goes, the
growth after the first 10^4 in per cent, the mean, 99th percentile and
slowest heartbeat, and whether any internal message was printed.

HEARTBEATS defaults to 10^6 (hours at the prompt); 10^4 is a quick look.
"""
import os
import subprocess
import sys
import tempfile
import time

COUNTER = """MODULE main
VAR n : integer; x : integer;
INIT n = 0;
TRANS next(n) = n + 1;
LTLSPEC NAME p := G (x >= 0)
"""
UNDECIDED = """MODULE main
VAR c : integer; b : boolean;
INIT c = 0;
TRANS next(c) = c + 1;
LTLSPEC NAME p := G (b -> F !b)
"""
REAL_BOOL = """MODULE main
VAR x : real; b : boolean;
IVAR u : boolean;
INIT x = 0;
TRANS next(b) = u;
TRANS next(x) = x + (b ? 1 : 2);
LTLSPEC NAME p := G (b -> F !b)
"""
TANK = """MODULE main
VAR level : real; pump : boolean; cycles : integer;
IVAR drain : real;
INIT level = 10 & cycles = 0 & !pump
TRANS 0 <= drain & drain <= 2
TRANS next(pump) = (level < 5)
TRANS next(level) = level - drain + (pump ? 3 : 0)
TRANS next(cycles) = cycles + (pump ? 1 : 0)
LTLSPEC NAME p := G (level >= 4)
"""
CASES = {
    "counter": (COUNTER, 1, lambda i: "n = %d & x = %d" % (i, i % 7)),
    "counter-partial": (COUNTER, 1, lambda i: "n = %d" % i),
    "real-bool": (REAL_BOOL, 10, lambda i: "x = %d" % (2 * i)),
    "undecided": (UNDECIDED, 1, lambda i: "c = %d & %s" % (i, "b" if i % 2 == 0 else "!b")),
    "tank": (TANK, 10, lambda i: "level = 10"),
}
VERDICTS = ("true", "false", "unknown", "error")
CHECKPOINTS = (10**3, 10**4, 10**5, 10**6)


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def soak(wardex, name, beats, tmp):
    model, divisor, observation = CASES[name]
    beats = max(1, beats // divisor)
    smv = os.path.join(tmp, name + ".smv")
    with open(smv, "w") as f:
        f.write(model)
    proc = subprocess.Popen([wardex, "-int", "-quiet", smv], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            bufsize=1)
    proc.stdin.write("go_qrx\nbuild_monitor -x -P p\n")
    times, seen, memory, messages = [], {}, [], 0
    for i in range(beats):
        start = time.monotonic()
        proc.stdin.write('heartbeat -x -P p -c "%s"\n' % observation(i))
        proc.stdin.flush()
        while True:
            line = proc.stdout.readline()
            if not line:
                raise SystemExit("%s: wardex ended at heartbeat %d" % (name, i))
            word = line.strip().split(" > ")[-1]
            if word in VERDICTS:
                break
            if word:
                messages += 1
        times.append(time.monotonic() - start)
        seen[word] = seen.get(word, 0) + 1
        if i + 1 in CHECKPOINTS:
            memory.append((i + 1, rss_kib(proc.pid)))
    memory.append((beats, rss_kib(proc.pid)))
    proc.stdin.write("quit\n")
    proc.stdin.close()
    proc.wait()
    ordered = sorted(times)
    p99 = ordered[min(len(ordered) - 1, int(0.99 * len(ordered)))]
    rows = ", ".join("%d: %.1f MiB" % (k, v / 1024) for k, v in memory)
    growth = ""
    base = [v for k, v in memory if k == 10**4]
    if base and beats > 10**4:
        growth = "; +%.1f %% after 10^4" % (100.0 * (memory[-1][1] - base[0]) / base[0])
    print("%s: %d heartbeats %s; RSS %s%s; mean %.1f ms, p99 %.1f ms, slowest %.3f s; "
          "%d other lines" % (name, beats, seen, rows, growth, 1000 * sum(times) / len(times),
                              1000 * p99, ordered[-1], messages))


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    wardex = sys.argv[1]
    beats = int(sys.argv[2]) if len(sys.argv) > 2 else 10**6
    names = sys.argv[3:] or list(CASES)
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            soak(wardex, name, beats, tmp)


if __name__ == "__main__":
    main()
