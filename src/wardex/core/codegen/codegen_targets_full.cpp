// The target rows of the further languages and the co-simulation units.
#include "wardex/core/codegen/codegen_targets_full.h"

#include "wardex-lite/core/codegen/codegen_names.h"
#include "wardex-lite/core/codegen/codegen_targets.h"
#include "wardex/core/codegen/codegen_fmu.h"
#include "wardex/core/codegen/codegen_fmu3.h"
#include "wardex/core/codegen/codegen_langs.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// Further words that cannot name a C++ class or namespace (the C words
// cannot either), and the generated base class.
constexpr const char* CPP_KEYWORDS[] = {"alignas",
                                        "alignof",
                                        "and",
                                        "and_eq",
                                        "asm",
                                        "bitand",
                                        "bitor",
                                        "catch",
                                        "char8_t",
                                        "char16_t",
                                        "char32_t",
                                        "class",
                                        "compl",
                                        "concept",
                                        "consteval",
                                        "constexpr",
                                        "constinit",
                                        "const_cast",
                                        "co_await",
                                        "co_return",
                                        "co_yield",
                                        "decltype",
                                        "delete",
                                        "dynamic_cast",
                                        "explicit",
                                        "export",
                                        "friend",
                                        "mutable",
                                        "namespace",
                                        "new",
                                        "noexcept",
                                        "not",
                                        "not_eq",
                                        "nullptr",
                                        "operator",
                                        "or",
                                        "or_eq",
                                        "private",
                                        "protected",
                                        "public",
                                        "reinterpret_cast",
                                        "requires",
                                        "static_assert",
                                        "static_cast",
                                        "template",
                                        "this",
                                        "thread_local",
                                        "throw",
                                        "try",
                                        "typeid",
                                        "typename",
                                        "using",
                                        "virtual",
                                        "wchar_t",
                                        "xor",
                                        "xor_eq",
                                        "base_monitor"};

// Words that cannot name a Java class or package part, and the classes
// written beside every Java monitor.
constexpr const char* JAVA_KEYWORDS[] = {
    "abstract", "assert", "boolean",    "break",       "byte",       "case",      "catch",
    "char",     "class",  "const",      "continue",    "default",    "do",        "double",
    "else",     "enum",   "extends",    "final",       "finally",    "float",     "for",
    "goto",     "if",     "implements", "import",      "instanceof", "int",       "interface",
    "long",     "native", "new",        "package",     "private",    "protected", "public",
    "return",   "short",  "static",     "strictfp",    "super",      "switch",    "synchronized",
    "this",     "throw",  "throws",     "transient",   "try",        "void",      "volatile",
    "while",    "true",   "false",      "null",        "_",          "var",       "record",
    "yield",    "sealed", "permits",    "BaseMonitor", "RV_value",   "RV_reset"};

