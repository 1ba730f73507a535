/* The C interface of the SMT IC3 engine: a transition system over the terms
 * of a solver environment, options, an operating mode, proofs of one
 * property at a time and their witnesses.
 *
 *   qrx_ic3 h = qrx_create_ic3(env);            // env outlives h
 *   qrx_ic3_add_state_var(h, x, x_next);
 *   qrx_ic3_set_init(h, init);
 *   qrx_ic3_set_trans(h, trans);
 *   int p = qrx_ic3_add_invar_property(h, prop);
 *   qrx_ic3_init(h, QRX_IC3_MODE_IC3);
 *   if (qrx_ic3_prove(h, p) == QRX_IC3_VIOLATED) {
 *     qrx_term* w = qrx_ic3_witness(h);         // steps, each ended by NULL,
 *     ...                                       // then one more NULL
 *     qrx_free(w);
 *   }
 *   qrx_destroy_ic3(h);
 *
 * Terms are those of the environment given to qrx_create_ic3 and stay valid
 * after the handle is destroyed. A call that fails keeps the text of its
 * failure in the handle, read with qrx_ic3_last_error_message (a successful
 * call leaves it unchanged), and gives its failure value: -1 for int
 * results, NULL for pointers, unless said otherwise. A null handle gives
 * the failure value with nothing kept. Texts and arrays handed out are
 * taken with malloc and released with qrx_free; when a copy cannot be
 * made the call fails with "out of memory". A handle is used by one thread
 * at a time; the callbacks run inside qrx_ic3_prove.
 *
 * Property kinds (qrx_ic3_prop_kind): 1 invariant, 2 liveness. Modes
 * (qrx_ic3_mode): 0 IC3, 1 IC3 with implicit predicate abstraction, 2
 * parameter synthesis, 3 parameter synthesis with implicit abstraction, 4
 * BMC, 5 CTIGAR, 6 k-induction. Verdicts (qrx_ic3_verdict) and failures
 * (qrx_ic3_failure) of qrx_ic3_prove. The enums are in
 * qrx/ic3/model/qrxic3_codes.h, included here; the calls take and give
 * them as int. */
#ifndef WARDEX_QRX_IC3_API_QRXIC3_H
#define WARDEX_QRX_IC3_API_QRXIC3_H

#include "qrx/api/quorix.h"
#include "qrx/ic3/model/qrxic3_codes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qrx_ic3_record* qrx_ic3;

/* Called with each new search bound and the user data. */
typedef void (*qrx_ic3_search_bound_callback)(int bound, void* user_data);
/* Called with the negation of each bad parameter region before it is
 * blocked; 0 interrupts the synthesis. */
typedef int (*qrx_ic3_param_region_callback)(qrx_term region, void* user_data);
/* Called with the bound of each completed layer of the synthesis; 0
 * interrupts it. */
typedef int (*qrx_ic3_param_value_callback)(int value, void* user_data);

/* ---- handle, errors, version ---- */

/* NULL when env is NULL or the engine cannot be made. A new handle has
 * live.klive_use_bmc set, so that k-liveness answers a violated property
 * with its counterexample; set it to false for the proof-only search. */
qrx_ic3 qrx_create_ic3(qrx_env env);
/* NULL is allowed. */
void qrx_destroy_ic3(qrx_ic3 h);
/* Owned by the handle, valid until its next failure or its destruction. */
const char* qrx_ic3_last_error_message(qrx_ic3 h);
/* "qrxic3 version ..." (qrx_free it). */
char* qrx_ic3_get_version(void);
/* The source revision the build was configured from, as qrx_get_version_id
   gives it (12 hexadecimal digits); a constant text, not to be freed. */
const char* qrx_ic3_get_version_id(void);

/* ---- options ---- */

/* 0 silent, 1, 2, and anything else (negative levels included) the most. */
int qrx_ic3_set_verbosity(qrx_ic3 h, int level);
/* name is "section.option". */
int qrx_ic3_setopt(qrx_ic3 h, const char* name, const char* value);
/* The text of an options file: "[section]" and "key = value" lines. */
int qrx_ic3_parse_opts(qrx_ic3 h, const char* text);
/* The help of every option section (qrx_free it). */
char* qrx_ic3_opthelp(qrx_ic3 h);

/* ---- model building ---- */

int qrx_ic3_add_state_var(qrx_ic3 h, qrx_term var, qrx_term next);
int qrx_ic3_set_init(qrx_ic3 h, qrx_term f);
int qrx_ic3_set_trans(qrx_ic3 h, qrx_term f);
/* The index of the new property. */
int qrx_ic3_add_invar_property(qrx_ic3 h, qrx_term f);
/* kind is a qrx_ic3_prop_kind: QRX_IC3_LIVENESS is liveness, any other
 * non-zero kind an invariant. */
int qrx_ic3_add_property(qrx_ic3 h, qrx_term f, int kind);
/* After qrx_ic3_init: constraints of the loaded model. */
int qrx_ic3_add_init_constraint(qrx_ic3 h, qrx_term f);
int qrx_ic3_add_step_constraint(qrx_ic3 h, qrx_term f, int step);
int qrx_ic3_add_trans_constraint(qrx_ic3 h, qrx_term f);
int qrx_ic3_add_param(qrx_ic3 h, qrx_term var);
/* An atom: not a constant, conjunction, disjunction, negation or
 * equivalence. */
