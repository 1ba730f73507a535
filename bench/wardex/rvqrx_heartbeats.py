#!/usr/bin/env python3
"""The SMT monitor's heartbeats over long runs, through the shell.

Usage: rvqrx_heartbeats.py WARDEX [SCALE]

Three runs, each a command file fed to `wardex -quiet -source`, with the
shell's `time` command between blocks of heartbeats (it prints the time
since the last one), and the peak resident memory of the whole run:

- undecided: `G (b -> F !b)` beside a counter that never repeats a state
  (`unknown` is right at every heartbeat): the time of each heartbeat at
  the default budget, at the start and at the end of 2,000 heartbeats;
- partial: `G (x >= 0)` over two integers, 2,000 heartbeats observing x
  only, against the same run observing both: the time ratio;
- counter: a counter observed at each of 10,000 new values: the time per
  heartbeat at the start and at the end, and the resident memory after the
  first 1,000 heartbeats and at the end (from /proc while it runs).

SCALE (default 1) divides the heartbeat counts, for a quick look.
"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

UNDECIDED = """MODULE main
VAR c : integer; b : boolean;
INIT c = 0;
TRANS next(c) = c + 1;
LTLSPEC G (b -> F !b)
"""
PARTIAL = """MODULE main
VAR x : integer; y : integer;
LTLSPEC G (x >= 0)
"""
COUNTER = """MODULE main
VAR n : integer; x : integer;
INIT n = 0;
TRANS next(n) = n + 1;
LTLSPEC G (x >= 0)
"""


def run(wardex, model, beats, block, tmp, sample_at=None):
    """Runs the heartbeats; returns (block times in s, peak RSS in KiB,
    RSS sampled once the block sample_at has begun, in KiB)."""
    smv = os.path.join(tmp, "m.smv")
    with open(smv, "w") as f:
        f.write(model)
    cmd = os.path.join(tmp, "c.cmd")
    with open(cmd, "w") as f:
        f.write("go_qrx\nbuild_monitor -x -n 0\ntime\n")
        for i, state in enumerate(beats):
            f.write('heartbeat -x -n 0 -c "%s"\n' % state)
            if (i + 1) % block == 0:
                f.write("time\n")
        f.write("quit\n")
    proc = subprocess.Popen(["/usr/bin/time", "-f", "PEAK %M", wardex, "-quiet", "-source", cmd,
                             smv], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            stdin=subprocess.DEVNULL)
    samples = []

    def sample():
        # The child of /usr/bin/time is wardex.
        while proc.poll() is None:
            try:
                kids = open("/proc/%d/task/%d/children" % (proc.pid, proc.pid)).read().split()
                for k in kids:
                    for line in open("/proc/%s/status" % k):
                        if line.startswith("VmRSS:"):
                            samples.append((time.time(), int(line.split()[1])))
            except OSError:
                pass
            time.sleep(0.2)

    t = threading.Thread(target=sample)
    t.start()
    out, err = proc.communicate()
    t.join()
    blocks = [float(m) for m in re.findall(r"elapse: ([0-9.]+) seconds", out)][1:]
    peak = int(re.search(r"PEAK (\d+)", err).group(1))
    verdicts = {}
    for word in ("unknown", "true", "false", "error"):
        verdicts[word] = len(re.findall(r"^%s$" % word, out, re.M))
    return blocks, peak, samples, verdicts


def main():
    wardex = os.path.abspath(sys.argv[1])
    scale = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    with tempfile.TemporaryDirectory(prefix="rvqrx_bench_") as tmp:
        n = 2000 // scale
        beats = ["c = %d & %s" % (i, "b" if i % 2 == 0 else "!b") for i in range(n)]
        blocks, peak, _, v = run(wardex, UNDECIDED, beats, 100, tmp)
        print("undecided: %d heartbeats %s; ms per heartbeat, first 100: %.1f, last 100: %.1f, "
              "slowest block: %.1f; peak %d MiB" %
              (n, v, blocks[0] * 10, blocks[-1] * 10, max(blocks) * 10, peak // 1024))
        part, peak_p, _, _ = run(wardex, PARTIAL, ["x = %d" % (i % 5) for i in range(n)], 100, tmp)
        full, peak_f, _, _ = run(wardex, PARTIAL,
                                 ["x = %d & y = %d" % (i % 5, i % 3) for i in range(n)], 100, tmp)
        print("partial: %d heartbeats, x only %.2f s (%d MiB), x and y %.2f s (%d MiB): "
              "ratio %.2f; ms per heartbeat at the end: %.2f / %.2f" %
              (n, sum(part), peak_p // 1024, sum(full), peak_f // 1024, sum(part) / sum(full),
               part[-1] * 10, full[-1] * 10))
        m = 10000 // scale
        blocks, peak, samples, _ = run(wardex, COUNTER,
                                       ["n = %d & x = %d" % (i, i % 7) for i in range(m)], 500, tmp)
        start = time.time()
        # RSS after about the first tenth of the run against the end.
        total = sum(blocks)
        first = None
        if samples:
            t0 = samples[0][0]
            for ts, kib in samples:
                if ts - t0 >= total / 10:
                    first = kib
                    break
        last = samples[-1][1] if samples else 0
        print("counter: %d heartbeats of new values, ms per heartbeat, first 500: %.2f, last 500: "
              "%.2f; RSS after a tenth %s MiB, at the end %d MiB, peak %d MiB" %
              (m, blocks[0] * 2, blocks[-1] * 2, first // 1024 if first else "?", last // 1024,
               peak // 1024))
        del start


if __name__ == "__main__":
    main()
