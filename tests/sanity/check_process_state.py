#!/usr/bin/env python3
"""Fails on mutable process-wide state in src/ that is not on the list below.

Process-wide state is a mutable variable at namespace scope (static or not,
thread-local or not), a mutable static data member, or a mutable static
local of a function. Such state makes what a command does depend on what
ran before it in the process (and on which environment ran it), so new
state belongs in the environment (TesselEnv, qrx::Environment's Services, a
session) or in the options of a run. What remains is listed in ALLOWED
with why; the architecture map's table "Process-wide state outside the
environment" describes the same items.

    check_process_state.py SOURCE_DIR        # one line per unlisted item
    check_process_state.py SOURCE_DIR --all  # every item found, listed or not

The scan is lexical: comments, strings and preprocessor lines are dropped,
braces are followed to know what is a namespace, a class, a function body
or an initialiser, and a declaration is mutable unless it is constexpr,
const (the object itself, not what a pointer points to), a reference
bound once, or of a type that holds no data (std::once_flag).
"""
import os
import re
import sys

# (path below src/, or a folder ending in "/"; the variable's name, or "*"
# for every item of the path) and why the item may stay process-wide.
ALLOWED = [
    # The ORB's request interceptor: the thread's current request's socket
    # (thread-local to each ORB thread) and whether the interceptor is in the
    # ORB's own process-wide list.
    ("wardex/core/network/corba/CallerConnection.cpp", "current_fd"),
    ("wardex/core/network/corba/CallerConnection.cpp", "installed"),
    # Signals: written by signal handlers, which may touch only a flag.
    ("tessel/core/utils/ErrorMgr.cpp", "*"),
    # Set before any environment exists, then only read.
    ("tessel/core/utils/TesselCoreIdentity.cpp", "the_identity"),
    ("tessel/core/cinit/cinitCmdLine.cpp", "the_table"),
    ("main/libwardex/wardex_capi.cpp", "cmps"),  # a symbol generated code links
    # Hooks and tables filled once at start-up by the layer that owns them.
    ("tessel/core/utils/UtilsIO.cpp", "*"),  # node printers of the ground
    ("wardex-lite/core/rvsynth/rvHooks.cpp", "slots"),
    ("wardex-lite/core/rvsynth/rvFront.cpp", "lite_mode"),
    ("wardex-lite/core/codegen/codegenCmd.cpp", "*"),  # the help's text, rebuilt at init
    ("qrx/ic3/qrxsolver/IC3QrxSolverFactory.cpp", "f"),
    ("qrx/ic3/live/LiveRefinerImpl.cpp", "minimizer_maker"),
    ("qrx/ic3/rlive/RLive.cpp", "*"),  # factories without state
    # The decision diagrams' out-of-memory hook, set by the framework's error
    # manager at start-up (always the same handler).
    ("libs/dd/util/util.cpp", "MMoutOfMemory"),
    # Test seams: a test puts its own engine in for the process.
    ("tenic3/sat/MinisatSolver.cpp", "proof_fallback_factory"),
    ("tessel/core/sat/satUtils.cpp", "proof_backend"),
    # Allocators, pools, sentinels and memo tables of pure functions.
    ("tessel/core/node/NodeList.cpp", "pool"),
    ("tessel/core/node/NodeMgr.cpp", "next_manager_tag"),  # each tag handed out once
    ("tessel/core/set/Set.cpp", "*"),
    ("tessel/core/dd/VarsHandler.cpp", "none"),  # the empty list, never written
    ("tessel/core/compile/flattening/flattener_arrays.cpp", "vectors"),
    ("tessel/core/utils/WordNumber.cpp", "buffer"),  # storage of returned text
    ("tessel/core/utils/WordNumberMgr.cpp", "buffer"),
    ("qrx/dpll/Proof.cpp", "handed"),  # thread-local work list
    # The reason the calling thread's last environment creation was refused,
    # read by qrx_last_error_message(NULL): no environment exists to hold it.
    ("qrx/api/CApi.cpp", "text"),
    ("qrx/euf/Egraph.cpp", "n"),
    ("qrx/infrastructure/QNumber.cpp", "s"),  # thread-local scratch numbers
    ("qrx/infrastructure/QNumber.h", "memo"),
    ("qrx/simplification/AigCuts.cpp", "*"),  # covers of four-input functions, each made once
    # The solver configurations of an engine given no solver value, one per
    # use and theories, each derived once (under the lock).
    ("qrx/ic3/options/OptionsManager.cpp", "lock"),
    ("qrx/ic3/options/OptionsManager.cpp", "derived"),
    ("qrx/infrastructure/swflt.cpp", "float_exception_flags"),  # thread-local
    ("qrx/la/DNumber.cpp", "pool"),  # thread-local
    ("libs/dd/cudd/dd_pick.cpp", "g_randomState"),  # the seeded generator of picks
    # Addresses used as marks, never written.
    ("wardex/core/network/jsonrpc/JsonRpcStreams.cpp", "ready_funcs"),  # GLib takes it by pointer
    ("caldra/core/sugar/sugarAutomaton.cpp", "marked"),
    ("caldra/core/sugar/sugarAutomatonPrune.cpp", "reached"),
    ("caldra/core/sugar/sugarAutomatonSubset.cpp", "accepting_mark"),
    # The depth of the walk on this thread's stack; every guard undoes its count.
    ("caldra/core/compile/CaldraNesting.h", "depth_"),
    ("caldra/core/compile/CaldraNesting.cpp", "depth_"),
    # The refusal of the PSL translation's current construction step on this
    # thread; every step saves it, clears it and puts it back.
    ("caldra/core/sugar/sugarTessel.cpp", "refusedProduct"),
    # The simulation relation of the sugar automata, set by the tests and
    # benchmarks that need the relation of passes.
    ("caldra/core/sugar/sugarAutomatonPrune.cpp", "automataSettings"),
    # Scanners and readers that are not reentrant, set for the length of one read.
    ("tessel/core/parser/", "*"),
    ("tessel/core/utils/parser_lineno.cpp", "tessel_yylineno"),
    ("caldra/core/qe/utils/ParserAprob.cpp", "current_scan"),
    ("caldra/core/quorix/enc/qrx_compat.cpp", "qrx_quorixlineno"),
    # The interactive shell: the line editor's callbacks take no context.
    ("tessel/shell/cmd/", "*"),
    # Build-time programs, not part of the libraries.
    ("tools/", "*"),
]

