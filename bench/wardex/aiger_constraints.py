#!/usr/bin/env python3
"""AIGER models with many invariant constraints through build_boolean_model,
against berkeley-abc reading the same file. Each generated model has 100
inputs and 100 latches (each latch's next value an input) and C constraints:
constraint k is the gate g_k = g_(k-1) AND (a latch literal), so that every
constraint's cone holds up to all the latches, as in models whose
constraints share one circuit. The models are written in the binary form
(the peer's reader takes no other; a run of the peer that reads nothing
stops the bench). One wardex per model runs read_aiger_model,
encode_variables and build_boolean_model; abc runs "read FILE; strash;
print_stats". Prints, per C, the processor seconds and peak memory of both
sides and the ratios (goal: time within 2 and memory within 4 of abc's at
C = 32,000).

Usage: aiger_constraints.py WARDEX [ABC] [SIZES...]
       (defaults berkeley-abc, sizes 4000 8000 16000 32000)
"""
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile


def write_model(path, inputs, latches, constraints):
    """Writes the model in the binary AIGER form, the one both sides read
    (berkeley-abc's reader takes no text form)."""
    rng = random.Random(1)
    ins = [2 * (i + 1) for i in range(inputs)]
    lat = [2 * (inputs + i + 1) for i in range(latches)]
    var = inputs + latches
    ands, cons = [], []
    prev = lat[0]
    for k in range(constraints):
        var += 1
        ands.append((2 * var, prev, lat[k % latches] ^ rng.randint(0, 1)))
        prev = 2 * var
        cons.append(2 * var + (k % 2))
    var += 1
    ands.append((2 * var, lat[0], lat[1]))
    out = bytearray(b"aig %d %d %d 0 %d 1 %d\n" % (var, inputs, latches, len(ands), constraints))
    out += b"".join(b"%d\n" % ins[i % inputs] for i in range(latches))
    out += b"%d\n" % (2 * var)
    out += b"".join(b"%d\n" % c for c in cons)
    for lhs, a, b in ands:
        # Each gate as the two deltas lhs - rhs0 and rhs0 - rhs1 (rhs0 >= rhs1),
        # seven bits a byte, low bits first.
        r0, r1 = max(a, b), min(a, b)
        for d in (lhs - r0, r0 - r1):
            while d >= 0x80:
                out.append((d & 0x7F) | 0x80)
                d >>= 7
            out.append(d)
    with open(path, "wb") as f:
        f.write(out)


def measure(command, expect=None):
    """Processor seconds and peak MB of one child run; with expect, a text
    its standard output must hold (berkeley-abc reports a file it could not
    read and still exits with 0)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if r.returncode != 0 or (expect is not None and expect not in r.stdout.decode()):
        sys.exit("failed: %s\n%s%s" % (" ".join(command), r.stdout.decode()[-2000:],
                                       r.stderr.decode()[-2000:]))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, int(r.stderr.decode().strip().split("\n")[-1]) / 1024.0


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    wardex = sys.argv[1]
    abc = sys.argv[2] if len(sys.argv) > 2 and not sys.argv[2].isdigit() else "berkeley-abc"
    sizes = [int(s) for s in sys.argv[2:] if s.isdigit()] or [4000, 8000, 16000, 32000]
    if shutil.which(abc) is None:
        sys.exit("%s not found (scripts/install-deps.sh installs berkeley-abc)" % abc)
    print("%8s %9s %9s %9s %9s %7s %7s" % ("C", "ours s", "ours MB", "abc s", "abc MB", "time", "mem"))
    with tempfile.TemporaryDirectory() as d:
        for c in sizes:
            model = os.path.join(d, "m%d.aig" % c)
            write_model(model, 100, 100, c)
            script = os.path.join(d, "c.cmd")
            with open(script, "w") as f:
                f.write("read_aiger_model -i %s\nencode_variables\nbuild_boolean_model\nquit\n" % model)
            ours = measure([wardex, "-quiet", "-source", script])
            peer = measure([abc, "-c", "read %s; strash; print_stats" % model],
                           "c=%d)" % c)
            print("%8d %9.2f %9.1f %9.2f %9.1f %7.1f %7.1f" %
                  (c, ours[0], ours[1], peer[0], peer[1], ours[0] / max(peer[0], 1e-3),
                   ours[1] / peer[1]), flush=True)


if __name__ == "__main__":
    main()
