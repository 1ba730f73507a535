// The extra solver functions: each rewrites into the C API's own operators.
#include "caldra/core/quorix/enc/qrx_compat.h"

#include "caldra/core/quorix/enc/qrxparser_state.h"

#include "tessel/core/node/node.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The environment key of the tracing file name (a std::string), absent
// when unset.
const char* const kTracingFileKey = "qrx_api_call_trace_file";

// The error term doubles as the null term, so one comparison tells whether an earlier construction
// failed.
bool is_error(qrx_term t) {
  return t == QRX_ERROR_TERM;
}

} // namespace

// Exclusive or is kept as the negation of an equivalence, so a term built here is afterwards
// recognised as a "not" over an "iff".
qrx_term qrx_make_xor(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_not(env, qrx_make_iff(env, a, b));
}

// a implies b becomes (not a) or b, which is false only for a true and b false.
qrx_term qrx_make_implies(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_or(env, qrx_make_not(env, a), b);
}

// The type of the then-branch alone decides the form, so t and e are expected to be of the same
// type.
qrx_term qrx_make_ite(qrx_env env, qrx_term c, qrx_term t, qrx_term e) {
  // The type of t is asked for next, which needs a real term, so a failed t ends the construction
  // here.
  if (is_error(t)) return QRX_ERROR_TERM;
  if (qrx_is_bool_type(env, qrx_term_get_type(t))) {
    // With c true the second clause holds and the first reduces to t; with c false the first holds
    // and the second reduces to e.
    return qrx_make_and(env, qrx_make_or(env, qrx_make_not(env, c), t), qrx_make_or(env, c, e));
  }
  return qrx_make_term_ite(env, c, t, e);
}

// Negation is a product with the constant -1, so the writer below prints it as a multiplication.
qrx_term qrx_make_negate(qrx_env env, qrx_term a) {
  return qrx_make_times(env, qrx_make_number(env, "-1"), a);
}

// a - b becomes a + (-1 * b), so subtraction reaches the solver as a sum.
qrx_term qrx_make_minus(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_plus(env, a, qrx_make_negate(env, b));
}

// a < b is the negation of b <= a. For a = b = 3, 3 <= 3 holds, so the result is false as a strict
// order needs.
qrx_term qrx_make_lt(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_not(env, qrx_make_leq(env, b, a));
}
// a > b is the negation of a <= b, with the operands in their given order, unlike in the less-than
// above.
qrx_term qrx_make_gt(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_not(env, qrx_make_leq(env, a, b));
}
// No negation is needed here: a >= b is the same relation as b <= a.
qrx_term qrx_make_geq(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_leq(env, b, a);
}
// The four greater-than forms over bit vectors only swap the operands of the matching less-than
// form. Signed and unsigned must stay apart: the 8-bit pattern 255 is -1 when read as signed.
qrx_term qrx_make_bv_sgt(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_bv_slt(env, b, a);
}
qrx_term qrx_make_bv_ugt(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_bv_ult(env, b, a);
}
qrx_term qrx_make_bv_sgeq(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_bv_sleq(env, b, a);
}
qrx_term qrx_make_bv_ugeq(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_bv_uleq(env, b, a);
}
// The shift functions and their recognisers are second names for the lshl, lshr and ashr
// operators. These recognisers can therefore answer yes, unlike the ones generated by the macro
// further down.
qrx_term qrx_make_bv_lsl(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_bv_lshl(env, a, b);
}
qrx_term qrx_make_bv_lsr(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_bv_lshr(env, a, b);
}
qrx_term qrx_make_bv_asr(qrx_env env, qrx_term a, qrx_term b) {
  return qrx_make_bv_ashr(env, a, b);
}
int qrx_term_is_bv_lsl(qrx_env env, qrx_term t) {
  return qrx_term_is_bv_lshl(env, t);
}
int qrx_term_is_bv_lsr(qrx_env env, qrx_term t) {
  return qrx_term_is_bv_lshr(env, t);
}
int qrx_term_is_bv_asr(qrx_env env, qrx_term t) {
  return qrx_term_is_bv_ashr(env, t);
}

