#!/usr/bin/env python3
"""write_trace_exec_c_model and the program it writes, case by case.

The writer: its usage, the names and numbers it gives (a define m.d is the C
variable m_046d, {a, 3, b} numbered 1, 3, 2, no Enumerative member without
enumerations, no completeness call with -r), and its refusals, which leave no
file and an existing file untouched. The program: hand-written traces with
the options -d, -c and -h, missing symbols, values split by the parser, a
reached FAILURE; and a corpus of damaged traces, each a message and status 1,
read by the program built again with -fsanitize=address,undefined, which
must report nothing.

    texec_cases.py WARDEX LIBDIR
"""
import os
import subprocess
import sys
import tempfile

FAILS = []


def check(cond, what):
    if not cond:
        FAILS.append(what)


def run(cmd, stdin=None, env=None):
    return subprocess.run(cmd, capture_output=True, text=True, env=env,
                          input=stdin if stdin is not None else "")


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def wardex(tool, tmp, model, commands):
    smv = os.path.join(tmp, "w.smv")
    write(smv, model)
    write(os.path.join(tmp, "w.cmd"), "\n".join(commands + ["quit"]) + "\n")
    return run([tool, "-quiet", "-source", os.path.join(tmp, "w.cmd"), smv])


# The model of the program cases: a state Boolean, a range, a word, an
# enumeration, two inputs, defines with and without next, and a case with no
# branch for a y outside its range (FAILURE).
MODEL = """MODULE main
VAR
  b : boolean;
  x : 0..3;
  w : unsigned word[3];
  e : {lo, 5, hi};
IVAR
  i : boolean;
  y : 0..3;
DEFINE
  d := x + 1;
  dn := next(x) > x;
ASSIGN
  init(x) := 0;
  next(x) := case i & x < 3 : x + 1; TRUE : x; esac;
  next(b) := case y <= 1 : TRUE; y = 2 | y = 3 : FALSE; esac;
  next(w) := w + 0ud3_1;
"""


