/* The C interface of the SMT solver: configurations, environments, types,
 * declarations, terms and their queries.
 *
 *   qrx_config cfg = qrx_create_config();
 *   qrx_set_option(cfg, "model_generation", "true");   // 0, or -1
 *   qrx_env env = qrx_create_env(cfg);                 // NULL on failure
 *   qrx_destroy_config(cfg);                           // env keeps its copy
 *   qrx_decl d = qrx_declare_function(env, "x", qrx_get_integer_type(env));
 *   qrx_term x = qrx_make_constant(env, d);
 *   qrx_term f = qrx_make_leq(env, x, qrx_make_number(env, "7/2"));
 *   ...
 *   qrx_destroy_env(env);
 *
 * Handles are opaque pointers; NULL is the failure value of every handle
 * kind (QRX_ERROR_TERM for terms). Types, declarations and terms belong to
 * the environment's term manager: equal ones are the same handle, and they
 * are never freed one by one. No exception crosses this interface: a call
 * given an environment keeps the text of its failure there, read with
 * qrx_last_error_message; a successful call leaves it unchanged. Functions
 * returning int give 0 on success and -1 on failure unless said otherwise;
 * predicates give 1 or 0. Texts and arrays the interface hands out are
 * taken with malloc (never NULL on success, even when empty) and released
 * with qrx_free; the texts of qrx_last_error_message and qrx_get_version_id
 * stay owned by the library. Calls are made from one thread at a time.
 *
 * A term given to a function must be one of its environment (or of an
 * environment sharing its term manager): a null term (the failure value of
 * a maker, which can thus be passed on) is refused with "invalid term", a
 * term of another environment with "term of another environment", and a
 * formula that is not Boolean with "not a Boolean formula"; a null type or
 * declaration given to a maker or a query with "invalid type" or "invalid
 * declaration". A null environment is refused too, with no text kept (there
 * is no environment to keep it in; only the makers of environments keep
 * theirs, for qrx_last_error_message(NULL)). A refused call gives its failure value:
 * NULL for handles, texts and arrays, -1 for the functions returning int,
 * for the recognisers (qrx_term_is_...) and for the type predicates
 * (qrx_is_..._type), 0 for qrx_term_id, qrx_term_arity, qrx_type_id,
 * qrx_decl_id, qrx_decl_get_arity and qrx_proof_id. */
#ifndef WARDEX_QRX_API_QUORIX_H
#define WARDEX_QRX_API_QUORIX_H

#include <stdint.h>
#include <stdio.h>

#include <gmp.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qrx_config_record* qrx_config;
typedef struct qrx_env_record* qrx_env;
typedef struct qrx_type_record* qrx_type;
typedef struct qrx_decl_record* qrx_decl;
typedef struct qrx_term_record* qrx_term;
typedef struct qrx_model_record* qrx_model;
typedef struct qrx_model_iterator_record* qrx_model_iterator;
typedef struct qrx_dpll_callback_record* qrx_dpll_callback;
typedef struct qrx_tcc_record* qrx_tcc_env;
typedef struct qrx_proof_manager_record* qrx_proof_manager;
typedef struct qrx_proof_record* qrx_proof;

/* The failure value of the functions returning a term. */
#define QRX_ERROR_TERM ((qrx_term)0)
/* The failure value of the functions returning a model iterator. */
#define QRX_ERROR_MODEL_ITERATOR ((qrx_model_iterator)0)

/* The answer of a check: QRX_SAT, QRX_UNSAT, or -1 when undecided,
 * interrupted or failed. */
typedef int qrx_result;
#define QRX_SAT 1
#define QRX_UNSAT 0

/* ---- memory and version ------------------------------------------------ */

/* Releases a block the interface returned; NULL is accepted. */
void qrx_free(void* mem);
/* "Quorix5 version ..." (malloc), or NULL. */
char* qrx_get_version(void);
/* The build identifier: 12 hexadecimal digits, not to be freed. */
const char* qrx_get_version_id(void);
/* The text of the last failure of a call given env; "" when none. Valid
 * until the next failing call on env or its destruction. For a NULL env,
 * the reason the last refused qrx_create_env or qrx_create_shared_env (of
 * the calling thread) gave NULL: valid until the next refused creation. */
const char* qrx_last_error_message(qrx_env env);

/* ---- configurations ---------------------------------------------------- */

/* A configuration with the built-in defaults, or NULL. */
qrx_config qrx_create_config(void);
/* A configuration with the built-in default text for the logic named
 * (every logic gets the built-in defaults), or NULL if logic is NULL. */
qrx_config qrx_create_default_config(const char* logic);
/* A configuration loading the configuration text: "name = value" lines,
 * "#" comments, "[section]" headers. The options are checked only when an
 * environment is made from it. NULL if text is NULL or malformed. */
qrx_config qrx_parse_config(const char* text);
/* As qrx_parse_config, reading the text from the file's current position
 * (neither rewound nor closed). NULL if file is NULL. */
qrx_config qrx_parse_config_file(FILE* file);
/* Sets one option now (it wins over any configuration text): 0, or -1 for
 * an unknown option or a value that does not fit it. */
int qrx_set_option(qrx_config cfg, const char* name, const char* value);
/* NULL is accepted. */
void qrx_destroy_config(qrx_config cfg);

/* ---- environments ------------------------------------------------------ */

/* A solver environment with a term manager of its own, configured by cfg
 * (which stays the caller's); NULL when the configuration is refused (a NULL
 * cfg, an option value out of its range, malformed configuration text,
 * options that exclude each other), with the reason in
 * qrx_last_error_message(NULL). */
qrx_env qrx_create_env(qrx_config cfg);
/* As qrx_create_env, over the term manager of sibling, which must outlive
 * the new environment: terms, declarations and types are valid in both.
 * Siblings agree on "debug.term_simplifications" (the shared makers
 * simplify or not for all of them): NULL for a cfg that differs. The reason
 * of a refusal is in qrx_last_error_message(NULL), and in
 * qrx_last_error_message(sibling) when sibling is given. */
