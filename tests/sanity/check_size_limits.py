#!/usr/bin/env python3
"""Fails when a source file under src/ is longer than 1,500 lines or a
function in it longer than 200, unless ALLOWED lists it with why.

A newcomer reads a file, then a function, whole: these are the sizes past
which that stops being possible, and a merge that crosses them is caught
here rather than in review.

    check_size_limits.py SOURCE_DIR        # one line per file or function over
    check_size_limits.py --self-test       # the function finder on a table of texts

The scan is lexical: comments, string and character literals are dropped
first, then the braces are matched. A function is a brace block at the
level of a file, a namespace, a class or an extern "C" block whose header
ends in a parameter list (with qualifiers, a trailing return type or a
constructor's initialiser list after it); blocks inside a function
(lambdas, local classes) count towards it. Its length runs from the line of
its name to the line of its closing brace.
"""
import os
import re
import sys

FILE_LIMIT = 1500
FUNCTION_LIMIT = 200

# (path below src/, function name or None for the file, why it may stay).
ALLOWED = []

SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp")
# Blocks that open a scope for declarations, not a function body.
SCOPE = re.compile(r'(?:\b(?:namespace|class|struct|union|enum)\b[^()]*'
                   r'|\bextern\s*""\s*)$')
CONTROL = re.compile(r"\b(?:if|for|while|switch|catch|do|else|try)\s*$")
# What may follow a parameter list before the body.
TRAIL = re.compile(r"\)\s*(?:const|volatile|noexcept(?:\s*\([^()]*\))?|override|final"
                   r"|&&?|->\s*[\w:<>,\s*&]+|\s)*$")
NAME = re.compile(r"(~?[A-Za-z_]\w*(?:\s*::\s*~?[A-Za-z_]\w*)*|operator\s*\S+)\s*$")