SOURCE_SUFFIXES = (".cpp", ".h", ".c", ".hpp", ".cc")

KEYWORDS_NOT_DECL = {"typedef", "using", "template", "class", "struct", "union",
                     "enum", "friend", "static_assert", "namespace", "return",
                     "extern", "operator", "asm", "concept", "requires"}


TOKENS = re.compile(
    r'(?P<pp>^[ \t]*#(?:\\\n|[^\n])*)'                      # a directive, continued lines
    r'|(?P<line>//[^\n]*)'                                    # a line comment
    r'|(?P<block>/\*.*?(?:\*/|\Z))'                          # a block comment
    r'|(?P<raw>\bR"(?P<delim>[^(\s"]*)\(.*?\)(?P=delim)")'     # a raw string
    r'|(?P<str>"(?:\\.|[^"\\\n])*")'                        # a string
    r"|(?P<chr>(?<![\w'])'(?:\\.|[^'\\\n])+')",               # a character
    re.M | re.S)


# The declarator of a pointer to a function (or an array of them): the
# name inside the first parenthesis, const when the pointer itself is.
FUNCTION_POINTER = re.compile(
    r"\(\s*(?:[A-Za-z_][\w:]*::)?\*\s*(?P<const>const\b)?\s*(?P<name>[A-Za-z_][\w:]*)"
    r"\s*(?:\[[^\]]*\]\s*)*\)")

PARENS = re.compile(r"[()]")
BRACES = re.compile(r"[{}]")


def strip(text):
    """The text without comments, string and character literals and
    preprocessor lines; newlines kept so that line numbers stay."""
    def blank(m):
        kept = "\n" * m.group(0).count("\n")
        if m.group("str") or m.group("raw"):
            return '""' + kept
        if m.group("chr"):
            return "''"
        return kept
    return TOKENS.sub(blank, text)