// The ceiling is -floor(-a): for a = 2.5, floor(-2.5) is -3 and the result is 3.
qrx_term qrx_make_ceil(qrx_env env, qrx_term a) {
  return qrx_make_negate(env, qrx_make_floor(env, qrx_make_negate(env, a)));
}

// The quotient is rounded down when it is not negative and up otherwise, which together round
// toward zero. Both roundings are built into the term and the solver picks one through the
// condition, since the signs are generally unknown here.
qrx_term qrx_make_int_divide(qrx_env env, qrx_term a, qrx_term b) {
  qrx_term q = qrx_make_divide(env, a, b);
  qrx_term zero = qrx_make_number(env, "0");
  // Zero counts as non-negative. For a = 0 and b = -2 the signs are taken as different, but the
  // quotient is 0 and both roundings give 0.
  qrx_term p = qrx_make_leq(env, zero, a);
  qrx_term r = qrx_make_leq(env, zero, b);
  qrx_term same_sign = qrx_make_or(env, qrx_make_and(env, p, r),
                                   qrx_make_and(env, qrx_make_not(env, p), qrx_make_not(env, r)));
  // For -7 / 2 the quotient is -3.5 and the signs differ, so the result is -floor(3.5) = -3. For
  // -7 / -2 the quotient is 3.5 and the result is floor(3.5) = 3.
  return qrx_make_ite(env, same_sign, qrx_make_floor(env, q),
                      qrx_make_negate(env, qrx_make_floor(env, qrx_make_negate(env, q))));
}

namespace {
// pi / 2 - a
qrx_term half_pi_minus(qrx_env env, qrx_term a) {
  return qrx_make_minus(env, qrx_make_divide(env, qrx_make_pi(env), qrx_make_number(env, "2")), a);
}
} // namespace

// Uses cos(a) = sin(pi/2 - a), so that only the sine is needed from the solver.
qrx_term qrx_make_cos(qrx_env env, qrx_term a) {
  return qrx_make_sin(env, half_pi_minus(env, a));
}
// The tangent is sin(a) / cos(a), with the cosine written as a sine in the same way as above.
qrx_term qrx_make_tan(qrx_env env, qrx_term a) {
  return qrx_make_divide(env, qrx_make_sin(env, a), qrx_make_sin(env, half_pi_minus(env, a)));
}
// Uses acos(a) = pi/2 - asin(a).
qrx_term qrx_make_acos(qrx_env env, qrx_term a) {
  return qrx_make_minus(env, qrx_make_times(env, qrx_make_number(env, "1/2"), qrx_make_pi(env)),
                        qrx_make_asin(env, a));
}
// Uses atan(a) = asin(a / sqrt(1 + a*a)). The argument stays strictly between -1 and 1 for every
// real a, hence within the domain of asin; for a = 1 it is 1/sqrt(2), whose arcsine is pi/4.
qrx_term qrx_make_atan(qrx_env env, qrx_term a) {
  qrx_term root =
      qrx_make_pow(env, qrx_make_plus(env, qrx_make_number(env, "1"), qrx_make_times(env, a, a)),
                   qrx_make_number(env, "1/2"));
  return qrx_make_asin(env, qrx_make_divide(env, a, root));
}
qrx_term qrx_make_sqrt(qrx_env env, qrx_term a) {
  return qrx_make_pow(env, a, qrx_make_number(env, "1/2"));
}

// Defines a recogniser that answers 0 without looking at its term. The macro exists just for the
// list below and is undefined right after it.
#define QRX_NEVER(name)                                                                            \
  int name(qrx_env, qrx_term) {                                                                    \
    return 0;                                                                                      \
  }
QRX_NEVER(qrx_term_is_implies)
QRX_NEVER(qrx_term_is_xor)
QRX_NEVER(qrx_term_is_bool_ite)
QRX_NEVER(qrx_term_is_lt)
QRX_NEVER(qrx_term_is_gt)
QRX_NEVER(qrx_term_is_geq)
QRX_NEVER(qrx_term_is_minus)
QRX_NEVER(qrx_term_is_negate)
QRX_NEVER(qrx_term_is_cos)
QRX_NEVER(qrx_term_is_tan)
QRX_NEVER(qrx_term_is_acos)
QRX_NEVER(qrx_term_is_atan)
QRX_NEVER(qrx_term_is_sqrt)
QRX_NEVER(qrx_term_is_bv_ugt)
QRX_NEVER(qrx_term_is_bv_sgt)
QRX_NEVER(qrx_term_is_bv_ugeq)
QRX_NEVER(qrx_term_is_bv_sgeq)
#undef QRX_NEVER
int qrx_term_is_ceil() {
  return 0;
}
int qrx_term_is_int_divide() {
  return 0;
}