int qrx_ic3_add_predicate(qrx_ic3 h, qrx_term pred);
int qrx_ic3_set_kzeno_time_var(qrx_ic3 h, qrx_term var);
int qrx_ic3_set_kzeno_bound(qrx_ic3 h, int prop_idx, qrx_term bound);
/* The predicates in order; the first refused one stops the loop, those
 * before it stay. */
int qrx_ic3_add_diverging_var(qrx_ic3 h, qrx_term var, unsigned n, const qrx_term* preds);

/* ---- running ---- */

/* mode is a qrx_ic3_mode. */
int qrx_ic3_init(qrx_ic3 h, int mode);
/* A NULL callback removes the one installed. */
int qrx_ic3_set_search_bound_callback(qrx_ic3 h, qrx_ic3_search_bound_callback cb, void* user_data);
/* Both NULL remove the ones installed; a NULL one alone answers "go on". */
int qrx_ic3_set_param_region_callbacks(qrx_ic3 h, qrx_ic3_param_region_callback region_cb,
                                       qrx_ic3_param_value_callback value_cb, void* user_data);
/* QRX_IC3_HOLDS (0) or QRX_IC3_VIOLATED (1); failures: QRX_IC3_ERROR (-1)
 * error, QRX_IC3_INVALID_INDEX (-2) invalid property index,
 * QRX_IC3_NOT_INITIALIZED (-3) not initialised, QRX_IC3_NO_ANSWER (-4) the
 * prover gave no answer, QRX_IC3_REFINEMENT_FAILURE (-5) refinement
 * failure. */
int qrx_ic3_prove(qrx_ic3 h, int prop_idx);
/* After qrx_ic3_prove gave QRX_IC3_NO_ANSWER, why: a qrx_ic3_stop_reason;
 * -1 after any other result of the last qrx_ic3_prove, before any, or for a
 * null handle. */
int qrx_ic3_no_answer_reason(qrx_ic3 h);

/* ---- results of the last proof ---- */

/* For each step its literals then NULL, then one more NULL: the states of
 * a counterexample or the clauses of an invariant (qrx_free it). */
qrx_term* qrx_ic3_witness(qrx_ic3 h);
/* Why the last qrx_ic3_witness gave NULL: QRX_IC3_NO_TRACE when the answer
 * is violated but no counterexample trace could be computed, QRX_IC3_ERROR
 * for any other failure; 0 after a witness was given, before any call, or
 * for a null handle. */
int qrx_ic3_witness_failure(qrx_ic3 h);
/* The loop-back step of a lasso; -1 without one ("invalid loopback"). */
int qrx_ic3_witness_loopback(qrx_ic3 h);
/* The diverging variables then NULL (qrx_free it). */
qrx_term* qrx_ic3_witness_diverging_vars(qrx_ic3 h);
/* name, value, name, value, ..., NULL: qrx_free every text, then the
 * array. */
char** qrx_ic3_stats(qrx_ic3 h);

/* ---- accessors ---- */

int qrx_ic3_num_state_vars(qrx_ic3 h);
/* 0 with both written, -1 with neither. */
int qrx_ic3_get_state_var(qrx_ic3 h, int i, qrx_term* var, qrx_term* next);
qrx_term qrx_ic3_get_init(qrx_ic3 h);
qrx_term qrx_ic3_get_trans(qrx_ic3 h);
int qrx_ic3_num_properties(qrx_ic3 h);
int qrx_ic3_num_params(qrx_ic3 h);
int qrx_ic3_num_predicates(qrx_ic3 h);
qrx_term qrx_ic3_get_property(qrx_ic3 h, int i);
qrx_term qrx_ic3_get_param(qrx_ic3 h, int i);
qrx_term qrx_ic3_get_predicate(qrx_ic3 h, int i);
/* QRX_IC3_INVARIANT or QRX_IC3_LIVENESS; 0 on a failure. */
int qrx_ic3_get_property_kind(qrx_ic3 h, int i);

/* ---- VMT-LIB ---- */
/* Replaces the model by the one of a VMT-LIB script (or of Horn clauses of
 * logic HORN); refused after qrx_ic3_init. 0, or -1 with the model as it
 * was; a NULL text gives "invalid text". */
int qrx_ic3_from_vmtlib(qrx_ic3 h, const char* text);
/* The same from a file open for reading, which stays open. */
int qrx_ic3_from_vmtlib_file(qrx_ic3 h, FILE* file);
/* The model as a VMT-LIB script (qrx_free it). */
char* qrx_ic3_to_vmtlib(qrx_ic3 h);
/* The same into a file open for writing, flushed and left open. */
int qrx_ic3_to_vmtlib_file(qrx_ic3 h, FILE* file);

/* ---- learnt information, passed from one proof to the next ---- */

/* A new object owned by the caller (free it with
 * qrx_ic3_destroy_learnt_info), or NULL. */
void* qrx_ic3_get_learnt_info(qrx_ic3 h);
/* Before qrx_ic3_init; the object is copied and stays the caller's. 0, or
 * 1 on a failure. */
int qrx_ic3_set_learnt_info(qrx_ic3 h, void* info);
/* NULL is allowed. */
void qrx_ic3_destroy_learnt_info(void* info);

/* ---- exchange formats ---- */

/* The model, which must have exactly one invariant property, as SMT-LIB 2
 * Horn clauses over the relation ".inv" (qrx_free it); NULL on a failure. */
char* qrx_ic3_to_smtlib2_horn(qrx_ic3 h);
/* The same written to f: 0, or -1 on a failure. */
int qrx_ic3_to_smtlib2_horn_file(qrx_ic3 h, FILE* f);

#ifdef __cplusplus
}
#endif

#endif