def top_level(text, open_ch="([<", close_ch=")]>"):
    """The text with every bracketed part replaced by its brackets."""
    depth = 0
    out = []
    for ch in text:
        if ch in "([":
            if depth == 0:
                out.append(ch)
            depth += 1
        elif ch in ")]":
            depth = max(0, depth - 1)
            if depth == 0:
                out.append(ch)
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def without_templates(text):
    """The text with template argument lists <...> removed."""
    out = []
    depth = 0
    for ch in text:
        if ch == "<":
            depth += 1
        elif ch == ">" and depth > 0:
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def declared_name(statement):
    """The variable a declaration statement declares, or None when the
    statement declares no mutable variable."""
    s = " ".join(statement.split())
    if not s:
        return None
    words = re.findall(r"[A-Za-z_]\w*", s)
    if not words or words[0] in KEYWORDS_NOT_DECL:
        return None
    if re.match(r"(static\s+|inline\s+|thread_local\s+)*(extern)\b", s):
        return None
    flat = top_level(without_templates(s))
    head = flat.split("=", 1)[0]
    head_full = without_templates(s)
    head_full = head_full.split("=", 1)[0] if "=" in flat else head_full
    pointer = None
    if "(" in head:
        # a function, unless the parenthesis holds a declarator: (*name),
        # (*name[N]), (* const name), (Class::*name), as the first parenthesis
        pointer = FUNCTION_POINTER.match(head_full, head_full.find("("))
        if not pointer:
            return None
    if re.search(r"\bconstexpr\b|\bconsteval\b|\bconstinit\s+const\b", head_full):
        return None
    if "operator" in words:
        return None
    if pointer:
        if pointer.group("const"):
            return None
        return pointer.group("name").split("::")[-1]
    # the declarator: the last name before '=', '[' or '{' or the end
    decl = re.sub(r"\[.*$", "", head).strip()
    decl = re.sub(r"\{.*$", "", decl).strip()
    m = re.search(r"([A-Za-z_][\w:]*)\s*$", decl)
    if not m:
        return None
    name = m.group(1)
    before = decl[:m.start()]
    if not before.strip() or before.strip() in ("static", "inline", "thread_local"):
        return None  # no type: an expression or a macro call
    # const: after the last '*', or among the specifiers when no pointer
    if "*" in before:
        if re.search(r"\*\s*const\s*$", before):
            return None
    elif re.search(r"\bconst\b", before):
        return None
    if re.search(r"&\s*$", before):
        return None  # a reference, bound once
    if re.search(r"\bstd::once_flag\b|\bpthread_once_t\b", before):
        return None
    if name in ("default", "delete", "else", "case"):
        return None
    return name.split("::")[-1]