// A variable is declared through the function call with its plain type, not a function type.
// Functions with arguments go through qrx_declare_uif instead.
qrx_decl qrx_declare_variable(qrx_env env, const char* name, qrx_type type) {
  return qrx_declare_function(env, name, type);
}

qrx_decl qrx_declare_uif(qrx_env env, const char* name, qrx_type return_type, size_t n,
                         qrx_type* arg_types) {
  qrx_type ft = qrx_get_function_type(env, arg_types, n, return_type);
  // Without a function type nothing is declared, and the caller sees the failure as a null
  // declaration.
  if (ft == nullptr) return nullptr;
  return qrx_declare_function(env, name, ft);
}

qrx_term qrx_make_uif(qrx_env env, qrx_decl decl, qrx_term* args) {
  return qrx_make_uf(env, decl, args);
}

// Rebuilds t's operator over new arguments. No count is passed along, so args must hold as many
// terms as the declaration takes.
qrx_term qrx_replace_args(qrx_env env, qrx_term t, qrx_term* args) {
  return qrx_make_term(env, qrx_term_get_decl(t), args);
}

char* qrx_term_get_name(qrx_env, qrx_term t) {
  qrx_decl d = qrx_term_get_decl(t);
  // A term without a declaration has no name to give, so the answer is null.
  return d == nullptr ? nullptr : qrx_decl_get_name(d);
}

int qrx_term_is_boolean_var(qrx_env env, qrx_term t) {
  return qrx_term_is_constant(env, t) && qrx_is_bool_type(env, qrx_term_get_type(t)) ? 1 : 0;
}

// The result is the inverse of qrx_enum_to_type for Boolean, integer, rational and bit-vector
// types. Codes 1 and 4 have no way back to a type.
int qrx_type_to_enum(qrx_env env, qrx_type type) {
  if (type == nullptr) return QRX_TYPE_CODE_NONE;
  if (qrx_is_bool_type(env, type)) return QRX_TYPE_CODE_BOOL;
  if (qrx_is_integer_type(env, type)) return QRX_TYPE_CODE_INTEGER;
  if (qrx_is_rational_type(env, type)) return QRX_TYPE_CODE_RATIONAL;
  size_t width = 0;
  // An 8-bit vector type gives 8 + 5 = 13. Adding the base keeps widths clear of the fixed codes 0
  // to 4.
  if (qrx_is_bv_type(env, type, &width)) return static_cast<int>(width) + QRX_TYPE_CODE_BV_BASE;
  return QRX_TYPE_CODE_OTHER;
}

qrx_type qrx_enum_to_type(qrx_env env, int code) {
  switch (code) {
  case QRX_TYPE_CODE_BOOL:
    return qrx_get_bool_type(env);
  case QRX_TYPE_CODE_INTEGER:
    return qrx_get_integer_type(env);
  case QRX_TYPE_CODE_RATIONAL:
    return qrx_get_rational_type(env);
  default:
    // The comparison is strict because the base itself would mean width 0. Code 13 gives width 8,
    // while 1, 4, 5 and negative codes fall through to null.
    if (code > QRX_TYPE_CODE_BV_BASE)
      return qrx_get_bv_type(env, static_cast<size_t>(code - QRX_TYPE_CODE_BV_BASE));
    return nullptr;
  }
}

