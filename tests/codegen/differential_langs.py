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

The start-up of the compilers and the JVM is paid once where the check stays
the same: every case's Java monitor (a package of its own) is compiled in one
javac run and played in one JVM, and the C++ harness's main, which does not
depend on the monitor, is compiled once and linked with each case's monitor.

Usage: differential_langs.py WARDEX [FILTER]
"""
import os
import random
import re
import sys
import tempfile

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


# The C++ harness: its main, the same for every monitor, and the step that
# each case compiles with its monitor.
CPP_MAIN = """#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int step(std::vector<long> &words, int reset);

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    int reset;
    in >> reset;
    std::vector<long> words;
    for (long w; in >> w;) words.push_back(w);
    std::printf("%d\\n", step(words, reset));
  }
  return 0;
}
"""

CPP_STEP = """#include "mon.hpp"

static rvsynth::mon m;

int step(std::vector<long> &words, int reset) {
  return (int)m.run(words, (rvsynth::RV_reset)reset);
}
"""

JAVA = """package %s;
import java.io.*;
import java.util.*;

public class Harness {
  public static void play(BufferedReader r, PrintStream out) throws IOException {
    Mon m = new Mon();
    for (String line; (line = r.readLine()) != null;) {
      String[] f = line.trim().split(" +");
      long[] words = new long[f.length - 1];
      for (int i = 1; i < f.length; ++i) words[i - 1] = Long.parseLong(f[i]);
      out.println(m.run(words, RV_reset.valueOfLabel(Integer.parseInt(f[0]))).label);
    }
  }

  public static void main(String[] args) throws IOException {
    play(new BufferedReader(new InputStreamReader(System.in)), System.out);
  }
}
"""

# Plays every case's Java monitor in one JVM: the arguments are pairs of a
# case's package and folder; each case reads java.in there and writes its
# verdicts to java.out, what it threw to java.err, and java.ok once it ends.
JAVA_BATCH = """package wardexbatch;
import java.io.*;

public class Batch {
  public static void main(String[] args) throws IOException {
    for (int i = 0; i + 1 < args.length; i += 2) {
      File dir = new File(args[i + 1]);
      try (BufferedReader in = new BufferedReader(new FileReader(new File(dir, "java.in")));
           PrintStream out = new PrintStream(new FileOutputStream(new File(dir, "java.out")))) {
        Class.forName(args[i] + ".Harness")
            .getMethod("play", BufferedReader.class, PrintStream.class).invoke(null, in, out);
      } catch (Throwable e) {
        Throwable t = e instanceof java.lang.reflect.InvocationTargetException ? e.getCause() : e;
        try (PrintStream err = new PrintStream(new FileOutputStream(new File(dir, "java.err")))) {
          t.printStackTrace(err);
        }
      }
      new File(dir, "java.ok").createNewFile();
    }
  }
}
"""

JAVA_SOURCES = ["RV_value.java", "RV_reset.java", "BaseMonitor.java", "Mon.java", "Harness.java"]
# Short runs: the JVM's start-up and its compiler threads cost more than the
# code they would speed up.
JVM_FLAGS = ["-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1"]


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


def step_lines(steps):
    return "".join("%d %s\n" % (r, " ".join(map(str, w))) for r, w in steps)


class Shared:
    """What the cases share, in a scratch folder of its own: the C++
    harness's main object, built on first use."""

    def __init__(self, folder):
        self.folder = folder
        self.cpp_main = None

    def cpp_main_object(self):
        if self.cpp_main is None:
            with open(os.path.join(self.folder, "hmain.cpp"), "w") as f:
                f.write(CPP_MAIN)
            code, _, err = d.run(["g++", "-Wall", "-Werror", "-c", "hmain.cpp", "-o", "hmain.o"],
                                 self.folder)
            if code != 0:
                raise RuntimeError("the C++ harness does not compile: " + err[:2000])
            self.cpp_main = os.path.join(self.folder, "hmain.o")
        return self.cpp_main


def run_lang(lang, work, steps, shared, partial=False):
    """Runs one language other than Java (which run_java plays for every
    case at once): (exit status, verdicts printed, errors)."""
    lines = step_lines(steps)
    if lang == "cpp":
        with open(os.path.join(work, "h.cpp"), "w") as f:
            f.write(CPP_STEP)
        code, _, err = d.run(["g++", "-Wall", "-Werror", "-o", "hcpp", "h.cpp", "mon.cpp",
                              shared.cpp_main_object()], work)
        return (code, "", err) if code else d.run(["./hcpp"], work, lines)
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
    pkg = "mpkg%d" % seed
    resets = [d.NO, d.NO, d.NO, d.HARD, d.SOFT]
    seqs = [d.sequence(rng, variables, 12, resets) for _ in range(3)]
    seqs.append(d.reset_runs(rng, variables, level))
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(text)
    code, out, err = d.run([wardex, "-int", "-quiet"], work,
                           generate_script(prop, "-l %d" % level, LANGS, pkg))
    if code != 0 or err.strip():
        return ["tool run failed (%d): %s" % (code, err.strip())]
    try:
        shown = c_words(work, seqs)
    except RuntimeError as e:
        return [str(e)]
    return prepared(work, pkg, shown, [step for s in seqs for step in s])


def generate_script(prop, options, langs, pkg):
    """The tool's script writing the C monitor and one per language (the
    Java one in package pkg)."""
    script = "read_model -i m.smv\ngo\nbuild_monitor -n %d\n" % prop
    script += "generate_monitor -n %d %s -L c -o monc\n" % (prop, options)
    for lang in langs:
        names = {"java": "-m %s -o Mon" % pkg, "llvm": "-m mmod -o mon"}.get(lang, "-o mon")
        script += "generate_monitor -n %d %s -L %s %s\n" % (prop, options, lang, names)
    return script + "quit\n"


