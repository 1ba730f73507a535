// Which names can name a generated monitor, or the module or package it
// lives in, for each target language of generate_monitor.
#include "wardex-lite/core/codegen/codegen_names.h"

#include <algorithm>
#include <cctype>

namespace {

// Words that cannot name a generated C function or type.
constexpr const char* C_KEYWORDS[] = {
    "auto",     "break",      "case",     "char",   "const",    "continue", "default",
    "do",       "double",     "else",     "enum",   "extern",   "float",    "for",
    "goto",     "if",         "inline",   "int",    "long",     "register", "restrict",
    "return",   "short",      "signed",   "sizeof", "static",   "struct",   "switch",
    "typedef",  "union",      "unsigned", "void",   "volatile", "while",    "_Bool",
    "_Complex", "_Imaginary", "bool",     "true",   "false",    "main"};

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

// Names that the headers every generated C source includes (stdio.h,
// stddef.h, stdlib.h, stdint.h, string.h, assert.h) declare or define, and
// the identifiers the generated C code declares at file scope: a monitor
// named by one, or a constant of the model (a macro of the generated
// header), would clash with it.
constexpr const char* C_FILE_NAMES[] = {
    // stdio.h
    "FILE", "EOF", "BUFSIZ", "stdin", "stdout", "stderr", "fpos_t", "printf", "fprintf", "sprintf",
    "snprintf", "vprintf", "vfprintf", "vsprintf", "vsnprintf", "scanf", "fscanf", "sscanf", "puts",
    "fputs", "putchar", "putc", "fputc", "getchar", "getc", "fgetc", "gets", "fgets", "ungetc",
    "fopen", "freopen", "fclose", "fread", "fwrite", "fflush", "fseek", "ftell", "rewind",
    "fgetpos", "fsetpos", "remove", "rename", "tmpfile", "tmpnam", "perror", "feof", "ferror",
    "clearerr", "setbuf", "setvbuf",
    // stdlib.h
    "exit", "_Exit", "quick_exit", "abort", "atexit", "at_quick_exit", "malloc", "calloc",
    "realloc", "free", "aligned_alloc", "atoi", "atol", "atoll", "atof", "strtol", "strtoul",
    "strtoll", "strtoull", "strtod", "strtof", "strtold", "rand", "srand", "qsort", "abs", "labs",
    "llabs", "div", "ldiv", "lldiv", "div_t", "ldiv_t", "lldiv_t", "getenv", "system", "mblen",
    "mbtowc", "wctomb", "mbstowcs", "wcstombs", "EXIT_SUCCESS", "EXIT_FAILURE", "RAND_MAX",
    "MB_CUR_MAX",
    // string.h
    "memcpy", "memmove", "memcmp", "memchr", "strlen", "strcpy", "strncpy", "strcat", "strncat",
    "strcmp", "strncmp", "strchr", "strrchr", "strstr", "strtok", "strerror", "strspn", "strcspn",
    "strpbrk", "strcoll", "strxfrm",
    // stddef.h, stdint.h, assert.h
    "size_t", "ptrdiff_t", "offsetof", "wchar_t", "max_align_t", "int8_t", "int16_t", "int32_t",
    "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t", "intptr_t", "uintptr_t", "intmax_t",
    "uintmax_t", "assert",
    // the generated code's own
    "memset", "bsearch", "NULL", "scalar_t", "scalar_cmp", "trans_t", "reset_table", "data_table",
    "size_table", "data_cmp", "data_after", "data_equal", "constant_table", "NO_RESET",
    "HARD_RESET", "SOFT_RESET", "API"};

// The parameters and locals of the generated C functions, which a
// constant (a macro) must not take either.
constexpr const char* C_LOCAL_NAMES[] = {"output",   "table",   "key",    "size",
                                         "width",    "states",  "state",  "base",
                                         "location", "results", "verdict"};

// The names the scalar function of generated C code uses beside the
// locals it binds to the monitor's variables.
constexpr const char* C_SCOPE_NAMES[] = {
    "input", "inputs", "masks",   "reset",      "current_loc", "item", "result",      "bit",
    "bits",  "memset", "bsearch", "scalar_cmp", "scalar_t",    "NULL", "constraints", "temp"};

// The names the run method of the generated Python module uses beside the
// locals it binds to the monitor's variables, and those its module level
// defines beside the monitor's constants.
constexpr const char* PYTHON_SCOPE_NAMES[] = {"input",   "reset",   "self",     "bits",
                                              "results", "verdict", "next_loc", "RV_value"};
constexpr const char* PYTHON_MODULE_NAMES[] = {"Monitor", "RV_reset", "Enum",   "CDLL",
                                               "pathlib", "c_int",    "c_long", "libname"};

// Words that cannot name a Python module (the C words cannot either: the
// module drives a C library of the same name).
constexpr const char* PYTHON_KEYWORDS[] = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

// Words that cannot name a module of the model language.
constexpr const char* SMV_KEYWORDS[] = {
    "A",         "ABF",        "ABG",      "AF",        "AG",         "ASSIGN",  "AX",
    "BU",        "COMPASSION", "COMPUTE",  "CONSTANTS", "CTLSPEC",    "DEFINE",  "E",
    "EBF",       "EBG",        "EF",       "EG",        "EX",         "F",       "FAIRNESS",
    "FALSE",     "FROZENVAR",  "G",        "H",         "IN",         "INIT",    "INVAR",
    "INVARSPEC", "ISA",        "IVAR",     "JUSTICE",   "LTLSPEC",    "MAX",     "MIN",
    "MODULE",    "NAME",       "O",        "PRED",      "PREDICATES", "PSLSPEC", "S",
    "SPEC",      "T",          "TRANS",    "TRUE",      "U",          "V",       "VAR",
    "X",         "Y",          "Z",        "abs",       "array",      "bool",    "boolean",
    "case",      "count",      "esac",     "extend",    "floor",      "in",      "init",
    "integer",   "max",        "min",      "mod",       "next",       "of",      "process",
    "real",      "resize",     "self",     "signed",    "sizeof",     "swconst", "toint",
    "typeof",    "union",      "unsigned", "uwconst",   "word",       "xnor",    "xor",
    "main"};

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

template <size_t N> bool is_one_of(const std::string& word, const char* const (&words)[N]) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

bool is_lisp_standard_symbol(const std::string& name) {
  std::string lower = name;
  for (char& ch : lower)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return std::binary_search(std::begin(LISP_STANDARD_SYMBOLS), std::end(LISP_STANDARD_SYMBOLS),
                            lower,
                            [](const std::string& a, const std::string& b) { return a < b; });
}

// A word that no name of the language may be (beyond being an identifier).
bool reserved_in(const std::string& language, const std::string& word) {
  if (language == "smv") return is_one_of(word, SMV_KEYWORDS);
  if (language == "java") return is_one_of(word, JAVA_KEYWORDS);
  if (is_one_of(word, C_KEYWORDS)) return true;
  if (language == "cpp") return is_one_of(word, CPP_KEYWORDS);
  if (language == "python") return is_one_of(word, PYTHON_KEYWORDS);
  if (language == "lisp") return is_lisp_standard_symbol(word);
  // A Prolog name is an atom: a capital or an underscore would start a variable.
  if (language == "prolog") return !std::islower(static_cast<unsigned char>(word[0]));
  return false;
}

// Whether the name is input<digits>, a packed word of the Python module.
bool is_python_word_name(const std::string& name) {
  return name.size() > 5 && name.compare(0, 5, "input") == 0 &&
         std::all_of(name.begin() + 5, name.end(),
                     [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
}

} // namespace

bool RV_codegen_c_reserved_name(const std::string& name) {
  return is_one_of(name, C_KEYWORDS) || is_one_of(name, C_FILE_NAMES) ||
         name.compare(0, 3, "RV_") == 0;
}

std::string RV_codegen_mangle(const std::string& language, const std::string& name, bool constant) {
  static const char hex[] = "0123456789abcdef";
  std::string id;
  for (char ch : name) {
    const auto u = static_cast<unsigned char>(ch);
    if (std::isalnum(u) || ch == '_') {
      id += ch;
    } else {
      id += '_';
      id += hex[u >> 4];
      id += hex[u & 15];
      id += '_';
    }
  }
  if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id = "_" + id;
  bool reserved = false;
  if (language == "python")
    reserved = is_one_of(id, PYTHON_KEYWORDS) || is_one_of(id, PYTHON_SCOPE_NAMES) ||
               is_python_word_name(id) || (constant && is_one_of(id, PYTHON_MODULE_NAMES));
  else
    reserved = is_one_of(id, C_KEYWORDS) || is_one_of(id, C_SCOPE_NAMES) ||
               id.compare(0, 3, "RV_") == 0 ||
               (constant && (is_one_of(id, C_FILE_NAMES) || is_one_of(id, C_LOCAL_NAMES)));
  if (reserved) id += '_';
  return id;
}

bool RV_codegen_is_identifier(const std::string& text) {
  if (text.empty()) return false;
  if (!(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  for (char ch : text)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
  return true;
}

bool RV_codegen_valid_name(const std::string& language, const std::string& name) {
  return RV_codegen_is_identifier(name) && !reserved_in(language, name);
}

bool RV_codegen_valid_module_name(const std::string& language, const std::string& name) {
  size_t start = 0;
  while (true) {
    const size_t dot = name.find('.', start);
    const std::string part = name.substr(start, dot == std::string::npos ? dot : dot - start);
    if (!RV_codegen_valid_name(language, part)) return false;
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}
