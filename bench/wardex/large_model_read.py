#!/usr/bin/env python3
"""Reading and flattening large flat models: generated models of N lines
(a quarter each of Boolean variables, DEFINEs, init and next assignments)
run through read_model, flatten_hierarchy, encode_variables and
build_flat_model, one wardex per stage prefix. Prints the processor
seconds each stage adds (median of the runs) and, for each size, the
growth of the total against the previous size: a linear reading grows by
the size ratio.

Usage: large_model_read.py WARDEX [RUNS] [SIZES...]
       (defaults 3 runs, sizes 10^4 2*10^4 ... 10^6 lines)
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile

STAGES = ["read_model", "flatten_hierarchy", "encode_variables", "build_flat_model"]


def write_model(path, lines):
    """A flat model of about the given number of lines."""
    n = max(lines // 4, 2)
    with open(path, "w") as f:
        f.write("MODULE main\nVAR\n")
        for i in range(n):
            f.write("  x%d : boolean;\n" % i)
        f.write("DEFINE\n")
        for i in range(n):
            f.write("  d%d := x%d & !x%d;\n" % (i, i, (i + 1) % n))
        f.write("ASSIGN\n")
        for i in range(n):
            f.write("  init(x%d) := FALSE;\n" % i)
        for i in range(n):
            f.write("  next(x%d) := d%d | x%d;\n" % (i, i, (i * 7 + 3) % n))


def cpu_of(wardex, script):
    """Processor seconds of one wardex running the script."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    r = subprocess.run([wardex, "-quiet", "-source", script],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if r.returncode != 0:
        sys.exit("wardex failed on %s:\n%s" % (script, r.stderr.decode()[-2000:]))
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    wardex = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    sizes = [int(s) for s in sys.argv[3:]] or [10**4, 2 * 10**4, 5 * 10**4, 10**5,
                                               2 * 10**5, 5 * 10**5, 10**6]
    print("%9s %10s %10s %10s %10s %10s %8s" % ("lines", *[s[:10] for s in STAGES],
                                                  "total", "growth"))
    previous = None
    with tempfile.TemporaryDirectory() as d:
        for lines in sizes:
            model = os.path.join(d, "m%d.smv" % lines)
            write_model(model, lines)
            # The time of each stage prefix; a stage adds the difference.
            prefix = []
            for k in range(len(STAGES) + 1):
                script = os.path.join(d, "s%d_%d.cmd" % (lines, k))
                with open(script, "w") as s:
                    cmds = ["read_model -i " + model] + STAGES[1:k]
                    s.write("\n".join(cmds[:k]) + "\nquit\n")
                prefix.append(statistics.median(cpu_of(wardex, script) for _ in range(runs)))
            stages = [max(prefix[k + 1] - prefix[k], 0.0) for k in range(len(STAGES))]
            total = prefix[-1] - prefix[0]
            growth = ""
            if previous is not None and previous[1] > 0:
                growth = "%.2f/%.1f" % (total / previous[1], lines / previous[0])
            print("%9d %10.3f %10.3f %10.3f %10.3f %10.3f %8s" % (lines, *stages, total, growth),
                  flush=True)
            previous = (lines, total)


if __name__ == "__main__":
    main()
