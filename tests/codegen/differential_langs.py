#!/usr/bin/env python3
"""Generated C++, Java, Common Lisp, Prolog and LLVM IR monitors against the C
monitor.

For every (model, property, level) row of differential.py's CASES the tool
writes the monitor in C and in each further language. The C monitor runs
random observation sequences with resets through its scalar front and prints,
per step, the packed observation words it looked up and its verdict; every
other monitor is fed the same words and resets, and must give the same
verdicts at every step (errors included: each keeps its location). The rows
of differential.py's PARTIAL_CASES do the same with partial observations
(-p): the C monitor packs them in base 3 from its masks.

Usage: differential_langs.py WARDEX [FILTER]
"""
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import differential as d  # noqa: E402

LANGS = ["cpp", "java", "lisp", "prolog", "llvm"]


def c_words(work, seqs, harness=None):
    """The C monitor's (words, verdict) per step: its scalar front is made
    to print the words it packs before each lookup. The harness runs seqs
    (differential.py's C harness unless another is given)."""
    with open(os.path.join(work, "monc.c")) as f:
        text = f.read()
    text, n = re.subn(r"\n  return monc_internal\(inputs, (\d+), ",
                      r"\n  show(inputs, \1);\n  return monc_internal(inputs, \1, ", text)
    if n != 1:
        raise RuntimeError("no scalar lookup in monc.c")
    show = ("#include <stdio.h>\nstatic void show(const long *w, int n)\n"
            "{ for (int i = 0; i < n; ++i) printf(\"%ld \", w[i]); }\n")
    with open(os.path.join(work, "monc_shown.c"), "w") as f:
        f.write(show + text)
    harness = (harness or d.c_harness(seqs)).replace('#include "monc.h"', '#include "monc.h"\n'
                                                     '#include "monc_shown.c"')
    with open(os.path.join(work, "words.c"), "w") as f:
        f.write(harness)
    code, _, err = d.run(["gcc-12", "-o", "words", "words.c"], work)
    if code != 0:
        raise RuntimeError("C monitor does not compile: " + err[:2000])
    code, out, err = d.run(["./words"], work)
    steps = []
    for line in out.splitlines():
        nums = [int(x) for x in line.split()]
        steps.append((nums[:-1], nums[-1]))
    return steps


CPP = """#include "mon.hpp"
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main() {
  rvsynth::mon m;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    int reset;
    in >> reset;
    std::vector<long> words;
    for (long w; in >> w;) words.push_back(w);
    std::printf("%d\\n", (int)m.run(words, (rvsynth::RV_reset)reset));
  }
  return 0;
}
"""

JAVA = """package mpkg;
import java.io.*;
import java.util.*;

public class Harness {
  public static void main(String[] args) throws IOException {
    BufferedReader r = new BufferedReader(new InputStreamReader(System.in));
    Mon m = new Mon();
    for (String line; (line = r.readLine()) != null;) {
      String[] f = line.trim().split(" +");
      long[] words = new long[f.length - 1];
      for (int i = 1; i < f.length; ++i) words[i - 1] = Long.parseLong(f[i]);
      System.out.println(m.run(words, RV_reset.valueOfLabel(Integer.parseInt(f[0]))).label);
    }
  }
}
"""


def lisp_harness(steps):
    resets = {d.NO: ":none", d.HARD: ":hard", d.SOFT: ":soft"}
    data = " ".join("(%s (%s))" % (resets[r], " ".join(map(str, w))) for r, w in steps)
    return ("(defpackage :rvsynth (:use :cl))\n(load \"mon.lisp\")\n(in-package :rvsynth)\n"
            "(let ((m (make-instance 'mon)))\n"
            "  (loop for (reset words) in '(%s) do\n"
            "    (format t \"~d~%%\" (ecase (run m words reset)\n"
            "                         (:unknown 0) (:true 1) (:false 2) (:error 3)))))\n" % data)


def prolog_harness(steps):
    resets = {d.NO: "no_reset", d.HARD: "hard_reset", d.SOFT: "soft_reset"}
    data = ", ".join("%s-[%s]" % (resets[r], ", ".join(map(str, w))) for r, w in steps)
    return (":- use_module(mon).\n:- initialization(main, main).\n"
            "code(unknown, 0). code(true, 1). code(false, 2). code(error, 3).\n"
            "play([], _).\n"
            "play([R-W|T], L) :- mon(W, R, L, V, NL), code(V, C), format(\"~d~n\", [C]),\n"
            "    play(T, NL).\n"
            "main :- play([%s], 0).\n" % data)


def llvm_harness(width, wide):
    """The words are i32, or i64 (wide) under partial observations."""
    word, conv = ("long", "%ld") if wide else ("int", "%d")
    return """#include <stdio.h>

int mon_ex(%s (*states)[%d], int width, int reset, int *loc);

int main(void)
{
  int loc = 0, reset;
  %s words[%d];
  while (scanf("%%d", &reset) == 1) {
    for (int i = 0; i < %d; ++i)
      if (scanf("%s", &words[i]) != 1) return 1;
    printf("%%d\\n", mon_ex(&words, %d, reset, &loc));
  }
  return 0;
}
""" % (word, width, word, width, width, conv, width)