class Scanner:
    def __init__(self, text):
        self.text = strip(text)
        self.found = []  # (line, name, kind)

    def scan(self):
        t = self.text
        stack = []  # kinds of the open braces: ns, class, func, init, other
        stmt_start = 0
        i, n = 0, len(t)
        special = re.compile(r"[{};(]")
        while i < n:
            m = special.search(t, i)
            if not m:
                break
            i = m.start()
            c = t[i]
            if c == "{":
                before = t[stmt_start:i]
                kind = self.brace_kind(before, stack)
                if kind == "init":
                    # an initialiser: skip to its matching brace, part of the statement
                    i = self.skip_braces(i)
                    continue
                stack.append((kind, before))
                stmt_start = i + 1
            elif c == "}":
                if stack:
                    kind, before = stack.pop()
                    if kind == "class":
                        # "struct X {...} x;": the declarator is what follows
                        j = i + 1
                        stmt_start = j
                        i = j
                        continue
                stmt_start = i + 1
            elif c == ";":
                stmt = t[stmt_start:i]
                self.statement(stmt, stmt_start, stack)
                stmt_start = i + 1
            elif c == "(":
                # parentheses (a for header, a lambda's arguments) stay in the statement
                i = self.skip_parens(i)
                continue
            i += 1

    def skip_parens(self, i):
        depth = 0
        for m in PARENS.finditer(self.text, i):
            depth += 1 if m.group(0) == "(" else -1
            if depth == 0:
                return m.end()
        return len(self.text)

    def skip_braces(self, i):
        depth = 0
        for m in BRACES.finditer(self.text, i):
            depth += 1 if m.group(0) == "{" else -1
            if depth == 0:
                return m.end()
        return len(self.text)

    def brace_kind(self, before, stack):
        b = " ".join(before.split())
        if re.search(r"(^|\s)namespace(\s+[\w:]+)?(\s+\[\[.*\]\])?\s*$", b) or \
           re.search(r'extern\s+""\s*$', b):
            return "ns"
        inside = stack[-1][0] if stack else "ns"
        flat = top_level(b)
        if re.search(r"(^|[\s>])(class|struct|union|enum(\s+class)?)\b[^=()]*$", flat) and \
           "=" not in flat:
            return "class"
        if inside in ("ns", "class"):
            if re.search(r"\)\s*(const|noexcept|override|final|mutable|volatile|&|&&|\s)*"
                         r"(->\s*[^{]*)?$", flat) or re.search(r"\)\s*:", flat) or \
               re.search(r"\btry\s*$", flat):
                return "func"
            if flat.rstrip().endswith("=") or re.search(r"[\w>\]]\s*$", flat):
                return "init"
            return "other"
        # inside a function: blocks, lambdas, initialisers
        if flat.rstrip().endswith("=") or re.search(r"(return|[=,(])\s*$", flat):
            return "init"
        if re.search(r"\b[\w:<>]+\s+\w+\s*$", flat) and not re.search(
                r"\b(else|do|try)\s*$", flat):
            return "init"
        return "other"

    def statement(self, stmt, start, stack):
        kinds = [k for k, _ in stack]
        inner = kinds[-1] if kinds else "ns"
        if inner not in ("ns", "class"):
            # inside a function only a static or thread-local local counts
            head = stmt.lstrip()
            if not (head.startswith("static") or head.startswith("thread_local")):
                return
        s = " ".join(stmt.split())
        s = re.sub(r"^((public|private|protected)\s*:\s*)+", "", s)
        if not s:
            return
        found = None
        if all(k == "ns" for k in kinds):
            name = declared_name(s)
            if name:
                found = (name, "namespace scope")
        elif inner == "class" and all(k in ("ns", "class") for k in kinds):
            if re.match(r"(inline\s+)?static\s", s):
                name = declared_name(re.sub(r"^(inline\s+)?static\s+", "", s))
                if name:
                    found = (name, "static member")
        elif "func" in kinds:
            m = re.match(r"(static\s+(thread_local\s+)?|thread_local\s+(static\s+)?)", s)
            if m:
                name = declared_name(s[m.end():])
                if name:
                    found = (name, "static local")
        if found:
            lead = len(stmt) - len(stmt.lstrip())
            line = self.text.count("\n", 0, start + lead) + 1
            self.found.append((line, found[0], found[1]))

def allowed(rel, name):
    for path, what in ALLOWED:
        if (rel == path or (path.endswith("/") and rel.startswith(path))) and \
           what in ("*", name):
            return True
    return False


def main():
    top = sys.argv[1]
    show_all = "--all" in sys.argv[2:]
    src = os.path.join(top, "src")
    problems = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for f in sorted(files):
            if not f.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(root, f)
            rel = os.path.relpath(full, src)
            with open(full, encoding="utf-8", errors="replace") as fh:
                sc = Scanner(fh.read())
            sc.scan()
            for line, name, kind in sc.found:
                if show_all or not allowed(rel, name):
                    problems.append(f"src/{rel}:{line}: {kind} variable '{name}' is mutable "
                                    f"process-wide state")
    for p in problems:
        print(p)
    if problems and not show_all:
        print(f"{len(problems)} mutable process-wide variables outside the list of "
              "tests/sanity/check_process_state.py: move them into the environment or the "
              "run's options, or list them there with why they stay")
    return 1 if problems and not show_all else 0


if __name__ == "__main__":
    sys.exit(main())