def strip(text):
    """The text without comments and string or character literals (a
    literal keeps its quotes, so extern "C" stays visible); lines are kept
    so that a finding is reported at its line."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append('""')
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            # A quote after a digit or letter is a digit separator (1'000).
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            out.append("\n" * text.count("\n", i, j))
            i = j + 1
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):
            # Preprocessor lines, with their continuations, hold no body.
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    j = n
                    break
                if text[k - 1] == "\\":
                    j = k + 1
                    continue
                j = k
                break
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def header_name(header):
    """The function's name if the text before a brace is a function header,
    else None."""
    h = header.strip()
    if not h or SCOPE.search(h) or CONTROL.search(h):
        return None
    # A constructor's initialiser list: keep what precedes its colon.
    depth = 0
    for k, c in enumerate(h):
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == ":" and depth == 0 and h[k - 1:k + 1] != "::" and h[k:k + 2] != "::" \
                and h[:k].rstrip().endswith(")"):
            h = h[:k].rstrip()
            break
    if not TRAIL.search(h):
        return None
    # The parameter list: match back from the last closing parenthesis.
    end = h.rfind(")")
    depth = 0
    for k in range(end, -1, -1):
        if h[k] == ")":
            depth += 1
        elif h[k] == "(":
            depth -= 1
            if depth == 0:
                m = NAME.search(h[:k])
                if not m or m.group(1) in ("if", "for", "while", "switch", "catch", "return"):
                    return None
                if "=" in h[:k] and "operator" not in h[:k]:
                    return None  # an initialised variable: T x = f(...) {...} is not a body
                return re.sub(r"\s+", "", m.group(1))
    return None


def functions(text):
    """(name, first line, length in lines) of each function in the text."""
    s = strip(text)
    found = []
    stack = []  # per open brace: "scope", "func" or "block"
    header_start = 0  # where the text before the next brace begins
    func_start = None
    for i, c in enumerate(s):
        if c in ";}":
            if c == "}" and stack:
                kind = stack.pop()
                if kind == "init":
                    continue
                if kind == "func" and "func" not in stack:
                    name, first = func_start
                    last = s.count("\n", 0, i) + 1
                    found.append((name, first, last - first + 1))
            if "func" not in stack:
                header_start = i + 1
        elif c == "{":
            if "func" in stack:
                stack.append("block")
                continue
            header = s[header_start:i]
            if (re.search(r"\w\s*$", header) and not SCOPE.search(header.strip())
                    and not TRAIL.search(header.strip())):
                # A braced initialiser (x{1}, a member's b_{a}) inside a
                # declaration or an initialiser list: the header goes on.
                stack.append("init")
                continue
            name = header_name(header)
            if name is None:
                # An initialiser or an aggregate brace keeps the header going.
                is_scope = SCOPE.search(header.strip()) is not None or not header.strip()
                stack.append("scope" if is_scope else "block")
                header_start = i + 1
                continue
            pos = header_start + header.rfind(name.split("::")[0].lstrip("~"))
            first = s.count("\n", 0, max(pos, header_start)) + 1
            func_start = (name, first)
            stack.append("func")
        elif c == ":" and "func" not in stack and s[i - 1:i + 1] != "::" and s[i:i + 2] != "::":
            # An access label (public:) ends a header.
            if re.search(r"\b(?:public|private|protected)\s*$", s[header_start:i]):
                header_start = i + 1
    return found


def scan(src):
    problems = []
    allowed = {(path, name) for path, name, _why in ALLOWED}
    for root, _, files in os.walk(src):
        for fname in sorted(files):
            if not fname.endswith(SUFFIXES):
                continue
            path = os.path.join(root, fname)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            lines = text.count("\n") + (0 if text.endswith("\n") or not text else 1)
            if lines > FILE_LIMIT and (rel, None) not in allowed:
                problems.append(f"src/{rel}: {lines} lines (limit {FILE_LIMIT})")
            for name, first, length in functions(text):
                if length > FUNCTION_LIMIT and (rel, name) not in allowed:
                    problems.append(f"src/{rel}:{first}: {name} is {length} lines (limit {FUNCTION_LIMIT})")
    return problems


def self_test():
    body = "\n".join(["  x++;"] * 3)
    cases = [
        ("int f(int a) {\n" + body + "\n}\n", [("f", 1, 5)]),
        ("namespace q {\nvoid A::g() const {\n  return;\n}\n}\n", [("A::g", 2, 3)]),
        ("class C {\n public:\n  C() : x_(0) {}\n  int x_;\n};\n", [("C", 3, 1)]),
        ('extern "C" {\nint h(void) { return 1; }\n}\n', [("h", 2, 1)]),
        ("void k() {\n  auto l = [](int a) {\n    return a;\n  };\n  if (x) {\n  }\n}\n", [("k", 1, 7)]),
        ("static const int t[] = {1, 2};\nenum E { A, B };\nstruct S { int a; };\n", []),
        ("void m()\n{\n  const char *s = \"}\";\n  // }\n}\n", [("m", 1, 5)]),
        ("auto n(int a) -> int {\n  return a;\n}\n", [("n", 1, 3)]),
        ("S::S(int a)\n    : a_(a), b_{a} {\n  go();\n}\n", [("S::S", 1, 4)]),
        ("bool operator==(const A &a, const A &b) {\n  return true;\n}\n", [("operator==", 1, 3)]),
        ("#define X(a) { a }\nint p() {\n  return 1'000;\n}\n", [("p", 2, 3)]),
        ("template <typename T>\nT q(T a) noexcept {\n  return a;\n}\n", [("q", 2, 3)]),
        ("std::vector<int> v = make(3) {\n};\n", []),
    ]
    failed = 0
    for text, expected in cases:
        got = functions(text)
        if got != expected:
            print(f"self-test: {text!r}: found {got}, expected {expected}")
            failed += 1
    return failed


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        failed = self_test()
        print("size limit scan:", "ok" if failed == 0 else f"{failed} cases failed")
        return 1 if failed else 0
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    problems = scan(os.path.join(sys.argv[1], "src"))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