class Pending:
    """A case whose monitors are written and whose C words are known: the
    languages still to compare, and the problems found so far per language."""

    def __init__(self, work, pkg, shown, flat, partial=False):
        self.work, self.pkg, self.partial = work, pkg, partial
        self.problems = {}
        if len(shown) != len(flat):
            self.mismatch = "C gave %d steps for %d" % (len(shown), len(flat))
            return
        self.mismatch = None
        self.steps = [(reset, words) for (reset, _), (words, _) in zip(flat, shown)]
        self.expected = [v for _, v in shown]

    def judge(self, lang, code, out, err):
        got = [int(x) for x in out.split()] if code == 0 else []
        if code != 0 or got != self.expected:
            self.problems[lang] = "%s: exit %d, verdicts %s, C %s; %s" % (
                lang, code, got, self.expected, err[-1500:])

    def run_native(self, shared):
        """Every language but Java, one after another."""
        if self.mismatch is None:
            for lang in LANGS:
                if lang != "java":
                    self.judge(lang, *run_lang(lang, self.work, self.steps, shared, self.partial))

    def report(self):
        if self.mismatch is not None:
            return [self.mismatch]
        return [self.problems[lang] for lang in LANGS if lang in self.problems]


def prepared(work, pkg, shown, flat, partial=False):
    """The case with every language but Java compared (settle plays Java)."""
    case = Pending(work, pkg, shown, flat, partial)
    case.run_native(SHARED)
    return case


def run_java(shared, cases):
    """Compiles the Java monitors of the cases in one javac run (each case a
    package of its own) and plays them in one JVM; a case javac refuses is
    compiled again alone for its own messages, and the others still run."""
    classes = os.path.join(shared.folder, "classes")
    with open(os.path.join(shared.folder, "Batch.java"), "w") as f:
        f.write(JAVA_BATCH)
    for c in cases:
        with open(os.path.join(c.work, "Harness.java"), "w") as f:
            f.write(JAVA % c.pkg)
        with open(os.path.join(c.work, "java.in"), "w") as f:
            f.write(step_lines(c.steps))
    javac = ["javac"] + ["-J" + flag for flag in JVM_FLAGS] + ["-d", classes]
    code, _, err = d.run(javac + ["Batch.java"] + [os.path.join(c.work, src) for c in cases
                                                   for src in JAVA_SOURCES], shared.folder)
    runnable = cases
    if code != 0:
        runnable = []
        for c in cases:
            code, _, err = d.run(javac + JAVA_SOURCES, c.work)
            if code != 0:
                c.judge("java", code, "", err)
            else:
                runnable.append(c)
        code, _, err = d.run(javac + ["Batch.java"], shared.folder)
        if code != 0:
            raise RuntimeError("the Java harness does not compile: " + err[:2000])
    if not runnable:
        return
    args = [a for c in runnable for a in (c.pkg, c.work)]
    jvm_code, _, jvm_err = d.run(["java"] + JVM_FLAGS + ["-cp", classes, "wardexbatch.Batch"] + args,
                                 shared.folder)
    for c in runnable:
        def read(name):
            path = os.path.join(c.work, name)
            if not os.path.exists(path):
                return None
            with open(path) as f:
                return f.read()
        if read("java.ok") is None:
            c.judge("java", jvm_code or 1, "", "the JVM stopped before this case ended: " + jvm_err)
        elif read("java.err") is not None:
            c.judge("java", 1, "", read("java.err"))
        else:
            c.judge("java", 0, read("java.out"), "")


def check_partial(wardex, model, prop, work, seed):
    """Partial observations (-p): the C monitor packs them in base 3 from its
    masks, and every language looks the same words up in its tables."""
    text, variables = d.MODELS[model]
    rng = random.Random(seed)
    pkg = "mpkg%d" % seed
    seq = d.partial_sequence(rng, variables, 40) + d.partial_reset_runs(rng, variables)
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(text)
    code, out, err = d.run([wardex, "-int", "-quiet"], work,
                           generate_script(prop, "-p", LANGS, pkg))
    if code != 0 or err.strip():
        return ["tool run failed (%d): %s" % (code, err.strip())]
    try:
        shown = c_words(work, [seq], d.c_partial_harness(seq, variables))
    except RuntimeError as e:
        return [str(e)]
    return prepared(work, pkg, shown, seq, True)


def settle(results):
    """Plays the Java monitors of every case whose others ran; each case's
    problems."""
    run_java(SHARED, [r for r in results if isinstance(r, Pending) and r.mismatch is None])
    return [r.report() if isinstance(r, Pending) else r for r in results]


def main():
    global SHARED
    wardex = os.path.abspath(sys.argv[1])
    filt = sys.argv[2] if len(sys.argv) > 2 else ""
    jobs = [("%s/%d/l%d" % (m, p, l), check_case, (m, p, l)) for m, p, l in d.CASES]
    jobs += [("%s/%d/partial" % (m, p), check_partial, (m, p)) for m, p in d.PARTIAL_CASES]
    with tempfile.TemporaryDirectory(prefix="codegen-langs-shared-") as folder:
        SHARED = Shared(folder)
        return d.run_jobs(wardex, jobs, filt, "codegen-langs-", 2000, settle)


if __name__ == "__main__":
    sys.exit(main())