WordNumber_ptr qrx_term_repr_bv(TesselEnv_ptr tool_env, const char* text) {
  if (text == nullptr) return nullptr;
  const char* sep = std::strchr(text, '_');
  // Refuses a text without an underscore, with nothing before it ("_8") or with nothing after it
  // ("200_").
  if (sep == nullptr || sep == text || sep[1] == '\0') return nullptr;
  const std::string value(text, sep);
  std::string width(sep + 1);
  // The width is read leniently: "200_8 x" is taken as width 8, but a text whose width does not
  // begin with a digit is refused.
  const std::size_t digits = width.find_first_not_of("0123456789");
  if (digits == 0) return nullptr;
  if (digits != std::string::npos) width.resize(digits); // the rest is cut off
  // The value, in contrast, must consist of digits alone, so a sign or a stray character makes the
  // result null.
  if (value.find_first_not_of("0123456789") != std::string::npos) return nullptr;
  // The word syntax puts the width first: "200_8" becomes "0d8_200", where "0d" marks an unsigned
  // decimal word.
  const std::string word = "0d" + width + "_" + value;
  return WordNumberMgr_parsed_string_to_word_number(TesselEnv_words(tool_env), word.c_str(),
                                                    nullptr);
}

// Works on the printed text of the number and keeps the result exact by building a mantissa and a
// power of ten, never a floating-point value.
qrx_term qrx_term_make_exp_number(TesselEnv_ptr tool_env, qrx_env env, node_ptr number) {
  char* printed = sprint_node(TesselEnv_wff_printer(tool_env), number);
  if (printed == nullptr) return QRX_ERROR_TERM;
  std::string text(printed);
  // The printed text belongs to this function and is released as soon as it has been copied.
  std::free(printed);
  std::size_t e = text.find('e');
  if (e == std::string::npos) e = text.find('E');
  // Without an exponent mark the whole text is handed to the solver as it stands.
  if (e == std::string::npos) return qrx_make_number(env, text.c_str());
  const std::string mantissa = text.substr(0, e);
  int exponent = 0;
  if (util_str2int(text.c_str() + e + 1, &exponent) != 0) return QRX_ERROR_TERM;
  // The sign is read from the text, so "2e-0" takes the division branch, where dividing by 1
  // changes nothing.
  const bool negative = text[e + 1] == '-';
  // 10^|exponent| exactly: a one followed by |exponent| zeros.
  const std::size_t zeros = exponent < 0 ? static_cast<std::size_t>(-static_cast<long>(exponent))
                                         : static_cast<std::size_t>(exponent);
  // For "1.5e-3" the mantissa is "1.5" and the power "1000", giving 1.5 / 1000. The string grows
  // by one character per unit of the exponent.
  const std::string power = "1" + std::string(zeros, '0');
  qrx_term m = qrx_make_number(env, mantissa.c_str());
  qrx_term p = qrx_make_number(env, power.c_str());
  return negative ? qrx_make_divide(env, m, p) : qrx_make_times(env, m, p);
}

int qrx_print_last_error(FILE* stream, qrx_env env) {
  return std::fprintf(stream, "Quorix error: %s\n", qrx_last_error_message(env));
}

qrx_term qrx_get_unsat_core_term(qrx_env env) {
  size_t n = 0;
  qrx_term* core = qrx_get_unsat_core(env, &n);
  if (core == nullptr) return QRX_ERROR_TERM;
  // Starting from true makes an empty but present core give true, which differs from the error
  // term returned when there is no core.
  qrx_term res = qrx_make_true(env);
  for (size_t i = 0; i < n; ++i)
    res = qrx_make_and(env, res, core[i]);
  // Only the array is released here; the terms it listed live on in the conjunction.
  qrx_free(core);
  return res;
}

int qrx_retrieve_theory_lemmas(qrx_env env, qrx_term** out) {
  size_t n = 0;
  *out = qrx_get_theory_lemmas(env, &n);
  if (*out == nullptr) return -1;
  return static_cast<int>(n);
}

void qrx_set_tracing_filename(TesselEnv_ptr tool_env, const char* name) {
  // The environment slot holds a heap-allocated std::string, so the old value must be taken out
  // and deleted as that type before a new one is stored. With a null name the slot stays empty,
  // which the getter reports as null.
  delete static_cast<std::string*>(TesselEnv_remove_value(tool_env, kTracingFileKey));
  if (name != nullptr) TesselEnv_set_value(tool_env, kTracingFileKey, new std::string(name));
}