def run_lang(lang, work, steps, partial=False):
    lines = "".join("%d %s\n" % (r, " ".join(map(str, w))) for r, w in steps)
    if lang == "cpp":
        with open(os.path.join(work, "h.cpp"), "w") as f:
            f.write(CPP)
        code, _, err = d.run(["g++", "-Wall", "-Werror", "-o", "hcpp", "h.cpp", "mon.cpp"], work)
        return (code, "", err) if code else d.run(["./hcpp"], work, lines)
    if lang == "java":
        with open(os.path.join(work, "Harness.java"), "w") as f:
            f.write(JAVA)
        srcs = ["RV_value.java", "RV_reset.java", "BaseMonitor.java", "Mon.java", "Harness.java"]
        code, _, err = d.run(["javac", "-d", "classes"] + srcs, work)
        return (code, "", err) if code else d.run(["java", "-cp", "classes", "mpkg.Harness"],
                                                   work, lines)
    if lang == "lisp":
        with open(os.path.join(work, "h.lisp"), "w") as f:
            f.write(lisp_harness(steps))
        return d.run(["sbcl", "--script", "h.lisp"], work)
    if lang == "llvm":
        with open(os.path.join(work, "hl.c"), "w") as f:
            f.write(llvm_harness(len(steps[0][1]), partial))
        code, _, err = d.run(["clang-14", "-c", "mmod.ll", "-o", "mmod.o"], work)
        if code == 0:
            code, _, err = d.run(["gcc", "-Wall", "-Werror", "-o", "hl", "hl.c", "mmod.o"], work)
        return (code, "", err) if code else d.run(["./hl"], work, lines)
    with open(os.path.join(work, "h.pl"), "w") as f:
        f.write(prolog_harness(steps))
    return d.run(["swipl", "h.pl"], work)


def check_case(wardex, model, prop, level, work, seed):
    text, variables = d.MODELS[model]
    rng = random.Random(seed)
    resets = [d.NO, d.NO, d.NO, d.HARD, d.SOFT]
    seqs = [d.sequence(rng, variables, 12, resets) for _ in range(3)]
    seqs.append(d.reset_runs(rng, variables, level))
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(text)
    code, out, err = d.run([wardex, "-int", "-quiet"], work,
                           generate_script(prop, "-l %d" % level, LANGS))
    if code != 0 or err.strip():
        return ["tool run failed (%d): %s" % (code, err.strip())]
    try:
        shown = c_words(work, seqs)
    except RuntimeError as e:
        return [str(e)]
    return compare_langs(work, LANGS, shown, [step for s in seqs for step in s])


def generate_script(prop, options, langs):
    """The tool's script writing the C monitor and one per language."""
    script = "read_model -i m.smv\ngo\nbuild_monitor -n %d\n" % prop
    script += "generate_monitor -n %d %s -L c -o monc\n" % (prop, options)
    for lang in langs:
        names = {"java": "-m mpkg -o Mon", "llvm": "-m mmod -o mon"}.get(lang, "-o mon")
        script += "generate_monitor -n %d %s -L %s %s\n" % (prop, options, lang, names)
    return script + "quit\n"


def compare_langs(work, langs, shown, flat, partial=False):
    """Runs every language on the words the C monitor packed for flat; the
    problems where a verdict differs from the C monitor's."""
    if len(shown) != len(flat):
        return ["C gave %d steps for %d" % (len(shown), len(flat))]
    steps = [(reset, words) for (reset, _), (words, _) in zip(flat, shown)]
    expected = [v for _, v in shown]
    problems = []
    for lang in langs:
        code, out, err = run_lang(lang, work, steps, partial)
        got = [int(x) for x in out.split()] if code == 0 else []
        if code != 0 or got != expected:
            problems.append("%s: exit %d, verdicts %s, C %s; %s" % (lang, code, got, expected,
                                                                   err[-1500:]))
    return problems


def check_partial(wardex, model, prop, work, seed):
    """Partial observations (-p): the C monitor packs them in base 3 from its
    masks, and every language looks the same words up in its tables."""
    text, variables = d.MODELS[model]
    rng = random.Random(seed)
    seq = d.partial_sequence(rng, variables, 40) + d.partial_reset_runs(rng, variables)
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(text)
    code, out, err = d.run([wardex, "-int", "-quiet"], work, generate_script(prop, "-p", LANGS))
    if code != 0 or err.strip():
        return ["tool run failed (%d): %s" % (code, err.strip())]
    try:
        shown = c_words(work, [seq], d.c_partial_harness(seq, variables))
    except RuntimeError as e:
        return [str(e)]
    return compare_langs(work, LANGS, shown, seq, True)


def main():
    wardex = os.path.abspath(sys.argv[1])
    filt = sys.argv[2] if len(sys.argv) > 2 else ""
    jobs = [("%s/%d/l%d" % (m, p, l), check_case, (m, p, l)) for m, p, l in d.CASES]
    jobs += [("%s/%d/partial" % (m, p), check_partial, (m, p)) for m, p in d.PARTIAL_CASES]
    return d.run_jobs(wardex, jobs, filt, "codegen-langs-", 2000)


if __name__ == "__main__":
    sys.exit(main())