// The symbols of the standard Common Lisp package that are plain
// identifiers: a monitor class named by one of them would redefine a
// standard class or violate the package's lock. Sorted; compared without
// case, as the Lisp reader folds case.
constexpr const char* LISP_STANDARD_SYMBOLS[] = {
    "abort",      "abs",           "acons",        "acos",         "acosh",
    "adjoin",     "alphanumericp", "and",          "append",       "apply",
    "apropos",    "aref",          "array",        "arrayp",       "ash",
    "asin",       "asinh",         "assert",       "assoc",        "atan",
    "atanh",      "atom",          "bignum",       "bit",          "block",
    "boole",      "boolean",       "boundp",       "break",        "butlast",
    "byte",       "caaaar",        "caaadr",       "caaar",        "caadar",
    "caaddr",     "caadr",         "caar",         "cadaar",       "cadadr",
    "cadar",      "caddar",        "cadddr",       "caddr",        "cadr",
    "car",        "case",          "catch",        "ccase",        "cdaaar",
    "cdaadr",     "cdaar",         "cdadar",       "cdaddr",       "cdadr",
    "cdar",       "cddaar",        "cddadr",       "cddar",        "cdddar",
    "cddddr",     "cdddr",         "cddr",         "cdr",          "ceiling",
    "cerror",     "char",          "character",    "characterp",   "cis",
    "class",      "close",         "clrhash",      "coerce",       "compile",
    "complement", "complex",       "complexp",     "concatenate",  "cond",
    "condition",  "conjugate",     "cons",         "consp",        "constantly",
    "constantp",  "continue",      "cos",          "cosh",         "count",
    "ctypecase",  "debug",         "decf",         "declaim",      "declaration",
    "declare",    "defclass",      "defconstant",  "defgeneric",   "defmacro",
    "defmethod",  "defpackage",    "defparameter", "defsetf",      "defstruct",
    "deftype",    "defun",         "defvar",       "delete",       "denominator",
    "describe",   "directory",     "disassemble",  "do",           "documentation",
    "dolist",     "dotimes",       "dpb",          "dribble",      "ecase",
    "ed",         "eighth",        "elt",          "endp",         "eq",
    "eql",        "equal",         "equalp",       "error",        "etypecase",
    "eval",       "evenp",         "every",        "exp",          "export",
    "expt",       "fboundp",       "fceiling",     "fdefinition",  "ffloor",
    "fifth",      "fill",          "find",         "first",        "fixnum",
    "flet",       "float",         "floatp",       "floor",        "fmakunbound",
    "format",     "formatter",     "fourth",       "fround",       "ftruncate",
    "ftype",      "funcall",       "function",     "functionp",    "gcd",
    "gensym",     "gentemp",       "get",          "getf",         "gethash",
    "go",         "identity",      "if",           "ignorable",    "ignore",
    "imagpart",   "import",        "incf",         "inline",       "inspect",
    "integer",    "integerp",      "intern",       "intersection", "isqrt",
    "keyword",    "keywordp",      "labels",       "lambda",       "last",
    "lcm",        "ldb",           "ldiff",        "length",       "let",
    "list",       "listen",        "listp",        "load",         "locally",
    "log",        "logand",        "logandc1",     "logandc2",     "logbitp",
    "logcount",   "logeqv",        "logior",       "lognand",      "lognor",
    "lognot",     "logorc1",       "logorc2",      "logtest",      "logxor",
    "loop",       "macroexpand",   "macrolet",     "makunbound",   "map",
    "mapc",       "mapcan",        "mapcar",       "mapcon",       "maphash",
    "mapl",       "maplist",       "max",          "member",       "merge",
    "method",     "min",           "minusp",       "mismatch",     "mod",
    "namestring", "nbutlast",      "nconc",        "nil",          "nintersection",
    "ninth",      "not",           "notany",       "notevery",     "notinline",
    "nreconc",    "nreverse",      "nsublis",      "nsubst",       "nsubstitute",
    "nth",        "nthcdr",        "null",         "number",       "numberp",
    "numerator",  "nunion",        "oddp",         "open",         "optimize",
    "or",         "otherwise",     "package",      "packagep",     "pairlis",
    "pathname",   "pathnamep",     "phase",        "pi",           "plusp",
    "pop",        "position",      "pprint",       "prin1",        "princ",
    "print",      "proclaim",      "prog",         "prog1",        "prog2",
    "progn",      "progv",         "provide",      "psetf",        "psetq",
    "push",       "pushnew",       "quote",        "random",       "rassoc",
    "ratio",      "rational",      "rationalize",  "rationalp",    "read",
    "readtable",  "readtablep",    "real",         "realp",        "realpart",
    "reduce",     "rem",           "remf",         "remhash",      "remove",
    "remprop",    "replace",       "require",      "rest",         "restart",
    "return",     "revappend",     "reverse",      "room",         "rotatef",
    "round",      "rplaca",        "rplacd",       "safety",       "satisfies",
    "sbit",       "schar",         "search",       "second",       "sequence",
    "set",        "setf",          "setq",         "seventh",      "shadow",
    "shiftf",     "signal",        "signum",       "sin",          "sinh",
    "sixth",      "sleep",         "some",         "sort",         "space",
    "special",    "speed",         "sqrt",         "standard",     "step",
    "stream",     "streamp",       "string",       "stringp",      "structure",
    "sublis",     "subseq",        "subsetp",      "subst",        "substitute",
    "subtypep",   "svref",         "sxhash",       "symbol",       "symbolp",
    "t",          "tagbody",       "tailp",        "tan",          "tanh",
    "tenth",      "terpri",        "the",          "third",        "throw",
    "time",       "trace",         "truename",     "truncate",     "type",
    "typecase",   "typep",         "unexport",     "unintern",     "union",
    "unless",     "untrace",       "values",       "variable",     "vector",
    "vectorp",    "warn",          "warning",      "when",         "write",
    "zerop"};