const char* qrx_get_tracing_filename(TesselEnv_ptr tool_env) {
  const auto* name =
      static_cast<const std::string*>(TesselEnv_get_value(tool_env, kTracingFileKey));
  // The pointer leads into the stored string and is valid only until the name is next set or
  // cleared.
  return name == nullptr ? nullptr : name->c_str();
}

// The fixed answers from here on follow the return type and the call: null for pointers, and 0 or
// -1 for integers. The arguments are ignored.
void* qrx_add_theory(qrx_env, int) {
  return nullptr;
}
int qrx_set_theory_combination() {
  return 0;
}
int qrx_tcc_add_theory(qrx_tcc_env, int) {
  return 0;
}
int qrx_tcc_has_implied() {
  return 0;
}
int qrx_tcc_get_reason() {
  return -1;
}
int qrx_tcc_get_implied() {
  return -1;
}
int qrx_tcc_all_sat() {
  return -1;
}
void* qrx_to_qrx() {
  return nullptr;
}
int qrx_to_qrx_file() {
  return -1;
}

// ---- native term text ------------------------------------------------------

int qrx_quorixlineno = 1;

void qrx_quorix_report(QrxQuorixParse* p, const char* message) {
  // The count lives in the parse state, while the line number is global and runs on across parses.
  ++p->errors;
  std::printf("%d: %s\n", qrx_quorixlineno, message);
}

namespace {

// Binding strength of a term's operator in the text: a lower level binds
// more loosely. Atoms (names, numbers, applications, if-then-else) bind
// tightest.
enum TextLevel {
  // The numeric order matters, since the writer compares levels with < and <=. A new operator must
  // be placed between its looser and tighter neighbours.
  LEVEL_IFF = 1,
  LEVEL_OR,
  LEVEL_AND,
  LEVEL_NOT,
  LEVEL_EQ,
  LEVEL_LEQ,
  LEVEL_PLUS,
  LEVEL_TIMES,
  LEVEL_ATOM
};

// Whatever matches none of the infix or logical operators counts as an atom, and so is never
// wrapped as an operand.
int text_level(qrx_env env, qrx_term t) {
  if (qrx_term_is_iff(env, t)) return LEVEL_IFF;
  if (qrx_term_is_or(env, t)) return LEVEL_OR;
  if (qrx_term_is_and(env, t)) return LEVEL_AND;
  if (qrx_term_is_not(env, t)) return LEVEL_NOT;
  if (qrx_term_is_equal(env, t)) return LEVEL_EQ;
  if (qrx_term_is_leq(env, t)) return LEVEL_LEQ;
  if (qrx_term_is_plus(env, t)) return LEVEL_PLUS;
  if (qrx_term_is_times(env, t)) return LEVEL_TIMES;
  return LEVEL_ATOM;
}

// One step of the writer: a literal text, or a term to write (between
// parentheses when it binds more loosely than where it stands).
struct TextItem {
  // A non-null text marks a literal item, and its term is then ignored.
  const char* text;
  qrx_term term;
  // Asks for parentheses around the term; the writer clears it when it pushes the term again
  // between them.
  bool wrap;
};

// The declaration's name of t, appended to out.
void append_name(std::string& out, qrx_term t) {
  // The name comes back as a separate string that has to be released after copying.
  char* name = qrx_decl_get_name(qrx_term_get_decl(t));
  if (name != nullptr) out += name;
  qrx_free(name);
}

} // namespace

