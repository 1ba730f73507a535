#!/usr/bin/env python3
"""Generated monitors of models whose names no target takes as they are.

For every row of CASES the tool writes the monitor of a model whose
variables and constants are named with characters C and Python identifiers
cannot hold, target keywords, names of the C library and names the
generated code uses itself. Then:
  - the C monitor, compiled with gcc -Wall -Werror, and the Python module,
    over its C code compiled with cc -shared, run random observations
    through their typed fronts and must answer as the tool's heartbeat;
  - the FMI 2.0 and 3.0 units compile with cc -Wall -Werror.
The names the generated code takes are given by MANGLED: each field, local,
dict key and constant of the generated code is the model's name mangled.

Usage: names.py WARDEX FMI_HEADERS [FILTER]
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import differential as d  # noqa: E402

# model name -> name in C and Python generated code, C first when they differ.
MANGLED = {
    "a-b": "a_2d_b", "c$d": "c_24_d", "e#f": "e_23_f",
    "return": "return_", "lambda": ("lambda", "lambda_"), "None": ("None", "None_"),
    "input": "input_", "printf": "printf", "exit": "exit", "bits": "bits_",
    "input0": ("input0", "input0_"), "RV_value": "RV_value_", "memset": ("memset_", "memset"),
    "m.return": "m_return_", "m.a-b": "m_a_2d_b", "while": "while_",
    # constants
    "x-y": "x_2d_y", "int": ("int_", "int"), "EOF": ("EOF_", "EOF"), "state": ("state_", "state"),
    "Enum": ("Enum", "Enum_"), "free": ("free_", "free"),
}


def c_name(name):
    m = MANGLED.get(name, name)
    return m if isinstance(m, str) else m[0]


def py_name(name):
    m = MANGLED.get(name, name)
    return m if isinstance(m, str) else m[1]


def model(bools, values, prop):
    """A row: free Boolean variables named bools, an enumeration s of the
    given values, and the LTL property."""
    text = ("MODULE main\nVAR " + " ".join("%s : boolean;" % v for v in bools)
            + " s : {%s};\nASSIGN init(s) := %s;\nLTLSPEC %s\n"
            % (", ".join(values), values[0], prop))
    return text, dict([(v, [0, 1]) for v in bools] + [("s", values)])


CASES = {
    "characters": model(["a-b", "c$d", "e#f"], ["x-y", "int"], "G (a-b -> X (c$d | s = int))"),
    "keywords": model(["return", "lambda", "None", "input"], ["EOF", "state"],
                      "G (return -> X (lambda | s = EOF))"),
    "library": model(["printf", "exit", "memset", "RV_value"], ["Enum", "free"],
                     "G (printf | exit -> X s = free)"),
    "generated": model(["bits", "input0"], ["state", "x-y"], "G (bits -> X input0)"),
    # An observed input named like a C and Python keyword: the heartbeat
    # reads it as the input of the step into the observed state.
    "input_var": ("MODULE main\nIVAR while : boolean;\nVAR a-b : boolean; s : {EOF, x-y};\n"
                  "ASSIGN init(a-b) := FALSE; next(a-b) := while;\n"
                  "  init(s) := EOF; next(s) := a-b ? x-y : EOF;\n"
                  "LTLSPEC G (while -> X a-b)\n",
                  {"while": [0, 0, 1], "a-b": [0, 1], "s": ["EOF", "x-y"]}),
    "instance": ("MODULE cell(go)\nVAR return : boolean; a-b : boolean;\n"
                 "ASSIGN init(return) := FALSE; next(return) := go ? !return : return;\n"
                 "MODULE main\nVAR exit : boolean; m : cell(exit);\n"
                 "LTLSPEC G (exit & !m.return -> X m.return)\n",
                 {"exit": [0, 1], "m.return": [0, 1], "m.a-b": [0, 1]}),
}


def c_harness(seq, variables):
    lines = ['#include <stdio.h>', '#include "monc.h"', "",
             "struct step { RV_reset reset; monc_input_t in; };",
             "static const struct step steps[] = {"]
    for reset, obs in seq:
        fields = ", ".join(".%s = %s" % (c_name(v), c_name(x) if isinstance(x, str) else x)
                           for v, x in obs.items())
        lines.append("  {%d, {%s}}," % (reset, fields))
    lines += ["};", "", "int main(void)", "{", "  int loc = 0;",
              "  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {",
              "    monc_input_t in = steps[i].in;",
              "    printf(\"%d\\n\", (int)monc_scalar(&in, NULL, steps[i].reset, &loc));",
              "  }", "  return 0;", "}", ""]
    return "\n".join(lines)


def py_harness(seq):
    lines = ["import monp as m", "mon = m.Monitor()", "steps = ["]
    for reset, obs in seq:
        items = ", ".join("%r: %s" % (py_name(v), "m." + py_name(x) if isinstance(x, str) else x)
                          for v, x in obs.items())
        lines.append("  (%d, {%s})," % (reset, items))
    lines += ["]", "for reset, obs in steps:",
              "    print(mon.run(obs, m.RV_reset(reset)).value)", ""]
    return "\n".join(lines)


def check(wardex, headers, text, variables, work, seed):
    rng = random.Random(seed)
    seq = d.sequence(rng, variables, 12, [d.NO, d.NO, d.NO, d.HARD, d.SOFT])
    seq += d.reset_runs(rng, variables, 3)
    with open(os.path.join(work, "m.smv"), "w") as f:
        f.write(text)
    script = "read_model -i m.smv\ngo\nbuild_monitor -n 0\n"
    for lang, out in (("c", "monc"), ("python", "monp"), ("fmu2", "u2/"), ("fmu3", "u3/")):
        script += "generate_monitor -n 0 -L %s -o %s\n" % (lang, out)
    for reset, obs in seq:
        script += d.heartbeat(0, reset, obs, 3, reset == d.HARD, variables)
    code, out, err = d.run([wardex, "-int", "-quiet"], work, script + "quit\n")
    if code != 0 or err.strip():
        return ["tool run failed (%d): %s" % (code, err.strip())]
    tool = d.verdict_words(out)
    problems = d.run_c_and_python(work, c_harness(seq, variables), py_harness(seq), tool, seq)
    for unit in ("u2", "u3"):
        code, _, err = d.run(["cc", "-fPIC", "-shared", "-Wall", "-Werror", "-Wno-array-bounds",
                              "-Wno-unused-variable",
                              "-I" + headers, os.path.join(unit, "sources", "all.c"),
                              "-o", unit + ".so"], work)
        if code != 0:
            problems.append("%s does not compile: %s" % (unit, err[:2000]))
    return problems


def main():
    wardex = os.path.abspath(sys.argv[1])
    headers = os.path.abspath(sys.argv[2])
    filt = sys.argv[3] if len(sys.argv) > 3 else ""
    jobs = [(name, check, (headers, text, variables))
            for name, (text, variables) in CASES.items()]
    return d.run_jobs(wardex, jobs, filt, "codegen-names-", 3000)


if __name__ == "__main__":
    sys.exit(main())