qrx_env qrx_create_shared_env(qrx_config cfg, qrx_env sibling);
/* NULL is accepted. */
void qrx_destroy_env(qrx_env env);
/* The function polled during long searches: a nonzero answer stops the
 * search, which then fails with "user-requested termination". A NULL
 * function turns the test off. 0, or -1. */
int qrx_set_termination_test(qrx_env env, int (*func)(void* user_data), void* user_data);
/* Reclaims the terms that neither the given ones (count of them; NULL when
 * count is 0) nor the assertions of the environments over its term manager
 * reach; every other handle the caller holds may be gone afterwards (the
 * environments' last models and answers too). Only the environment that made
 * the term manager reclaims; a shared one rebuilds its own solver. 0, or -1. */
int qrx_gc_env(qrx_env env, qrx_term* tokeep, size_t count);

/* An outside SAT engine that replaces the solver's own: ten functions, each
 * called with the structure's own address first. Variables are numbered
 * from 1, literals are non-zero ints (negative for negation), and every
 * array ends with 0. The answers: 0 for success, except for new_var
 * (ignored), solve (1 satisfiable; 0 unsatisfiable, with *out set to a
 * 0-ended array of literals; -1 undecided) and model_value (1 true, 0 false,
 * anything else undefined). While it solves, the engine reports to the
 * solver through the qrx_dpll_callback_ functions on the handle it was given
 * by set_callback. */
typedef struct qrx_external_dpll_engine qrx_external_dpll_engine;
struct qrx_external_dpll_engine {
  int (*new_var)(qrx_external_dpll_engine* self, int decision, int frozen);
  int (*set_decision_var)(qrx_external_dpll_engine* self, int var, int on);
  int (*set_frozen)(qrx_external_dpll_engine* self, int var, int on);
  int (*add_clause)(qrx_external_dpll_engine* self, int* lits, int tell_ghost, int in_callback);
  int (*solve)(qrx_external_dpll_engine* self, int* assumptions, int** out);
  int (*model_value)(qrx_external_dpll_engine* self, int var);
  int (*enqueue_assignment)(qrx_external_dpll_engine* self, int lit);
  int (*remove_clauses_containing)(qrx_external_dpll_engine* self, int var);
  int (*reset)(qrx_external_dpll_engine* self);
  int (*set_callback)(qrx_external_dpll_engine* self, qrx_dpll_callback callback);
};
/* Replaces the solver's CDCL engine by the outside one (not owned; it must
 * outlive env), only while nothing is asserted. 0, or -1. */
int qrx_set_external_dpll_engine(qrx_env env, qrx_external_dpll_engine* engine);
/* What the outside engine tells the solver while it solves. The arrays
 * handed out (0-ended) stay valid until the next of these calls on the
 * handle. After propagation without conflict, and on a complete
 * assignment: *status 0 with a theory conflict clause in *out, 1 when all is
 * consistent (the model stands), -1 when more work (clauses, implied
 * assignments) was handed to the engine. */
int qrx_dpll_callback_no_conflict_after_bcp(qrx_dpll_callback cb, int* status, int** out);
int qrx_dpll_callback_model_found(qrx_dpll_callback cb, int* status, int** out);
int qrx_dpll_callback_notify_assignment(qrx_dpll_callback cb, int lit);
int qrx_dpll_callback_notify_new_level(qrx_dpll_callback cb);
int qrx_dpll_callback_notify_backtrack(qrx_dpll_callback cb, int level);
/* The reason of a literal the solver implied, as a 0-ended clause. */
int qrx_dpll_callback_ask_theory_reason(qrx_dpll_callback cb, int lit, int** out);

/* ---- types ------------------------------------------------------------- */

qrx_type qrx_get_bool_type(qrx_env env);
qrx_type qrx_get_rational_type(qrx_env env);
qrx_type qrx_get_integer_type(qrx_env env);
qrx_type qrx_get_bv_type(qrx_env env, size_t width);
qrx_type qrx_get_array_type(qrx_env env, qrx_type index_type, qrx_type element_type);
qrx_type qrx_get_fp_roundingmode_type(qrx_env env);
qrx_type qrx_get_fp_type(qrx_env env, size_t exp_width, size_t mant_width);
/* The uninterpreted sort of that name, made on first use. */
qrx_type qrx_get_simple_type(qrx_env env, const char* name);
/* NULL (and no message) when count is 0. */
qrx_type qrx_get_function_type(qrx_env env, qrx_type* param_types, size_t count,
                               qrx_type return_type);
/* An enumerated sort whose values are new constants with those names. */
qrx_type qrx_get_enum_type(qrx_env env, const char* name, size_t count, const char** values);

/* The type predicates: 1 or 0, -1 for NULL ("invalid type"). */
int qrx_is_bool_type(qrx_env env, qrx_type t);
int qrx_is_rational_type(qrx_env env, qrx_type t);
int qrx_is_integer_type(qrx_env env, qrx_type t);
int qrx_is_fp_roundingmode_type(qrx_env env, qrx_type t);
/* The out arguments that are not NULL receive the parts when the answer is
 * 1; nothing is written when it is 0. */
int qrx_is_array_type(qrx_env env, qrx_type t, qrx_type* out_index_type,
                      qrx_type* out_element_type);
int qrx_is_bv_type(qrx_env env, qrx_type t, size_t* out_width);
int qrx_is_fp_type(qrx_env env, qrx_type t, size_t* out_exp_width, size_t* out_mant_width);
/* 1 with the number of values and (when out_values is not NULL) a malloc
 * array of their declarations; 0 (count set to 0) for other types; -1. */
int qrx_is_enum_type(qrx_env env, qrx_type t, size_t* out_count, qrx_decl** out_values);
/* 1 with a malloc copy of the name (when out_name is not NULL), 0 for a
 * compound type, -1 for NULL ("invalid type") or a failure. */
int qrx_is_simple_type(qrx_env env, qrx_type t, char** out_name);
/* 1 with the arity, a malloc array of the parameter types and the return
 * type (each when its out argument is not NULL); 0 (arity set to 0); -1. */
