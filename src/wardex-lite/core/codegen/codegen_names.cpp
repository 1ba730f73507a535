// Which names can name a generated monitor, or the module or package it
// lives in; the reserved words of this layer's target languages.
#include "wardex-lite/core/codegen/codegen_names.h"

#include "wardex-lite/core/codegen/codegen_targets.h"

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

template <size_t N> bool is_one_of(const std::string& word, const char* const (&words)[N]) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

// Whether the name is input<digits>, a packed word of the Python module.
bool is_python_word_name(const std::string& name) {
  return name.size() > 5 && name.compare(0, 5, "input") == 0 &&
         std::all_of(name.begin() + 5, name.end(),
                     [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
}

} // namespace

bool RV_codegen_c_keyword(const std::string& word) {
  return is_one_of(word, C_KEYWORDS);
}

bool RV_codegen_python_reserved(const std::string& word) {
  return is_one_of(word, C_KEYWORDS) || is_one_of(word, PYTHON_KEYWORDS);
}

bool RV_codegen_smv_reserved(const std::string& word) {
  return is_one_of(word, SMV_KEYWORDS);
}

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
  if (!RV_codegen_is_identifier(name)) return false;
  // A language without a row reserves the C keywords.
  const RV_CodegenTarget* target = RV_codegen_find_target(language);
  return !(target != nullptr ? target->reserved(name) : RV_codegen_c_keyword(name));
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
