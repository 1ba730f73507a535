// Extra solver functions in the style of the solver's C API: operators the
// solver keeps no term kind for, built from the ones it keeps (implication,
// exclusive or, Boolean if-then-else, less-than, minus, truncating integer
// division, cosine and the other trigonometric forms); recognisers of those
// operators, which always answer no, since the built terms are of the kept
// kinds; conversions between solver types and small integer codes, between
// solver bit-vector texts and the framework's word constants, of numbers in
// exponent notation; unsat cores, theory lemmas and the call-tracing file
// name that the next SMT encoder uses.
//
//   qrx_term q = qrx_make_int_divide(env, a, b);      // truncating division
//   qrx_type t = qrx_enum_to_type(env, 8 + 5);        // 8-bit vectors
//   WordNumber_ptr w = qrx_term_repr_bv(tool_env, "200_8");  // 0d8_200
//
// Every function that makes a term gives the error term (null) when a C API
// call it makes fails; the failure's text stays in the solver environment.
#pragma once

#include "qrx/api/quorix.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
struct node;
typedef node* node_ptr;
class WordNumber;
typedef WordNumber* WordNumber_ptr;

// Type codes of qrx_type_to_enum and qrx_enum_to_type: width + 5 stands for
// the bit-vector type of that width.
enum {
  QRX_TYPE_CODE_BOOL = 0,
  QRX_TYPE_CODE_OTHER = 1,
  QRX_TYPE_CODE_INTEGER = 2,
  QRX_TYPE_CODE_RATIONAL = 3,
  QRX_TYPE_CODE_NONE = 4,
  QRX_TYPE_CODE_BV_BASE = 5,
};