int qrx_is_function_type(qrx_env env, qrx_type t, size_t* out_arity, qrx_type** out_param_types,
                         qrx_type* out_return_type);
/* 1 when t1 and t2 are the same type, 0 when not, -1 when either is NULL. */
int qrx_type_equals(qrx_type t1, qrx_type t2);
size_t qrx_type_id(qrx_type t);
/* The type's text (malloc), or NULL. */
char* qrx_type_repr(qrx_type t);

/* ---- declarations ------------------------------------------------------ */

/* A function symbol (a constant for a type that is not a function type). */
qrx_decl qrx_declare_function(qrx_env env, const char* name, qrx_type t);
/* The declared symbol of that name, or NULL (no message). */
qrx_decl qrx_find_decl(qrx_env env, const char* name);
qrx_decl qrx_term_get_decl(qrx_term t);
size_t qrx_decl_id(qrx_decl d);
/* The symbol's built-in operator tag; 0 for every declared symbol. */
int qrx_decl_get_tag(qrx_env env, qrx_decl d);
qrx_type qrx_decl_get_return_type(qrx_decl d);
size_t qrx_decl_get_arity(qrx_decl d);
/* The argument type at index (from 0), NULL for an index not below the
 * arity. */
qrx_type qrx_decl_get_arg_type(qrx_decl d, size_t index);
/* The symbol's name (malloc), or NULL. */
char* qrx_decl_get_name(qrx_decl d);
/* "name:type" (malloc), or NULL. */
char* qrx_decl_repr(qrx_decl d);

/* ---- term construction ------------------------------------------------- */

