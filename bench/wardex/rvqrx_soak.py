#!/usr/bin/env python3
"""Soak run of a monitor at the prompt (an SMT monitor, or the finite-state
monitor for word-bdd): memory and the time of every single heartbeat over a
long run.

Usage: rvqrx_soak.py [--served] WARDEX [HEARTBEATS] [CASE...]

Each case is one interactive wardex (`-int`), its heartbeats written one at
a time and each verdict read back before the next is sent, so that every
heartbeat is timed on its own. With --served the same monitor is served
(`monitor_server -j`, a naming service of its own) and stepped by one
JSON-RPC client, request after reply; the memory is the server's. Cases:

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
  the outlet never observed), at a tenth of HEARTBEATS;
- word: `n : unsigned word[32]`, `G (n >= 0ud32_0)`, observed
  `n = 0ud32_i`: a word value never seen before at every step;
- word-bdd: the same model and observations through the finite-state
  monitor (`build_monitor` without -x).

While a case runs, a line at 10^3, 2·10^3, 5·10^3, 10^4, ... heartbeats
gives the resident memory and the mean, 99th percentile and slowest
heartbeat since the line before, so that a run stopped early still shows
its curve. Prints per case at the end: the verdicts seen, the resident memory (VmRSS, from /proc)
after 10^3, 10^4, 10^5 and 10^6 heartbeats as far as the run goes, the
growth after the first 10^4 in per cent, the mean, 99th percentile and
slowest heartbeat, and whether any internal message was printed; then the
five slowest heartbeats, each with its index, the machine's load when it
ended, its observation and its verdict.

HEARTBEATS defaults to 10^6 (hours at the prompt); 10^4 is a quick look.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import monitor_server_soak as service
from monitor_server_soak import rss_kib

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
WORD = """MODULE main
VAR n : unsigned word[32];
LTLSPEC NAME p := G (n >= 0ud32_0)
"""
# The cases the finite-state monitor runs; the others are SMT monitors.
FINITE = {"word-bdd"}
CASES = {
    "counter": (COUNTER, 1, lambda i: "n = %d & x = %d" % (i, i % 7)),
    "counter-partial": (COUNTER, 1, lambda i: "n = %d" % i),
    "real-bool": (REAL_BOOL, 10, lambda i: "x = %d" % (2 * i)),
    "undecided": (UNDECIDED, 1, lambda i: "c = %d & %s" % (i, "b" if i % 2 == 0 else "!b")),
    "tank": (TANK, 10, lambda i: "level = 10"),
    "word": (WORD, 1, lambda i: "n = 0ud32_%d" % i),
    "word-bdd": (WORD, 1, lambda i: "n = 0ud32_%d" % i),
}
VERDICTS = ("true", "false", "unknown", "error")
CHECKPOINTS = (10**3, 10**4, 10**5, 10**6)
PROGRESS = sorted(m * 10**k for k in range(3, 7) for m in (1, 2, 5))
SLOWEST = 5  # the slowest heartbeats listed at the end, with what each observed


class Prompt:
    """The monitor in an interactive wardex: a heartbeat command per step."""

    def __init__(self, wardex, smv, finite=False):
        self.proc = subprocess.Popen([wardex, "-int", "-quiet", smv], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, bufsize=1)
        self.smt = "" if finite else " -x"
        self.proc.stdin.write(("go\n" if finite else "go_qrx\n") +
                              "build_monitor%s -P p\n" % self.smt)
        self.pid = self.proc.pid

    def step(self, state):
        """The verdict and the number of other lines printed before it."""
        self.proc.stdin.write('heartbeat%s -P p -c "%s"\n' % (self.smt, state))
        self.proc.stdin.flush()
        messages = 0
        while True:
            line = self.proc.stdout.readline()
            if not line:
                return None, messages
            word = line.strip().split(" > ")[-1]
            if word in VERDICTS:
                return word, messages
            if word:
                messages += 1

    def close(self):
        self.proc.stdin.write("quit\n")
        self.proc.stdin.close()
        self.proc.wait()


class Served:
    """The monitor served over JSON-RPC, stepped by one client."""

    def __init__(self, wardex, smv, finite=False):
        self.service = service
        with open(smv) as f:
            model = f.read()
        self.tmp, self.ns, self.sh, port = service.start_server(
            wardex, "fsm" if finite else "smt", model)
        self.pid = self.sh.pid
        self.rpc = service.Rpc(port)
        self.id = 0

    def step(self, state):
        self.id += 1
        body = json.dumps({"jsonrpc": "2.0", "id": self.id, "method": "heartbeat",
                           "params": {"index": 0, "state": state}}).encode()
        reply = self.rpc.call(body)
        if not isinstance(reply, dict):
            return None, 0
        if "result" not in reply:
            return "error", 1
        return reply["result"], 0

    def close(self):
        self.rpc.sock.close()
        self.service.stop_server(self.ns, self.sh)


def block_figures(times):
    ordered = sorted(times)
    p99 = ordered[min(len(ordered) - 1, int(0.99 * len(ordered)))]
    return 1000 * sum(times) / len(times), 1000 * p99, ordered[-1]


def soak(wardex, name, beats, tmp, served=False):
    model, divisor, observation = CASES[name]
    beats = max(1, beats // divisor)
    smv = os.path.join(tmp, name + ".smv")
    with open(smv, "w") as f:
        f.write(model)
    monitor = (Served if served else Prompt)(wardex, smv, name in FINITE)
    label = name + (" (served)" if served else "")
    times, seen, memory, messages, slowest_beats = [], {}, [], 0, []
    began, block = time.monotonic(), 0
    for i in range(beats):
        start = time.monotonic()
        word, lines = monitor.step(observation(i))
        if word is None:
            raise SystemExit("%s: wardex ended at heartbeat %d" % (label, i))
        times.append(time.monotonic() - start)
        if len(slowest_beats) < SLOWEST or times[-1] > slowest_beats[-1][0]:
            load = "%.1f" % os.getloadavg()[0]
            slowest_beats = sorted(slowest_beats + [(times[-1], i, word, load)],
                                   reverse=True)[:SLOWEST]
        messages += lines
        seen[word] = seen.get(word, 0) + 1
        if i + 1 in CHECKPOINTS:
            memory.append((i + 1, rss_kib(monitor.pid)))
        if i + 1 in PROGRESS:
            mean, p99, slowest = block_figures(times[block:])
            print("%s: %d heartbeats after %.0f s: RSS %.1f MiB; since %d: mean %.1f ms, "
                  "p99 %.1f ms, slowest %.3f s" % (label, i + 1, time.monotonic() - began,
                                                   rss_kib(monitor.pid) / 1024, block, mean,
                                                   p99, slowest), flush=True)
            block = i + 1
    memory.append((beats, rss_kib(monitor.pid)))
    monitor.close()
    mean, p99, slowest = block_figures(times)
    rows = ", ".join("%d: %.1f MiB" % (k, v / 1024) for k, v in memory)
    growth = ""
    base = [v for k, v in memory if k == 10**4]
    if base and beats > 10**4:
        growth = "; +%.1f %% after 10^4" % (100.0 * (memory[-1][1] - base[0]) / base[0])
    print("%s: %d heartbeats %s; RSS %s%s; mean %.1f ms, p99 %.1f ms, slowest %.3f s; "
          "%d other lines" % (label, beats, seen, rows, growth, mean, p99, slowest, messages),
          flush=True)
    print("%s: slowest heartbeats: %s" % (label, "; ".join(
        "%.3f s at %d (load %s) observing %s, %s" % (t, i, load, observation(i), word)
        for t, i, word, load in slowest_beats)), flush=True)


def main():
    args = sys.argv[1:]
    served = "--served" in args
    args = [a for a in args if a != "--served"]
    if not args:
        raise SystemExit(__doc__)
    wardex = args[0]
    beats = int(args[1]) if len(args) > 1 else 10**6
    names = args[2:] or list(CASES)
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            soak(wardex, name, beats, tmp, served)


if __name__ == "__main__":
    main()