qrx_term qrx_make_xor(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_implies(qrx_env env, qrx_term a, qrx_term b);
// With Boolean branches: (not c or t) and (c or e), never a term ite.
qrx_term qrx_make_ite(qrx_env env, qrx_term c, qrx_term t, qrx_term e);
qrx_term qrx_make_minus(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_negate(qrx_env env, qrx_term a);
qrx_term qrx_make_lt(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_gt(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_geq(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_bv_sgt(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_bv_ugt(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_bv_sgeq(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_bv_ugeq(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_bv_lsl(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_bv_lsr(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_bv_asr(qrx_env env, qrx_term a, qrx_term b);
int qrx_term_is_bv_lsl(qrx_env env, qrx_term t);
int qrx_term_is_bv_lsr(qrx_env env, qrx_term t);
int qrx_term_is_bv_asr(qrx_env env, qrx_term t);
qrx_term qrx_make_ceil(qrx_env env, qrx_term a);
// Division rounding toward zero: -7 / 2 is -3, -7 / -2 is 3.
qrx_term qrx_make_int_divide(qrx_env env, qrx_term a, qrx_term b);
qrx_term qrx_make_cos(qrx_env env, qrx_term a);
qrx_term qrx_make_tan(qrx_env env, qrx_term a);
qrx_term qrx_make_acos(qrx_env env, qrx_term a);
qrx_term qrx_make_atan(qrx_env env, qrx_term a);
qrx_term qrx_make_sqrt(qrx_env env, qrx_term a);

// The recognisers of the built operators: always 0.
int qrx_term_is_implies(qrx_env env, qrx_term t);
int qrx_term_is_xor(qrx_env env, qrx_term t);
int qrx_term_is_bool_ite(qrx_env env, qrx_term t);
int qrx_term_is_lt(qrx_env env, qrx_term t);
int qrx_term_is_gt(qrx_env env, qrx_term t);
int qrx_term_is_geq(qrx_env env, qrx_term t);
int qrx_term_is_minus(qrx_env env, qrx_term t);
int qrx_term_is_negate(qrx_env env, qrx_term t);
int qrx_term_is_cos(qrx_env env, qrx_term t);
int qrx_term_is_tan(qrx_env env, qrx_term t);
int qrx_term_is_acos(qrx_env env, qrx_term t);
int qrx_term_is_atan(qrx_env env, qrx_term t);
int qrx_term_is_sqrt(qrx_env env, qrx_term t);
int qrx_term_is_bv_ugt(qrx_env env, qrx_term t);
int qrx_term_is_bv_sgt(qrx_env env, qrx_term t);
int qrx_term_is_bv_ugeq(qrx_env env, qrx_term t);
int qrx_term_is_bv_sgeq(qrx_env env, qrx_term t);
int qrx_term_is_ceil();
int qrx_term_is_int_divide();

qrx_decl qrx_declare_variable(qrx_env env, const char* name, qrx_type type);
// Null when the function type cannot be made (for example n = 0).
qrx_decl qrx_declare_uif(qrx_env env, const char* name, qrx_type return_type, size_t n,
                         qrx_type* arg_types);
qrx_term qrx_make_uif(qrx_env env, qrx_decl decl, qrx_term* args);
qrx_term qrx_replace_args(qrx_env env, qrx_term t, qrx_term* args);
// The name of t's declaration (qrx_free it), or null.
char* qrx_term_get_name(qrx_env env, qrx_term t);
int qrx_term_is_boolean_var(qrx_env env, qrx_term t);

// The type code of a type (an array type, and any type not listed, is 1;
// a null type is 4); the type of a code (null for 1, 4, 5 and codes below
// 0 or not listed).
int qrx_type_to_enum(qrx_env env, qrx_type type);
qrx_type qrx_enum_to_type(qrx_env env, int code);

// The word constant of a solver bit-vector text "value_width", or null when
// the text is no such constant.
WordNumber_ptr qrx_term_repr_bv(TesselEnv_ptr tool_env, const char* text);
// The rational term of a NUMBER_EXP constant: the mantissa times (or, for a
// negative exponent, divided by) the exact power of ten.
qrx_term qrx_term_make_exp_number(TesselEnv_ptr tool_env, qrx_env env, node_ptr number);

// "Quorix error: %s\n" with the last error text; the characters printed.
int qrx_print_last_error(FILE* stream, qrx_env env);
// The conjunction of the unsat core, or null when there is none.
qrx_term qrx_get_unsat_core_term(qrx_env env);
// The theory lemmas in *out (qrx_free it) and their count, or -1 with null.
int qrx_retrieve_theory_lemmas(qrx_env env, qrx_term** out);

// The name of the file that the next SMT encoder created in the environment
// traces its solver calls to; the text is copied. Null clears it.
void qrx_set_tracing_filename(TesselEnv_ptr tool_env, const char* name);
const char* qrx_get_tracing_filename(TesselEnv_ptr tool_env);

// The native term text. Reading resolves names against the functions
// declared in env; a parse error is printed as "<line>: <message>" on the
// standard output and gives null. Writing gives a text to release with
// std::free, or null (after "NOT IMPLEMENTED" on the standard output) for a
// term with an operator outside the text format.
//
//   qrx_term f = qrx_from_qrx_string(env, "x__AT0 + 2 * y__AT0 <= 10");
qrx_term qrx_from_qrx_string(qrx_env env, const char* text);
char* qrx_term_pretty_repr(qrx_env env, qrx_term t);
// The reading in steps: a scan buffer over a copy of text (null when the
// scanner cannot start), the parse of a buffer (read once: a second parse
// sees only what is left), and the buffer's release (null is ignored).
// Each buffer has its own scanner, so buffers may be open side by side.
//
//   QrxLexerBuffer* b = qrx_set_lexer_buffer("p & q");
//   qrx_term t = qrx_parse_lexer_buffer(env, b);
//   qrx_del_lexer_buffer(b);
struct QrxLexerBuffer;
QrxLexerBuffer* qrx_set_lexer_buffer(const char* text);
qrx_term qrx_parse_lexer_buffer(qrx_env env, QrxLexerBuffer* buffer);
void qrx_del_lexer_buffer(QrxLexerBuffer* buffer);
// The reader's line count: 1 at start, advanced by every newline read and
// kept from one parse to the next.
extern int qrx_quorixlineno;

// Entry points kept for callers written against other solver versions:
// they only answer fixed values.
void* qrx_add_theory(qrx_env env, int theory);
int qrx_set_theory_combination();
int qrx_tcc_add_theory(qrx_tcc_env tcc, int theory);
int qrx_tcc_has_implied();
int qrx_tcc_get_reason();
int qrx_tcc_get_implied();
int qrx_tcc_all_sat();
void* qrx_to_qrx();
int qrx_to_qrx_file();
