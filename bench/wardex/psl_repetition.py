#!/usr/bin/env python3
"""A counted SERE repetition through check_pslspec: `always {a[*N]}` over a
model of one free Boolean variable, for N from 250 to 100,000, one wardex
per N. Prints the processor seconds, the peak memory, whether the property
was answered or refused (a rewriting past the bound of the SEREs is refused
with a message), and, for each answered N, the growth of the time against
the previous answered N as an exponent (time ~ N^k).

Usage: psl_repetition.py WARDEX [SIZES...]
       (default sizes 250 500 1000 2000 10000 40001 100000)
"""
import math
import os
import resource
import subprocess
import sys
import tempfile


def run(wardex, directory, n):
    """Processor seconds, peak kilobytes and the outcome of one run."""
    model = os.path.join(directory, "m.smv")
    with open(model, "w") as f:
        f.write("MODULE main\nVAR a : boolean;\n")
    script = os.path.join(directory, "c.cmd")
    with open(script, "w") as f:
        f.write("read_model -i %s\ngo\ncheck_pslspec -p \"always {a[*%d]}\"\nquit\n" % (model, n))
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    r = subprocess.run(["/usr/bin/time", "-f", "%M", wardex, "-quiet", "-source", script],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    err = r.stderr.decode()
    peak = int(err.strip().split("\n")[-1]) if err.strip() else 0
    out = r.stdout.decode()
    if "-- specification" in out:
        outcome = "answered"
    elif "rewrite into more than" in err:
        outcome = "refused"
    else:
        outcome = "failed (status %d)" % r.returncode
    return cpu, peak, outcome


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    wardex = sys.argv[1]
    sizes = [int(s) for s in sys.argv[2:]] or [250, 500, 1000, 2000, 10000, 40001, 100000]
    print("%8s %10s %10s %10s %8s" % ("N", "cpu s", "peak MB", "outcome", "growth"))
    previous = None
    with tempfile.TemporaryDirectory() as d:
        for n in sizes:
            cpu, peak, outcome = run(wardex, d, n)
            growth = ""
            if outcome == "answered":
                if previous is not None and previous[1] > 0 and cpu > 0:
                    growth = "N^%.1f" % (math.log(cpu / previous[1]) / math.log(n / previous[0]))
                previous = (n, cpu)
            print("%8d %10.2f %10.1f %10s %8s" % (n, cpu, peak / 1024.0, outcome, growth),
                  flush=True)


if __name__ == "__main__":
    main()