def trace(nodes):
    """A trace in the XML format: each node (state, combinatorial, input)."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<counter-example type="1" id="1" desc="hand">']
    for k, (state, comb, inp) in enumerate(nodes):
        out.append("<node>")
        for tag, vals in (("state", state), ("combinatorial", comb), ("input", inp)):
            out.append(f'<{tag} id="{k + 1}">')
            out += [f'<value variable="{n}">{v}</value>' for n, v in vals.items()]
            out.append(f"</{tag}>")
        out.append("</node>")
    out.append("</counter-example>")
    return "\n".join(out) + "\n"


def good():
    """Two states: x goes 0 -> 1 with i, b becomes TRUE with y = 0."""
    return [
        [{"b": "FALSE", "x": "0", "w": "0ud3_7", "e": "lo", "d": "1"}, {"dn": "TRUE"},
         {"i": "TRUE", "y": "0"}],
        [{"b": "TRUE", "x": "1", "w": "0ud3_0", "e": "5", "d": "2"}, {}, {"i": "FALSE", "y": "0"}],
    ]


def changed(f):
    nodes = good()
    f(nodes)
    return trace(nodes)


def writer_cases(tool, tmp):
    out = os.path.join(tmp, "out.c")
    # The names and numbers of the generated code.
    r = wardex(tool, tmp, "MODULE sub\nVAR v : boolean;\nDEFINE d := !v;\n"
               "MODULE main\nVAR m : sub;\n  e : {a, 3, b};\n",
               ["go", f"write_trace_exec_c_model -f {out}"])
    text = open(out).read() if os.path.exists(out) else ""
    check("boolean m_046d = 0;" in text, "a define m.d is declared as m_046d")
    check('getVarIndex("m.d")' in text, "the define is read by its string form")
    check(all(f"{c}," in text or f"{c}}}" in text for c in ("___a=1", "___3=3", "___b=2")),
          "{a, 3, b} is numbered 1, 3, 2")
    check("check_completeness((Types*)NULL == next);" in text, "the completeness call")
    check('Generated file "' + out + '"' in r.stderr and "-lwardex -lexpat -lm" in r.stderr,
          "the writer's messages")
    os.remove(out)
    r = wardex(tool, tmp, "MODULE main\nVAR b : boolean;\n  w : signed word[4];\n"
               "  x : {0, 1, 2};\nASSIGN next(w) := w - 0sd4_1;\n",
               ["go", f"write_trace_exec_c_model -r -f {out}"])
    text = open(out).read() if os.path.exists(out) else ""
    check("Enumerative" not in text and "big_enumeration" not in text,
          "no Enumerative member without enumerations")
    check("check_completeness((Types*)NULL == next);" not in text, "-r: no completeness call")
    check("int Integer;" in text, "{0, 1, 2} is an integer")

    # Refusals: no file, an existing one untouched.
    write(out, "keep me\n")
    refusals = [
        ("MODULE main\nVAR b : boolean;\nFROZENVAR f : boolean;\n", "-f " + out,
         "Unsupported variable kind!"),
        ("MODULE main\nVAR w : unsigned word[4];\n  v : signed word[4];\n"
         "ASSIGN next(v) := signed(w);\n", "-f " + out, "CAST_SIGNED"),
        ("MODULE main\nVAR b : boolean;\n", "-f " + tmp + "/no/such/dir/x.c",
         "Unable to open nor create the output file."),
        ("MODULE main\nVAR b : boolean;\n", "", "usage: write_trace_exec_c_model"),
        ("MODULE main\nVAR b : boolean;\n", f"-f {out} extra", "usage: write_trace_exec_c_model"),
        ("MODULE main\nVAR b : boolean;\n", "-h", "  -r \t\t Remove completness check"),
        ("MODULE main\nVAR b : boolean;\n", "-x", "  -f <fname>\t Write the C execution"),
    ]
    for model, args, message in refusals:
        r = wardex(tool, tmp, model, ["go", f"write_trace_exec_c_model {args}", "echo after"])
        check(message in r.stderr, f"write_trace_exec_c_model {args}: {message!r}\n{r.stderr}")
        check("after" not in r.stdout, f"write_trace_exec_c_model {args} fails")
        check(open(out).read() == "keep me\n", f"write_trace_exec_c_model {args}: file untouched")
    # Without a built model.
    r = wardex(tool, tmp, "MODULE main\nVAR b : boolean;\n",
               [f"write_trace_exec_c_model -f {out}", "echo after"])
    check("after" not in r.stdout and open(out).read() == "keep me\n",
          "no model built: a failure, the file untouched")


def program_cases(tool, lib, tmp):
    src = os.path.join(tmp, "r.c")
    wardex(tool, tmp, MODEL, ["go", f"write_trace_exec_c_model -f {src}"])
    exe = os.path.join(tmp, "r")
    san = os.path.join(tmp, "r_san")
    for target, extra in ((exe, []), (san, ["-fsanitize=address,undefined",
                                            "-fno-sanitize-recover=all"])):
        cc = run(["gcc", "-std=c11", "-Wall", "-Werror", "-g", src, "-o", target, f"-L{lib}",
                  "-lwardex", "-lexpat", "-lm"] + extra)
        check(cc.returncode == 0, f"gcc {' '.join(extra)}: {cc.stderr[:2000]}")
        if cc.returncode != 0:
            return
    env = dict(os.environ, LD_LIBRARY_PATH=lib, ASAN_OPTIONS="detect_leaks=0")
    ok = " -- The given trace is compatible with the given model. --"

    def drop(node, section, name):
        return lambda n: n[node][section].pop(name)

    def put(node, section, name, value):
        return lambda n: n[node][section].__setitem__(name, value)

    incomplete = " --   Incomplete trace given!   --"
    cases = [
        # (name, options, trace text, status, expected lines)
        ("a run", [], trace(good()), 0, [ok]),
        ("a run from the standard input", ["-"], trace(good()), 0, [ok]),
        ("one node: INIT", [], trace([[{"x": "1", "b": "TRUE", "w": "0ud3_0", "e": "lo",
                                         "d": "2"}, {}, {}]]), 1,
         [" -- Trace incorrect for the given model from state 1. --",
          " --    The problem was caused by an unmatching INIT    --"]),
        ("TRANS", [], changed(put(1, 0, "w", "0ud3_1")), 1,
         [" -- Trace incorrect for the given model from state 1. --",
          " --   The problem was caused by an unmatching TRANS    --",
          '"next(w) := w + 0ud3_1"']),
        ("DEFINE", [], changed(put(1, 0, "d", "3")), 1,
         [" -- Trace incorrect for the given model from state 2. --",
          " --   The problem was caused by an unmatching DEFINE   --", '"d = x + 1"']),
        ("-d: defines not compared", ["-d"], changed(put(1, 0, "d", "3")), 0, [ok]),
        ("a define with next, at the last state", [], changed(put(1, 1, "dn", "TRUE")), 0, [ok]),
        ("a missing state variable", [], changed(drop(0, 0, "x")), 1,
         [incomplete, " --   In state 1 there is no symbol 'x'  --"]),
        ("a missing input at the last state", [], changed(drop(1, 2, "i")), 0, [ok]),
        ("a missing input before", [], changed(drop(0, 2, "i")), 1,
         [" --   In state 1 there is no symbol 'i'  --"]),
        ("a missing define", [], changed(drop(0, 0, "d")), 0, [ok]),
        ("-c: a missing define", ["-c"], changed(drop(0, 0, "d")), 1,
         [incomplete, " --   In state 1 there is no symbol 'd'  --"]),
        ("a value in three pieces", [], changed(put(1, 0, "b", "TR&#85;E")), 0, [ok]),
        ("a reached FAILURE", [], changed(put(0, 2, "y", "4")), 1,
         ["Error, reached FAILURE node!"]),
        ("-h", ["-h"], "", 0, [" This is a generated tessel trace verifier", " Usage:"]),
        ("an unreadable file", ["/no/such/trace.xml"], "", 1,
         ["Unable to open the specified file."]),
        # The damaged traces.
        ("an empty file", [], "", 1, ["The given XML trace file is not sintactically correct!"]),
        ("a cut trace", [], trace(good())[:300], 1,
         ["The given XML trace file is not sintactically correct!"]),
        ("a value of 128 characters", [], changed(put(0, 0, "e", "h" * 128)), 1,
         ["Error, the value of symbol 'e' is longer than 127 characters!"]),
        ("a value of 127 characters", [], changed(put(0, 0, "e", "h" * 127)), 1,
         ["is not a value of symbol 'e'!"]),
        ("a long value in pieces", [], changed(put(0, 0, "x", "&#49;" * 200)), 1,
         ["Error, the value of symbol 'x' is longer than 127 characters!"]),
        ("a value without variable", [],
         trace(good()).replace('<value variable="b">', "<value>", 1), 1,
         ["Error, a value element has no variable attribute!"]),
        ("an unknown name", [], changed(put(0, 0, "zz", "1")), 1,
         ["Error, 'zz' is not a symbol of the model!"]),
        ("an empty name", [], changed(put(0, 0, "", "1")), 1,
         ["Error, '' is not a symbol of the model!"]),
    ]
    # Texts that are no value of their symbol's type.
    cases += [(f"{text!r} for {name}", [], changed(put(0, 0, name, text)), 1,
               [f"Error, '{text}' is not a value of symbol '{name}'!"])
              for name, text in (("e", "h"), ("x", "abc"), ("w", "0x7"), ("w", "0u"))]
    cases += [
        ("no node", [], '<?xml version="1.0"?>\n<counter-example/>\n', 1,
         ["The given XML trace has no state!"]),
    ]
    for name, options, text, status, lines in cases:
        path = os.path.join(tmp, "t.xml")
        write(path, text)
        for program in (exe, san):
            if options == ["-"]:
                r = run([program], stdin=text, env=env)
            else:
                args = options if options and options[0].startswith("/") else options + [path]
                if options == ["-h"]:
                    args = ["-h"]
                r = run([program] + args, env=env)
            what = f"{name} ({os.path.basename(program)})"
            check(r.returncode == status, f"{what}: status {r.returncode}\n{r.stdout}{r.stderr}")
            for line in lines:
                check(line in r.stdout, f"{what}: {line!r} not in\n{r.stdout}")
            check("runtime error" not in r.stderr and "Sanitizer" not in r.stderr,
                  f"{what}: sanitizer report\n{r.stderr[:2000]}")
    # Without the completeness call, a missing variable keeps its last value.
    src_r = os.path.join(tmp, "rr.c")
    wardex(tool, tmp, MODEL, ["go", f"write_trace_exec_c_model -r -f {src_r}"])
    run(["gcc", "-std=c11", "-Wall", "-Werror", src_r, "-o", exe + "r", f"-L{lib}", "-lwardex",
         "-lexpat", "-lm"])
    write(os.path.join(tmp, "t.xml"), changed(drop(0, 2, "y")))
    r = run([exe + "r", os.path.join(tmp, "t.xml")], env=env)
    check("Incomplete" not in r.stdout, f"-r: no completeness check\n{r.stdout}")


def main():
    tool, lib = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        writer_cases(tool, tmp)
        program_cases(tool, lib, tmp)
    for f in FAILS:
        print("FAIL:", f)
    print(f"texec_cases: {len(FAILS)} failures")
    return 1 if FAILS else 0


if __name__ == "__main__":
    sys.exit(main())