bool is_lisp_standard_symbol(const std::string& name) {
  std::string lower = name;
  for (char& ch : lower)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return std::binary_search(std::begin(LISP_STANDARD_SYMBOLS), std::end(LISP_STANDARD_SYMBOLS),
                            lower,
                            [](const std::string& a, const std::string& b) { return a < b; });
}

template <size_t N> bool is_one_of(const std::string& word, const char* const (&words)[N]) {
  return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// The further languages write into the working directory and take -o whole.
using LanguageGenerator = int (*)(RV_monitor_ptr, const char*, const char*, int, bool, bdd_ptr);

template <LanguageGenerator generator>
int generate_language(RV_monitor_ptr monitor, const RV_CodegenOptions& o) {
  return generator(monitor, o.module_name, o.path, o.level, o.partial, o.vars_cube);
}

int generate_fmi2(RV_monitor_ptr monitor, const RV_CodegenOptions& o) {
  return RV_generate_FMU(monitor, o.path, o.level, o.vars_cube, o.booleanize, o.wrapping);
}

int generate_fmi3(RV_monitor_ptr monitor, const RV_CodegenOptions& o) {
  return RV_generate_FMU3(monitor, o.path, o.level, o.vars_cube, o.booleanize, o.wrapping);
}

// A unit's inputs are packed as full observations, which tables of partial
// observations never match.
constexpr RV_CodegenTarget unit(const char* name, RV_CodegenTarget::Generator generate) {
  return {.name = name,
          .generate = generate,
          .files = "<name>/ and <name>.fmu: the unit's description, sources and binaries",
          .naming = RV_TargetNaming::directory,
          .reserved = RV_codegen_c_keyword,
          .spelling = RV_TargetSpelling::c,
          .partial_refusal = "its inputs are packed as full observations",
          .booleanize = true};
}

} // namespace

bool RV_codegen_cpp_reserved(const std::string& word) {
  return RV_codegen_c_keyword(word) || is_one_of(word, CPP_KEYWORDS);
}

bool RV_codegen_java_reserved(const std::string& word) {
  return is_one_of(word, JAVA_KEYWORDS);
}

bool RV_codegen_lisp_reserved(const std::string& word) {
  return RV_codegen_c_keyword(word) || is_lisp_standard_symbol(word);
}

// A Prolog name is an atom: a capital or an underscore would start a variable.
bool RV_codegen_prolog_reserved(const std::string& word) {
  return RV_codegen_c_keyword(word) || !std::islower(static_cast<unsigned char>(word[0]));
}

void RV_codegen_add_full_targets() {
  static constexpr RV_CodegenTarget rows[] = {
      RV_codegen_language_row("cpp", generate_language<RV_generate_cpp_code>,
                              "<name>.hpp <name>.cpp", RV_codegen_cpp_reserved),
      RV_codegen_language_row("java", generate_language<RV_generate_java_code>,
                              "<name>.java RV_value.java RV_reset.java BaseMonitor.java",
                              RV_codegen_java_reserved),
      RV_codegen_language_row("lisp", generate_language<RV_generate_lisp_code>, "<name>.lisp",
                              RV_codegen_lisp_reserved),
      RV_codegen_language_row("prolog", generate_language<RV_generate_prolog_code>, "<name>.pl",
                              RV_codegen_prolog_reserved),
      RV_codegen_language_row("llvm", generate_language<RV_generate_llvm_code>, "<module>.ll",
                              RV_codegen_c_keyword),
      unit("fmu", generate_fmi2),
      unit("fmu2", generate_fmi2),
      unit("fmu3", generate_fmi3),
  };
  for (const RV_CodegenTarget& row : rows)
    RV_codegen_add_target(row);
}
