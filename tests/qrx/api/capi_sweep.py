#!/usr/bin/env python3
"""Writes the cases of the C-interface sweep: one call of every function the
solver's, the SMT IC3 engine's and the AIG engines' C headers declare, once
with zero or NULL for every argument ("null"), once with valid handles and
zero or NULL for the rest ("handles"), and once with valid handles and
hostile values (a term of another environment, a Boolean where a number is
wanted, a width of 2^40, a negative number, a garbage text and file:
"hostile"). Each case is a C++ block of capi_sweep.cpp's switch; a case of
the first pass also names the failure value its call owes.

    capi_sweep.py SOURCE_DIR OUTPUT
"""
import re
import sys

HEADERS = ["qrx/api/quorix.h", "qrx/ic3/api/qrxic3.h", "tenic3/api/tenic3.h"]
# Calls that cannot be given garbage by their contract: freeing (a pointer
# the library handed out), closing a descriptor, starting a process.
SKIP = {"qrx_free", "tenic3_free", "qrx_close_fd", "qrx_subprocess_popen"}


def prototypes(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"typedef[^;]*;", "", text)
    text = re.sub(r"struct\s+\w+\s*\{.*?\};", "", text, flags=re.S)
    text = re.sub(r"^\s*#[^\n]*", "", text, flags=re.M)
    found = []
    for m in re.finditer(r"([A-Za-z_][\w\s\*]*?)\b(\w+)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*;",
                         text):
        ret, name, args = m.group(1).strip(), m.group(2), m.group(3).strip()
        if name.startswith(("qrx_", "tenic3_")):
            found.append((" ".join(ret.split()), name, " ".join(args.split())))
    return found


def split_args(args):
    if args in ("", "void"):
        return []
    parts, depth, cur = [], 0, ""
    for ch in args:
        depth += ch == "("
        depth -= ch == ")"
        if ch == "," and depth == 0:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    parts.append(cur.strip())
    return parts


def arg_type(p):
    if "(" in p:
        return "fn"
    if re.match(r"const\s+char\s*\*\s*\*", p):
        return "cchar**"
    p = re.sub(r"\bconst\b", "", p).strip()
    m = re.match(r"(.*?)(\w+)(\s*\[\d*\])?$", p)
    ty = "".join(m.group(1).split())
    if m.group(3):
        ty += "*"
    return ty


HANDLES = {"qrx_env": "E", "qrx_config": "C", "qrx_ic3": "H", "tenic3_t*": "T", "aiger*": "AIG"}
# Per type: the value of the null, handles and hostile passes.
VALUES = {
    "fn": ("nullptr", "nullptr", "nullptr"),
    "qrx_term": ("nullptr", "nullptr", None),  # hostile: B, X or O in turn
    "qrx_type": ("nullptr", "nullptr", "BT"),
    "qrx_decl": ("nullptr", "nullptr", "BD"),
    "qrx_term*": ("nullptr", "nullptr", "TA"),
    "qrx_type*": ("nullptr", "nullptr", "TYA"),
    "qrx_decl*": ("nullptr", "nullptr", "DA"),
    "char*": ("nullptr", "nullptr", "(char*)BADS"),
    "char**": ("nullptr", "nullptr", "(char**)SA"),
    "cchar**": ("nullptr", "nullptr", "SA"),
    "char*const*": ("nullptr", "nullptr", "(char* const*)SA"),
    "size_t": ("0", "0", "HUGE"),
    "unsigned": ("0", "0", "4000000000u"),
    "int": ("0", "0", "-7"),
    "FILE*": ("nullptr", "nullptr", "BADF"),
    "mpz_t": ("nullptr", "nullptr", "MZ"),
    "mpq_t": ("nullptr", "nullptr", "MQ"),
}
# The failure value of the calls returning a number, where the headers give
# one other than -1.
NUMBER_FAILURE = {
    "qrx_term_id": 0, "qrx_term_arity": 0, "qrx_type_id": 0, "qrx_decl_id": 0,
    "qrx_decl_get_arity": 0, "qrx_proof_id": 0, "qrx_model_iterator_has_next": 0,
    "qrx_ic3_get_property_kind": 0, "qrx_ic3_witness_failure": 0,
    "qrx_ic3_set_learnt_info": 1, "qrx_to_smtlib1_file": 1,
}
# Arrays given with a count: the hostile pass keeps the count within them.
ARRAYS = {"qrx_term*", "qrx_type*", "qrx_decl*", "char**", "cchar**", "int*", "char*const*"}


def value(ty, mode, index, small_counts):
    k = ("null", "handles", "hostile").index(mode)
    if ty in HANDLES:
        return "nullptr" if mode == "null" else HANDLES[ty]
    if ty == "size_t" and mode == "hostile" and small_counts:
        return "2"
    if ty in VALUES:
        v = VALUES[ty][k]
        return ["B", "X", "O"][index % 3] if v is None else v
    if ty == "void*":
        return "nullptr"  # user data or an opaque record: no value is refused
    if ty.endswith("*"):
        return "(%s)OUTBUF" % ty if mode == "hostile" else "nullptr"
    return "{}"


def main():
    src, out = sys.argv[1], sys.argv[2]
    funcs = []
    for h in HEADERS:
        with open(f"{src}/{h}") as f:
            funcs += prototypes(f.read())
    lines = []
    count = 0
    for ret, name, args in funcs:
        if name in SKIP:
            continue
        types = [arg_type(p) for p in split_args(args)]
        small = any(t in ARRAYS for t in types)
        for mode in ("null", "handles", "hostile"):
            if mode != "null" and not types:
                continue
            call = "%s(%s)" % (name, ", ".join(value(t, mode, i, small) for i, t in enumerate(types)))
            # Only a call given nothing but failure values owes one back.
            null_pass = mode == "null" and bool(types)
            r = re.sub(r"\bconst\b", "", ret).strip()
            label = f"{name} {mode}"
            ends = ("destroy" in name or "delete" in name) and mode != "null"
            if r == "void":
                body = f"{call}; done(\"{label}\", {str(ends).lower()});"
            else:
                failure = NUMBER_FAILURE.get(name, -1)
                body = (f"auto r = {call}; "
                        f"result(\"{label}\", r, {str(null_pass).lower()}, {failure});")
            lines.append(f"  case {count}: {{ {body} break; }}")
            count += 1
    with open(out, "w") as f:
        f.write("// Generated by capi_sweep.py from the C headers: one call a case.\n")
        f.write("static void run_case(int k) {\n  switch (k) {\n")
        f.write("\n".join(lines))
        f.write("\n  default: std::exit(3);\n  }\n}\n")
        f.write(f"static const int kCases = {count};\n")


if __name__ == "__main__":
    main()