// The writer works through an explicit stack, so that deep terms need no
// deep recursion. The operands of "=", "<=", "+" and "*" are put between
// parentheses only where the text would otherwise read back as another term.
char* qrx_term_pretty_repr(qrx_env env, qrx_term t) {
  std::string out;
  std::vector<TextItem> stack{{nullptr, t, false}};
  while (!stack.empty()) {
    // The item is copied before the pop because the pushes below may reuse or move the stack's
    // storage.
    TextItem item = stack.back();
    stack.pop_back();
    if (item.text != nullptr) {
      out += item.text;
      continue;
    }
    qrx_term u = item.term;
    if (item.wrap) {
      // The term is pushed again unwrapped beneath the opening parenthesis just written, so the
      // next round writes it and the round after its last part writes the closing one.
      stack.push_back({")", nullptr, false});
      stack.push_back({nullptr, u, false});
      out += "(";
      continue;
    }
    // Pushes "<pre>a<mid>b<post>" (reversed, as the stack pops).
    auto binary = [&](const char* pre, const char* mid, const char* post, bool wrap_a,
                      bool wrap_b) {
      // The leading text goes straight to the output, as it comes before anything pushed here.
      out += pre;
      stack.push_back({post, nullptr, false});
      stack.push_back({nullptr, qrx_term_get_arg(u, 1), wrap_b});
      stack.push_back({mid, nullptr, false});
      stack.push_back({nullptr, qrx_term_get_arg(u, 0), wrap_a});
    };
    // An infix operand: wrapped when it binds more loosely, or as loosely
    // on the right (the operators group to the left).
    auto infix = [&](const char* op, int level) {
      // With + at its level, (a + b) + c is written "a + b + c", while a + (b + c) keeps its
      // parentheses because the right side compares with <=. In (a + b) * c the left operand is
      // looser than *, so it is wrapped.
      const bool wrap_a = text_level(env, qrx_term_get_arg(u, 0)) < level;
      const bool wrap_b = text_level(env, qrx_term_get_arg(u, 1)) <= level;
      binary("", op, "", wrap_a, wrap_b);
    };
    // The logical connectives put parentheses around both operands unconditionally, so these need
    // no level check. Only when a connective is itself an operand of an infix operator does its
    // level matter.
    if (qrx_term_is_and(env, u))
      binary("(", ") & (", ")", false, false);
    else if (qrx_term_is_or(env, u))
      binary("(", ") | (", ")", false, false);
    else if (qrx_term_is_iff(env, u))
      binary("(", ") <-> (", ")", false, false);
    else if (qrx_term_is_not(env, u)) {
      out += "!(";
      stack.push_back({")", nullptr, false});
      stack.push_back({nullptr, qrx_term_get_arg(u, 0), false});
    } else if (qrx_term_is_true(env, u))
      out += "TRUE";
    else if (qrx_term_is_false(env, u))
      out += "FALSE";
    else if (qrx_term_is_equal(env, u))
      infix(" = ", LEVEL_EQ);
    else if (qrx_term_is_leq(env, u))
      infix(" <= ", LEVEL_LEQ);
    else if (qrx_term_is_plus(env, u))
      infix(" + ", LEVEL_PLUS);
    else if (qrx_term_is_times(env, u))
      infix(" * ", LEVEL_TIMES);
    else if (qrx_term_is_number(env, u)) {
      // The solver's own text of the number is used and then released.
      char* repr = qrx_term_repr(u);
      if (repr != nullptr) out += repr;
      qrx_free(repr);
    } else if (qrx_term_is_constant(env, u))
      append_name(out, u);
    else if (qrx_term_is_uf(env, u)) {
      append_name(out, u);
      out += "(";
      stack.push_back({")", nullptr, false});
      // Arguments are pushed from last to first so that the first is on top. For f(x, y) the stack
      // from the top is x, ", ", y, ")". The comma is pushed after its argument and so comes out
      // before it; the first argument gets none.
      for (size_t i = qrx_term_arity(u); i-- > 0;) {
        stack.push_back({nullptr, qrx_term_get_arg(u, i), false});
        if (i > 0) stack.push_back({", ", nullptr, false});
      }
    } else if (qrx_term_is_term_ite(env, u)) {
      out += "ITE(";
      stack.push_back({")", nullptr, false});
      // The operands are pushed as else, then, condition, which makes them come out as condition,
      // then, else.
      stack.push_back({nullptr, qrx_term_get_arg(u, 2), false});
      stack.push_back({", ", nullptr, false});
      stack.push_back({nullptr, qrx_term_get_arg(u, 1), false});
      stack.push_back({", ", nullptr, false});
      stack.push_back({nullptr, qrx_term_get_arg(u, 0), false});
    } else {
      // One unsupported operator anywhere in the term abandons the whole text, and what was
      // written so far is dropped.
      std::printf("NOT IMPLEMENTED\n");
      return nullptr;
    }
  }
  // The copy is made with strdup, so the caller releases it with std::free and not with qrx_free.
  return strdup(out.c_str());
}