qrx_term qrx_make_true(qrx_env env);
qrx_term qrx_make_false(qrx_env env);
qrx_term qrx_make_iff(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_or(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_and(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_not(qrx_env env, qrx_term t);
/* qrx_make_iff for Boolean terms, qrx_make_equal for any other. */
qrx_term qrx_make_eq(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_equal(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_leq(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_plus(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_times(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_divide(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_floor(qrx_env env, qrx_term t);
qrx_term qrx_make_pi(qrx_env env);
qrx_term qrx_make_exp(qrx_env env, qrx_term t);
qrx_term qrx_make_sin(qrx_env env, qrx_term t);
qrx_term qrx_make_log(qrx_env env, qrx_term t);
qrx_term qrx_make_pow(qrx_env env, qrx_term base, qrx_term exponent);
qrx_term qrx_make_asin(qrx_env env, qrx_term t);
/* A rational number from its text ("-3", "1/2", "1.5e3"). */
qrx_term qrx_make_number(qrx_env env, const char* value);
qrx_term qrx_make_int_number(qrx_env env, int value);
qrx_term qrx_make_mpq_number(qrx_env env, const mpq_t value);
/* t1 and t2 are congruent modulo the modulus. */
qrx_term qrx_make_int_modular_congruence(qrx_env env, const mpz_t modulus, qrx_term t1,
                                         qrx_term t2);
qrx_term qrx_make_term_ite(qrx_env env, qrx_term cond, qrx_term tt, qrx_term et);
qrx_term qrx_make_constant(qrx_env env, qrx_decl var);
/* As many arguments are read from args as the declaration's arity. */
qrx_term qrx_make_uf(qrx_env env, qrx_decl func, qrx_term* args);
/* The application of any symbol, built-in or declared. */
qrx_term qrx_make_term(qrx_env env, qrx_decl func, qrx_term* args);
qrx_term qrx_make_array_read(qrx_env env, qrx_term arr, qrx_term idx);
qrx_term qrx_make_array_write(qrx_env env, qrx_term arr, qrx_term idx, qrx_term elem);
qrx_term qrx_make_array_const(qrx_env env, qrx_type arrtp, qrx_term elem);

/* A bit-vector numeral of the given width from its digits in the base (10,
 * or 2 or 16 as in SMT-LIB #b and #x literals, without the prefix). */
qrx_term qrx_make_bv_number(qrx_env env, const char* value, size_t width, size_t base);
qrx_term qrx_make_bv_int_number(qrx_env env, int value, size_t width);
qrx_term qrx_make_bv_mpz_number(qrx_env env, const mpz_t value, size_t width);
qrx_term qrx_make_bv_concat(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_extract(qrx_env env, size_t msb, size_t lsb, qrx_term t);
qrx_term qrx_make_bv_or(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_xor(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_and(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_not(qrx_env env, qrx_term t);
qrx_term qrx_make_bv_lshl(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_lshr(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_ashr(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_plus(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_minus(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_neg(qrx_env env, qrx_term t);
qrx_term qrx_make_bv_times(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_udiv(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_urem(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_sdiv(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_srem(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_ult(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_uleq(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_slt(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_sleq(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_comp(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_bv_rol(qrx_env env, size_t amount, qrx_term t);
qrx_term qrx_make_bv_ror(qrx_env env, size_t amount, qrx_term t);
qrx_term qrx_make_bv_zext(qrx_env env, size_t amount, qrx_term t);
qrx_term qrx_make_bv_sext(qrx_env env, size_t amount, qrx_term t);

qrx_term qrx_make_fp_roundingmode_nearest_even(qrx_env env);
qrx_term qrx_make_fp_roundingmode_zero(qrx_env env);
qrx_term qrx_make_fp_roundingmode_plus_inf(qrx_env env);
qrx_term qrx_make_fp_roundingmode_minus_inf(qrx_env env);
qrx_term qrx_make_fp_equal(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_fp_lt(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_fp_leq(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_fp_neg(qrx_env env, qrx_term t);
qrx_term qrx_make_fp_plus(qrx_env env, qrx_term rounding, qrx_term t1, qrx_term t2);
qrx_term qrx_make_fp_minus(qrx_env env, qrx_term rounding, qrx_term t1, qrx_term t2);
qrx_term qrx_make_fp_times(qrx_env env, qrx_term rounding, qrx_term t1, qrx_term t2);
qrx_term qrx_make_fp_div(qrx_env env, qrx_term rounding, qrx_term t1, qrx_term t2);
qrx_term qrx_make_fp_sqrt(qrx_env env, qrx_term rounding, qrx_term t);
qrx_term qrx_make_fp_min(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_fp_max(qrx_env env, qrx_term t1, qrx_term t2);
qrx_term qrx_make_fp_round_to_int(qrx_env env, qrx_term rounding, qrx_term t);
qrx_term qrx_make_fp_abs(qrx_env env, qrx_term t);
qrx_term qrx_make_fp_cast(qrx_env env, size_t exp_w, size_t mant_w, qrx_term rounding, qrx_term t);
qrx_term qrx_make_fp_to_sbv(qrx_env env, size_t width, qrx_term rounding, qrx_term t);
qrx_term qrx_make_fp_to_ubv(qrx_env env, size_t width, qrx_term rounding, qrx_term t);
/* The signed conversion, as qrx_make_fp_to_sbv. */
qrx_term qrx_make_fp_to_bv(qrx_env env, size_t width, qrx_term rounding, qrx_term t);
qrx_term qrx_make_fp_from_sbv(qrx_env env, size_t exp_w, size_t mant_w, qrx_term rounding,
                              qrx_term t);
qrx_term qrx_make_fp_from_ubv(qrx_env env, size_t exp_w, size_t mant_w, qrx_term rounding,
                              qrx_term t);
qrx_term qrx_make_fp_as_ieeebv(qrx_env env, qrx_term t);
qrx_term qrx_make_fp_from_ieeebv(qrx_env env, size_t exp_w, size_t mant_w, qrx_term t);
qrx_term qrx_make_fp_isnan(qrx_env env, qrx_term t);
qrx_term qrx_make_fp_isinf(qrx_env env, qrx_term t);
qrx_term qrx_make_fp_iszero(qrx_env env, qrx_term t);
qrx_term qrx_make_fp_issubnormal(qrx_env env, qrx_term t);
qrx_term qrx_make_fp_isnormal(qrx_env env, qrx_term t);
qrx_term qrx_make_fp_isneg(qrx_env env, qrx_term t);
qrx_term qrx_make_fp_ispos(qrx_env env, qrx_term t);
qrx_term qrx_make_fp_plus_inf(qrx_env env, size_t exp_w, size_t mant_w);
qrx_term qrx_make_fp_minus_inf(qrx_env env, size_t exp_w, size_t mant_w);
qrx_term qrx_make_fp_nan(qrx_env env, size_t exp_w, size_t mant_w);
/* The constant of the format nearest to the rational text under the
 * rounding mode. */
qrx_term qrx_make_fp_rat_number(qrx_env env, const char* value, size_t exp_w, size_t mant_w,
                                qrx_term rounding);
/* The constant whose IEEE 754 bit pattern is the integer text. */
qrx_term qrx_make_fp_bits_number(qrx_env env, const char* value, size_t exp_w, size_t mant_w);

qrx_term qrx_make_int_to_bv(qrx_env env, size_t width, qrx_term t);
qrx_term qrx_make_int_from_ubv(qrx_env env, qrx_term t);
qrx_term qrx_make_int_from_sbv(qrx_env env, qrx_term t);

/* A variable for binding by a quantifier. */
qrx_term qrx_make_variable(qrx_env env, const char* name, qrx_type t);
qrx_term qrx_make_forall(qrx_env env, qrx_term var, qrx_term body);
qrx_term qrx_make_exists(qrx_env env, qrx_term var, qrx_term body);
/* The formula with the constants in vars (count of them) existentially
 * quantified. */
qrx_term qrx_existentially_quantify(qrx_env env, qrx_term formula, qrx_term* vars, size_t count);
/* The term of src rebuilt in env's term manager (the term itself when the
 * two share one). */
qrx_term qrx_make_copy_from(qrx_env env, qrx_term t, qrx_env src);

/* ---- term queries ------------------------------------------------------ */

size_t qrx_term_id(qrx_term t);
size_t qrx_term_arity(qrx_term t);
/* The argument at index (from 0), NULL for an index not below the arity. */
qrx_term qrx_term_get_arg(qrx_term t, size_t index);
qrx_type qrx_term_get_type(qrx_term t);
/* The term's text (malloc), or NULL. */
char* qrx_term_repr(qrx_term t);

int qrx_term_is_true(qrx_env env, qrx_term t);
int qrx_term_is_false(qrx_env env, qrx_term t);
int qrx_term_is_boolean_constant(qrx_env env, qrx_term t);
/* A Boolean term that is no connective and no truth value. */
int qrx_term_is_atom(qrx_env env, qrx_term t);
int qrx_term_is_number(qrx_env env, qrx_term t);
int qrx_term_is_and(qrx_env env, qrx_term t);
int qrx_term_is_or(qrx_env env, qrx_term t);
int qrx_term_is_not(qrx_env env, qrx_term t);
int qrx_term_is_iff(qrx_env env, qrx_term t);
int qrx_term_is_equal(qrx_env env, qrx_term t);
int qrx_term_is_leq(qrx_env env, qrx_term t);
int qrx_term_is_plus(qrx_env env, qrx_term t);
int qrx_term_is_times(qrx_env env, qrx_term t);
int qrx_term_is_divide(qrx_env env, qrx_term t);
int qrx_term_is_floor(qrx_env env, qrx_term t);
int qrx_term_is_pi(qrx_env env, qrx_term t);
int qrx_term_is_exp(qrx_env env, qrx_term t);
int qrx_term_is_sin(qrx_env env, qrx_term t);
int qrx_term_is_log(qrx_env env, qrx_term t);
int qrx_term_is_pow(qrx_env env, qrx_term t);
int qrx_term_is_asin(qrx_env env, qrx_term t);
/* 1 with the modulus stored in the initialised GMP integer; 0; -1. */
int qrx_term_is_int_modular_congruence(qrx_env env, qrx_term t, mpz_t out_modulus);
int qrx_term_is_constant(qrx_env env, qrx_term t);
int qrx_term_is_uf(qrx_env env, qrx_term t);
int qrx_term_is_enum_value(qrx_env env, qrx_term t);
int qrx_term_is_term_ite(qrx_env env, qrx_term t);
int qrx_term_is_quantifier(qrx_env env, qrx_term t);
int qrx_term_is_forall(qrx_env env, qrx_term t);
int qrx_term_is_exists(qrx_env env, qrx_term t);
int qrx_term_is_variable(qrx_env env, qrx_term t);
int qrx_term_is_array_read(qrx_env env, qrx_term t);
int qrx_term_is_array_write(qrx_env env, qrx_term t);
int qrx_term_is_array_const(qrx_env env, qrx_term t);

int qrx_term_is_bv_concat(qrx_env env, qrx_term t);
/* The out arguments that are not NULL receive the operator's numbers when
 * the answer is 1. */
int qrx_term_is_bv_extract(qrx_env env, qrx_term t, size_t* out_msb, size_t* out_lsb);
int qrx_term_is_bv_or(qrx_env env, qrx_term t);
int qrx_term_is_bv_xor(qrx_env env, qrx_term t);
int qrx_term_is_bv_and(qrx_env env, qrx_term t);
int qrx_term_is_bv_not(qrx_env env, qrx_term t);
int qrx_term_is_bv_plus(qrx_env env, qrx_term t);
int qrx_term_is_bv_minus(qrx_env env, qrx_term t);
int qrx_term_is_bv_times(qrx_env env, qrx_term t);
int qrx_term_is_bv_neg(qrx_env env, qrx_term t);
int qrx_term_is_bv_udiv(qrx_env env, qrx_term t);
int qrx_term_is_bv_urem(qrx_env env, qrx_term t);
int qrx_term_is_bv_sdiv(qrx_env env, qrx_term t);
int qrx_term_is_bv_srem(qrx_env env, qrx_term t);
int qrx_term_is_bv_ult(qrx_env env, qrx_term t);
int qrx_term_is_bv_uleq(qrx_env env, qrx_term t);
int qrx_term_is_bv_slt(qrx_env env, qrx_term t);
int qrx_term_is_bv_sleq(qrx_env env, qrx_term t);
int qrx_term_is_bv_lshl(qrx_env env, qrx_term t);
int qrx_term_is_bv_lshr(qrx_env env, qrx_term t);
int qrx_term_is_bv_ashr(qrx_env env, qrx_term t);
int qrx_term_is_bv_comp(qrx_env env, qrx_term t);
int qrx_term_is_bv_zext(qrx_env env, qrx_term t, size_t* out_amount);
int qrx_term_is_bv_sext(qrx_env env, qrx_term t, size_t* out_amount);
int qrx_term_is_bv_rol(qrx_env env, qrx_term t, size_t* out_amount);
int qrx_term_is_bv_ror(qrx_env env, qrx_term t, size_t* out_amount);

int qrx_term_is_fp_roundingmode_nearest_even(qrx_env env, qrx_term t);
int qrx_term_is_fp_roundingmode_zero(qrx_env env, qrx_term t);
int qrx_term_is_fp_roundingmode_plus_inf(qrx_env env, qrx_term t);
int qrx_term_is_fp_roundingmode_minus_inf(qrx_env env, qrx_term t);
int qrx_term_is_fp_equal(qrx_env env, qrx_term t);
int qrx_term_is_fp_lt(qrx_env env, qrx_term t);
int qrx_term_is_fp_leq(qrx_env env, qrx_term t);
int qrx_term_is_fp_neg(qrx_env env, qrx_term t);
int qrx_term_is_fp_plus(qrx_env env, qrx_term t);
int qrx_term_is_fp_minus(qrx_env env, qrx_term t);
int qrx_term_is_fp_times(qrx_env env, qrx_term t);
int qrx_term_is_fp_div(qrx_env env, qrx_term t);
int qrx_term_is_fp_sqrt(qrx_env env, qrx_term t);
int qrx_term_is_fp_abs(qrx_env env, qrx_term t);
int qrx_term_is_fp_min(qrx_env env, qrx_term t);
int qrx_term_is_fp_max(qrx_env env, qrx_term t);
int qrx_term_is_fp_round_to_int(qrx_env env, qrx_term t);
int qrx_term_is_fp_cast(qrx_env env, qrx_term t);
int qrx_term_is_fp_to_bv(qrx_env env, qrx_term t);
int qrx_term_is_fp_to_sbv(qrx_env env, qrx_term t);
int qrx_term_is_fp_to_ubv(qrx_env env, qrx_term t);
int qrx_term_is_fp_from_sbv(qrx_env env, qrx_term t);
int qrx_term_is_fp_from_ubv(qrx_env env, qrx_term t);
int qrx_term_is_fp_as_ieeebv(qrx_env env, qrx_term t);
int qrx_term_is_fp_from_ieeebv(qrx_env env, qrx_term t);
int qrx_term_is_fp_isnan(qrx_env env, qrx_term t);
int qrx_term_is_fp_isinf(qrx_env env, qrx_term t);
int qrx_term_is_fp_iszero(qrx_env env, qrx_term t);
int qrx_term_is_fp_issubnormal(qrx_env env, qrx_term t);
int qrx_term_is_fp_isnormal(qrx_env env, qrx_term t);
int qrx_term_is_fp_isneg(qrx_env env, qrx_term t);
int qrx_term_is_fp_ispos(qrx_env env, qrx_term t);

int qrx_term_is_int_to_bv(qrx_env env, qrx_term t);
int qrx_term_is_int_from_ubv(qrx_env env, qrx_term t);
int qrx_term_is_int_from_sbv(qrx_env env, qrx_term t);

/* 0 with the value stored in the initialised GMP rational; -1 when t is no
 * number (the rational is left unchanged). */
int qrx_term_to_number(qrx_env env, qrx_term t, mpq_t out);

/* The callback of qrx_visit_term, called before (preorder 1) and after
 * (preorder 0) the arguments of each distinct subterm. Before: 0 visits
 * the arguments, 1 skips them, anything else stops the visit. After: 0 or
 * 1 goes on, anything else stops. */
typedef int (*qrx_visit_term_callback)(qrx_env env, qrx_term t, int preorder, void* user_data);
/* Depth first from t, the last argument first, each shared subterm once:
 * 0 when the visit ends or is stopped, -1 on a failure. */
int qrx_visit_term(qrx_env env, qrx_term t, qrx_visit_term_callback func, void* user_data);
/* t with every occurrence of to_substitute[i] replaced by values[i], all
 * at once (count pairs; a term given twice takes its last value). */
qrx_term qrx_apply_substitution(qrx_env env, qrx_term t, size_t count, qrx_term* to_substitute,
                                qrx_term* values);

/* ---- SMT-LIB text ------------------------------------------------------- */

/* The term of one or more SMT-LIB 2 terms over the declarations made so far
 * (their conjunction when several); null on an error. */
qrx_term qrx_from_string(qrx_env env, const char* data);
/* The conjunction of the asserts of an SMT-LIB 2 script (true for none);
 * null on an error, whose text ends with " (line: N)". */
qrx_term qrx_from_smtlib2(qrx_env env, const char* data);
/* The same, reading the stream, which is neither rewound nor closed. */
qrx_term qrx_from_smtlib2_file(qrx_env env, FILE* f);
/* The formula as an SMT-LIB 2 script (qrx_free it); null on an error. */
char* qrx_to_smtlib2(qrx_env env, qrx_term formula);
/* The same with a logic name (or null) and shared subterms as
 * define-fun when use_defines is non-zero, let-bindings otherwise. */
char* qrx_to_smtlib2_ext(qrx_env env, qrx_term formula, const char* logic, int use_defines);
/* The term alone in SMT-LIB 2 syntax (qrx_free it); null on an error. */
char* qrx_to_smtlib2_term(qrx_env env, qrx_term t);
/* The formula of an SMT-LIB 1 benchmark: its :formula (true without one)
 * conjoined with each :assumption in order; null on an error, whose text
 * ends with " (line: N)" for an error of the input. */
qrx_term qrx_from_smtlib1(qrx_env env, const char* data);
/* The same, reading the stream, which is neither rewound nor closed. */
qrx_term qrx_from_smtlib1_file(qrx_env env, FILE* f);
/* The formula as an SMT-LIB 1 benchmark (qrx_free it); null on an error. */
char* qrx_to_smtlib1(qrx_env env, qrx_term formula);
/* The same written to the stream: 0, or 1 (not -1) on an error. */
int qrx_to_smtlib1_file(qrx_env env, qrx_term formula, FILE* f);

/* The scripts of qrx_to_smtlib2 and qrx_to_smtlib2_ext written to the
 * stream, which is neither rewound nor closed; 0, or -1 on an error. */
int qrx_to_smtlib2_file(qrx_env env, qrx_term formula, FILE* f);
int qrx_to_smtlib2_ext_file(qrx_env env, qrx_term formula, const char* logic, int use_defines,
                            FILE* f);
/* Named lists: *out_count pairs (names[i], terms[i]), the `:named`
 * annotations of an SMT-LIB 2 script in the order written. 0, or -1 on an
 * error; then *out_count is 0 and both arrays are null. On success each
 * name and both arrays are the caller's to qrx_free. */
int qrx_named_list_from_smtlib2(qrx_env env, const char* data, size_t* out_count, char*** out_names,
                                qrx_term** out_terms);
int qrx_named_list_from_smtlib2_file(qrx_env env, FILE* f, size_t* out_count, char*** out_names,
                                     qrx_term** out_terms);
/* A script in which terms[i] is named names[i] (a term given twice carries
 * both names): qrx_free the text; null on an error. */
char* qrx_named_list_to_smtlib2(qrx_env env, size_t count, const char** names, qrx_term* terms);
/* The same written to the stream; 0, or -1 on an error. */
int qrx_named_list_to_smtlib2_file(qrx_env env, size_t count, const char** names, qrx_term* terms,
                                   FILE* f);
/* Annotated lists: *out_count triples, terms[i] carrying the annotation
 * with keyword annotations[2i] (without its colon) and value
 * annotations[2i+1]; a term is listed once for each of its annotations,
 * in creation order. 0, or -1 on an error; then *out_count is 0 and both
 * arrays are null. On success each text and both arrays are the caller's
 * to qrx_free. */
int qrx_annotated_list_from_smtlib2(qrx_env env, const char* data, size_t* out_count,
                                    qrx_term** out_terms, char*** out_annotations);
int qrx_annotated_list_from_smtlib2_file(qrx_env env, FILE* f, size_t* out_count,
                                         qrx_term** out_terms, char*** out_annotations);
/* A script in which terms[i] carries the annotation (annotations[2i],
 * annotations[2i+1]): qrx_free the text; null on an error. */
char* qrx_annotated_list_to_smtlib2(qrx_env env, size_t count, qrx_term* terms,
                                    const char** annotations);
/* The same written to the stream; 0, or -1 on an error. */
int qrx_annotated_list_to_smtlib2_file(qrx_env env, size_t count, qrx_term* terms,
                                       const char** annotations, FILE* f);

/* ---- assertions, backtrack points and checks --------------------------- */

/* Queues the Boolean formula for the next check. 0, or -1. */
int qrx_assert_formula(qrx_env env, qrx_term formula);
/* Opens a backtrack point; 0, or -1. */
int qrx_push_backtrack_point(qrx_env env);
/* Removes what was asserted since the last backtrack point; -1 with "no
 * backtrack points to pop" when there is none. */
int qrx_pop_backtrack_point(qrx_env env);
int qrx_num_backtrack_points(qrx_env env);
/* Removes every assertion and backtrack point; declarations and terms stay. */
int qrx_reset_env(qrx_env env);
/* The engine decides the Boolean constant atom first, with the phase given
 * (1 true, 0 false, any other value undefined). 0, or -1. */
int qrx_add_preferred_for_branching(qrx_env env, qrx_term atom, int phase);
int qrx_clear_preferred_for_branching(qrx_env env);
/* Decides the assertions: QRX_SAT, QRX_UNSAT or -1. */
qrx_result qrx_solve(qrx_env env);
/* Decides the assertions under the assumptions: Boolean terms, atoms or
 * formulas (whatever the makers made of an atom: a Boolean equality is an
 * equivalence), each possibly negated; the unsat assumptions are among them
 * as given. An atom the makers folded to true or false is taken: true
 * constrains nothing, false makes the answer QRX_UNSAT with itself as the
 * unsat assumptions. Another term is refused with "assumptions can only be
 * Boolean terms". A failed check (-1) keeps every assertion and backtrack
 * point. */
qrx_result qrx_solve_with_assumptions(qrx_env env, qrx_term* assumptions, size_t count);
/* The asserted formulas in order (malloc array, count written). */
qrx_term* qrx_get_asserted_formulas(qrx_env env, size_t* out_count);
/* After an unsatisfiable check under assumptions: the assumptions it used,
 * as given (malloc array, count written). */
qrx_term* qrx_get_unsat_assumptions(qrx_env env, size_t* out_count);
/* After an unsatisfiable check: asserted formulas that are unsatisfiable
 * together, with "unsat_core_generation" (malloc array, count written).
 * Without such a check, or after a pop since it, NULL with "no
 * unsatisfiability proof, impossible to compute unsat core" in every mode. */
qrx_term* qrx_get_unsat_core(qrx_env env, size_t* out_count);
/* An outside core extractor: clauses is the clauses in DIMACS form, each
 * ended by 0; groups holds one group number per clause (0: always kept)
 * and *count their number. It writes the groups of a core to the first
 * entries of groups, sets *count to their number and answers 0 (non-zero
 * for a failure). */
typedef int (*qrx_unsat_core_extractor)(int* clauses, int* groups, int* count, void* user_data);
/* As qrx_get_unsat_core, the core computed by the outside extractor. */
qrx_term* qrx_get_unsat_core_ext(qrx_env env, size_t* out_count, qrx_unsat_core_extractor func,
                                 void* user_data);
/* The theory lemmas stored with "dpll.store_tlemmas", each a disjunction
 * (malloc array, count written). */
qrx_term* qrx_get_theory_lemmas(qrx_env env, size_t* out_count);

/* Called for each model of an enumeration with its literals (model[size] is
 * NULL; valid during the call only); 0 stops the enumeration. */
typedef int (*qrx_all_sat_model_callback)(qrx_term* model, int size, void* user_data);
/* Enumerates the assignments of the important atoms (count of them; every
 * atom when count is 0): the number of models, -2 when the enumeration
 * ended otherwise, -1 on a failure ("AllSat hook returned false, aborting"
 * when the callback stopped it). */
int qrx_all_sat(qrx_env env, qrx_term* important, size_t count, qrx_all_sat_model_callback func,
                void* user_data);
/* As qrx_all_sat, reporting only the atoms of the value (1 true, 0 false,
 * any other value: every atom). */
int qrx_all_sat_ext(qrx_env env, qrx_term* important, size_t count, int value,
                    qrx_all_sat_model_callback func, void* user_data);
/* Called for each model of a diversification with an iterator over its
 * pairs (valid during the call only, not to be destroyed); 0 stops. */
typedef int (*qrx_diversify_model_callback)(qrx_model_iterator model, void* user_data);
/* Solves again and again, each model reported and then excluded by a
 * clause over the terms (count of them) that stays asserted: the number of
 * models, -1 on a failure. */
int qrx_solve_diversify(qrx_env env, qrx_term* terms, size_t count,
                        qrx_diversify_model_callback func, void* user_data);

/* The search statistics, one "name value" line each (malloc text). */
char* qrx_get_search_stats(qrx_env env);

/* ---- simplification and interpolation ----------------------------------- */

/* The formula normalised by the environment's rewriting; with a non-null
 * array (count terms, which stay in the result) also simplified by
 * propagating its top-level definitions. Nothing is asserted. */
qrx_term qrx_simplify(qrx_env env, qrx_term formula, qrx_term* to_protect, size_t count);
/* A new interpolation group (with "interpolation" on), or -1. */
int qrx_create_itp_group(qrx_env env);
/* Formulas asserted from now on belong to the group, and so do the
 * definitions that assumptions need (an assumption with an integer
 * modulus, say): before a group is set such a check is refused. 0, or -1. */
int qrx_set_itp_group(qrx_env env, int group);
/* After an unsatisfiable check: an interpolant of the formulas of the
 * groups given (count of them) against all the others, over the symbols
 * both sides share. Without such a check, or after a pop since it, NULL
 * with "the environment status is not UNSAT". */
qrx_term qrx_get_interpolant(qrx_env env, int* groups_of_a, size_t count);

/* ---- proofs -------------------------------------------------------------- */

/* The refutation of the last unsatisfiable check (with "proof_generation"),
 * to be destroyed; NULL when there is none (no message is kept). */
qrx_proof_manager qrx_get_proof_manager(qrx_env env);
/* Frees the manager and every proof node it handed out; NULL is accepted. */
void qrx_destroy_proof_manager(qrx_proof_manager pm);
/* The root of the refutation. */
qrx_proof qrx_get_proof(qrx_proof_manager pm);
/* A node is a term (a literal of the problem) or a rule with a name and
 * children; every child has a smaller identifier than its parent. */
size_t qrx_proof_id(qrx_proof p);
int qrx_proof_is_term(qrx_proof p);
qrx_term qrx_proof_get_term(qrx_proof p);
/* The rule's name, owned by the node (not to be freed). */
const char* qrx_proof_get_name(qrx_proof p);
int qrx_proof_get_arity(qrx_proof p);
qrx_proof qrx_proof_get_child(qrx_proof p, int i);

/* ---- models -------------------------------------------------------------- */

/* The value of t in the model of the last check, which answered sat ("no
 * model: the last check did not answer sat" after any other answer, "model
 * generation not enabled" without model generation). An application of exp, sin or pi
 * has the rational value the solver's linear model gave it: near the real
 * value, within the bounds the solver checked, but an approximation. */
qrx_term qrx_get_model_value(qrx_env env, qrx_term t);
/* The (term, value) pairs of the current model; to be destroyed, and not
 * used after the next check, assertion or reset of env. */
qrx_model_iterator qrx_create_model_iterator(qrx_env env);
/* 1 while a pair is left, 0 when none is (and for a NULL iterator, so that
 * a loop on it ends). */
int qrx_model_iterator_has_next(qrx_model_iterator i);
/* 0 with the next pair written, -1 when none is left. */
int qrx_model_iterator_next(qrx_model_iterator i, qrx_term* t, qrx_term* v);
/* NULL is accepted. */
void qrx_destroy_model_iterator(qrx_model_iterator i);
/* The current model as a handle of its own, valid after later checks
 * until qrx_destroy_model ("no model available" when there is none). */
qrx_model qrx_get_model(qrx_env env);
void qrx_destroy_model(qrx_model m);
qrx_term qrx_model_eval(qrx_model m, qrx_term t);
qrx_model_iterator qrx_model_create_iterator(qrx_model m);

/* ---- quantifier elimination, formula simplifiers, processes -------------- */

/* The switches of qrx_exist_elim, each off when 0. */
typedef struct {
  int toplevel_propagation;         /* propagate top-level equalities first */
  int boolean_simplifications;      /* simplify the result through an AIG */
  int remove_redundant_constraints; /* remove redundant atoms from the result */
} qrx_exist_elim_options;
/* A quantifier-free formula equivalent to formula with the num_vars
 * variables existentially quantified, over linear arithmetic and Booleans.
 * algorithm 0 projects all-SAT models by Fourier-Motzkin elimination (over
 * the integers: the rational shadow); 1 uses model-based virtual term
 * substitution. Any other algorithm gives QRX_ERROR_TERM at once, with no
 * message; a formula with anything else (an uninterpreted function, a
 * non-linear product, another theory) is refused with a message saying it
 * is "not over linear arithmetic and Booleans". */
qrx_term qrx_exist_elim(qrx_env env, qrx_term formula, qrx_term* vars, size_t num_vars,
                        int algorithm, qrx_exist_elim_options options);
/* A formula without the variables, true in the model (model_terms[i] has
 * the value model_values[i]; a term given twice takes its last value), that
 * implies the existential; "bad model for formula" when the model
 * falsifies the formula. */
qrx_term qrx_exist_elim_model(qrx_env env, qrx_term formula, qrx_term* vars, size_t num_vars,
                              qrx_term* model_terms, qrx_term* model_values, size_t model_size);
/* The formula with its Boolean structure simplified through an AIG. */
qrx_term qrx_aig_simplify(qrx_env env, qrx_term formula);
/* The formula in negation normal form. */
qrx_term qrx_to_nnf(qrx_env env, qrx_term formula);
/* An equivalent formula without the redundant arithmetic atoms. */
qrx_term qrx_lra_simplify(qrx_env env, qrx_term formula);
/* fdopen (NULL on failure), fileno, and close (0, or -1). */
FILE* qrx_open_fd(int fd, const char* mode);
int qrx_get_fd(FILE* f);
int qrx_close_fd(int fd);
/* Talks to a child over its standard streams: the parent ends of the pipes
 * (-1 for a stream not piped), which the callback closes. */
typedef int (*qrx_subprocess_callback)(int in, int out, int err, void* user_data);
/* Runs the program at path (taken literally, no search, no shell) with the
 * NULL-terminated argument vector, and envp as its environment when not
 * NULL. flags: 1 pipes its standard input, 2 its output, 4 its error.
 * Answers the callback's value, or the child's exit code when that is 0
 * and the child failed; -1 when a pipe or the fork fails. */
int qrx_subprocess_popen(const char* path, char* const* argv, qrx_subprocess_callback func,
                         void* user_data, int flags, char* const* envp);

/* ---- incremental theory-consistency checker ------------------------------ */

/* Whether a stack of constraint literals is consistent with a background
 * formula, asked as literals are assumed and undone. Over env's term
 * manager (env must outlive it); NULL when it cannot be built. The checker
 * keeps no message: its functions give -1 on a failure. */
qrx_tcc_env qrx_create_tcc_env(qrx_env env);
/* NULL is accepted. */
void qrx_destroy_tcc_env(qrx_tcc_env tcc);
/* Registers a constraint (possibly negated). 0, or -1. */
int qrx_tcc_add_constraint(qrx_tcc_env tcc, qrx_term t);
/* Adds to the background formula. 0, or -1. */
int qrx_tcc_assert_formula(qrx_tcc_env tcc, qrx_term f);
/* Assumes t (possibly negated) true (value non-zero) or false. 0, or -1. */
int qrx_tcc_assume(qrx_tcc_env tcc, qrx_term t, int value);
/* Withdraws the latest assumption on t's atom and everything after it. 0,
 * or -1 for a refused term. */
int qrx_tcc_undo(qrx_tcc_env tcc, qrx_term t);
int qrx_tcc_undo_all(qrx_tcc_env tcc);
/* 1 consistent; 0 inconsistent with the blamed constraint (as given) in
 * *out, NULL when none can be named; -1 on a failure. The second argument
 * is not used. The engine decides by propagation alone. */
int qrx_tcc_check(qrx_tcc_env tcc, int unused, qrx_term* out);
/* As qrx_tcc_check, the engine may branch. */
int qrx_tcc_solve(qrx_tcc_env tcc, qrx_term* out);
/* 1 true, 0 false, -1 undefined or a failure. */
int qrx_tcc_get_value(qrx_tcc_env tcc, qrx_term t);

#ifdef __cplusplus
}
#endif

#endif
