// The SMT encoder: binds the framework's symbol table and Boolean encoding
// to one environment of the SMT solver, which it reaches only through the
// solver's C API. Every encodable model variable committed to it gets one
// solver variable per time step (named by the printed variable, "__AT" and
// the time, in double quotes when the text holds other characters than
// letters, digits, '_' and '.'); expressions over model variables become
// solver terms at a time, are asserted and solved, with backtrack points;
// terms and model values come back as expressions, timed (ATTIME) or
// untimed (time 0 the current state, time 1 next).
//
//   QrxEnc_ptr enc = QrxEnc_create(bdd_enc, true);
//   BaseEnc_commit_layer(BASE_ENC(enc), "model");     // x__AT0, x__AT1, ...
//   QrxEnc_assert_expr(enc, ExprMgr_attime(em, p, 3, st));
//   if (QrxEnc_solve(enc) == 1) v = QrxEnc_expr_get_value_at_time(enc, x, 3);
//   QrxEnc_destroy(enc);
//
// Times: t >= 0 is an absolute step; -2 is the current and -1 the next
// state of an untimed expression (encoded over times 0 and 1). Memos of
// translated expressions and decoded terms, and every declared solver
// variable, live as long as the encoder: backtracking and resetting keep
// them. Translation errors (ill-typed input, unsupported operators, a
// solver call that fails) leave through the error manager with status 1,
// memoising nothing for the failing node.
#pragma once

#include "qrx/api/quorix.h"
#include "tessel/core/enc/bool/BaseEnc.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

class BddEnc;
typedef BddEnc* BddEnc_ptr;
class MasterCompilePredicateNormaliser;
typedef MasterCompilePredicateNormaliser* MasterCompilePredicateNormaliser_ptr;
class OptsHandler;
typedef OptsHandler* OptsHandler_ptr;

// The environment key of the next determinisation layer's number plus one.
#define ENV_QRX_ENC_DET_LAYER_NUM "env_qrx_enc_det_layer_num"

// Times of untimed expressions.
enum { QRX_ENC_TIME_NEXT = -1, QRX_ENC_TIME_CURRENT = -2 };

class QrxEnc : public BoolEncClient {
public:
  QrxEnc(BddEnc_ptr bdd_enc, bool interpolation, bool frozen_var_optimization,
         const char* const* settings);
  ~QrxEnc() override;

  void commit_layer(const char* layer_name) override;
  void remove_layer(const char* layer_name) override;

  struct ExprKey {
    node_ptr expr;
    int time;
    bool numeric;
    bool operator==(const ExprKey& o) const {
      return expr == o.expr && time == o.time && numeric == o.numeric;
    }
  };
  struct ExprKeyHash {
    std::size_t operator()(const ExprKey& k) const;
  };
  struct TermKey {
    qrx_term term;
    bool sign;
    bool timed;
    bool operator==(const TermKey& o) const {
      return term == o.term && sign == o.sign && timed == o.timed;
    }
  };
  struct TermKeyHash {
    std::size_t operator()(const TermKey& k) const;
  };

  qrx_env env = nullptr;                             // owned
  qrx_config config = nullptr;                       // owned
  BddEnc_ptr bdd_enc;                                // not owned
  std::unordered_map<node_ptr, int> timed_var_index; // timed variable -> slot + 1
  std::unordered_map<size_t, int> term_index;        // term id -> slot + 1
  std::vector<qrx_term> terms;                       // slot -> solver variable
  std::vector<node_ptr> timed_vars;                  // slot -> timed variable
  int max_time = -1;
  unsigned backtrack_count = 0;
  NodeList_ptr encodable_vars;
  bool native_word_support = true;
  bool frozen_var_optimization;
  SymbLayer_ptr det_layer = nullptr;     // open determinisation layer
  std::vector<SymbLayer_ptr> det_layers; // committed ones, newest last
  // Determinisation variables of other encoders' layers met in Boolean
  // forms that the booleaniser's memo (one per symbol table) handed back;
  // declared here as this encoder's own, dropped once their layer is gone.
  std::vector<node_ptr> foreign_det_vars;
  std::unordered_map<ExprKey, qrx_term, ExprKeyHash> expr_memo;
  std::unordered_map<TermKey, node_ptr, TermKeyHash> term_memo;
  std::unordered_map<node_ptr, qrx_decl> function_decls; // function name -> declaration
  std::unordered_map<qrx_decl, node_ptr> function_names; // declaration -> function name
  std::unordered_map<node_ptr, node_ptr> function_app_memo;
  // Whether an expression reaches a division of numbers (through defines).
  std::unordered_map<node_ptr, bool> reaches_division;
  // Off while an expression is only normalised (values substituted in a
  // trace's evaluation): there a division by zero is a value that cannot
  // be evaluated, not a failure of the model.
  bool check_division = true;
  MasterCompilePredicateNormaliser_ptr normaliser = nullptr; // owned, made on first use
  // The solver's searches and every SMT IC3 engine over the solver stop
  // when an interrupt is pending or, when set, at the deadline.
  bool has_deadline = false;
  std::chrono::steady_clock::time_point deadline{};
};
typedef QrxEnc* QrxEnc_ptr;

#define QRX_ENC(x) (static_cast<QrxEnc_ptr>(x))

// ---- creation and destruction ------------------------------------------
QrxEnc_ptr QrxEnc_create(BddEnc_ptr bdd_enc, bool frozen_var_optimization);
// settings: solver option names and values in pairs, ended by a null name
// (null for none); a later value of an option overrides an earlier one.
QrxEnc_ptr QrxEnc_create_ext(BddEnc_ptr bdd_enc, bool interpolation, bool frozen_var_optimization,
                             const char* const* settings);
// The same with every committed layer of the Boolean encoding under the BDD
// encoding committed, its Boolean layers excepted.
QrxEnc_ptr QrxEnc_create_over_model_layers(BddEnc_ptr bdd_enc, bool interpolation,
                                           bool frozen_var_optimization,
                                           const char* const* settings);
void QrxEnc_destroy(QrxEnc_ptr self);

// ---- the global encoding ------------------------------------------------
void Qrx_init_qrx_encoding(TesselEnv_ptr env);
QrxEnc_ptr Qrx_init_qrx_encoding_with_itp_modelgen_proofgen(TesselEnv_ptr env);
QrxEnc_ptr Qrx_get_qrx_encoding(TesselEnv_ptr env);
void Qrx_quit_encodings(TesselEnv_ptr env);
void qrx_enc_reset_det_layers_counter(TesselEnv_ptr env);

// ---- accessors ----------------------------------------------------------
qrx_env QrxEnc_get_environment(const QrxEnc* self);
BddEnc_ptr QrxEnc_get_bdd_enc(const QrxEnc* self);
bool QrxEnc_get_native_word_support(const QrxEnc* self);

// ---- stopping -----------------------------------------------------------
// The encoder's solver (and every SMT IC3 engine made over it) answers
// "user-requested termination" once an interrupt is pending, and from the
// deadline on while one is set; the caller then unwinds (a pending
// interrupt) or answers without a verdict (the deadline).
void QrxEnc_set_deadline(QrxEnc_ptr self, std::chrono::steady_clock::time_point deadline);
void QrxEnc_clear_deadline(QrxEnc_ptr self);
bool QrxEnc_deadline_passed(const QrxEnc* self);

// Whether a node type is a temporal operator (CTL, LTL future and past), which
// no SMT term stands for.
bool QrxEnc_is_temporal_operator(int type);
void QrxEnc_set_native_word_support(QrxEnc_ptr self, bool on);
bool QrxEnc_get_frozen_var_optimization(const QrxEnc* self);
int QrxEnc_get_max_time(const QrxEnc* self);
int QrxEnc_get_backtrack_count(const QrxEnc* self);

// ---- timed variables ----------------------------------------------------
void QrxEnc_allocates_vars_upto_time(QrxEnc_ptr self, int t);
// The solver variable of var at t (a frozen variable at time 0 with the
// frozen-variable optimisation), or null.
qrx_term QrxEnc_term_from_timed_var(QrxEnc_ptr self, node_ptr var, int t);
// The variable and time of a solver variable of this encoder; null and -1
// for any other term. Returns the time.
int QrxEnc_timed_var_from_term(QrxEnc_ptr self, qrx_term term, node_ptr* var, int* t);
// A new[] array of max time + 1 entries (null when the maximum time is
// negative), entry t the solver variable of var at t or null; delete[] it.
qrx_term* QrxEnc_terms_from_untimed_var(QrxEnc_ptr self, node_ptr var);
node_ptr QrxEnc_expr_to_timed_expr(QrxEnc_ptr self, node_ptr e, int t);
node_ptr QrxEnc_expr_to_untimed_expr(QrxEnc_ptr self, node_ptr e);
node_ptr QrxEnc_expr_to_untimed_expr_explicit_time(QrxEnc_ptr self, node_ptr e, int t);
// New lists of the encodable variables among vars, or among the remaining
// symbols of a symbol-table iterator (consumed).
NodeList_ptr QrxEnc_get_encodable_vars(QrxEnc_ptr self, NodeList_ptr vars);
NodeList_ptr QrxEnc_get_encodable_vars_st_iter(QrxEnc_ptr self, SymbTableIter* iter);
// Whether the variable is a determinisation variable: a choice an
// encoder made for a set-valued expression ({a, b}, a range, a case branch
// with a set), declared in one of the encoders' determinisation layers.
bool QrxEnc_is_determinization_var(QrxEnc_ptr self, node_ptr var);
// The solver variables of determinisation variables in the term (each
// once, in no particular order).
std::vector<qrx_term> QrxEnc_determinization_terms(QrxEnc_ptr self, qrx_term term);

// ---- solving ------------------------------------------------------------
int QrxEnc_push_backtrack_point(QrxEnc_ptr self);
void QrxEnc_pop_backtrack_point(QrxEnc_ptr self);
int QrxEnc_assert_expr(QrxEnc_ptr self, node_ptr e);
// 1 satisfiable or 0 unsatisfiable; an undecided answer leaves through the
// error manager (status 1) after printing the solver's message.
int QrxEnc_solve(QrxEnc_ptr self);
// The same under the assumptions (count terms of this encoder's solver).
int QrxEnc_solve_with_assumptions(QrxEnc_ptr self, qrx_term* assumptions, size_t count);
void QrxEnc_reset_assertions(QrxEnc_ptr self);

// ---- expressions to terms -----------------------------------------------
qrx_term QrxEnc_expr_to_term(QrxEnc_ptr self, node_ptr e);
// Why the translation of e would be refused for an operation no term is
// made of ("\"mod\" of a real: r mod 2", "Division by zero: c / 0"),
// without translating it; empty when there is none. The
// defines e names are looked into.
std::string QrxEnc_refusal_of(QrxEnc_ptr self, node_ptr e);
int QrxEnc_dump_expr(QrxEnc_ptr self, node_ptr e, FILE* file);
int QrxEnc_write_smt_formula(QrxEnc_ptr self, node_ptr e, const char* name, FILE* file);

// ---- terms to expressions -----------------------------------------------
node_ptr QrxEnc_term_to_timed_expr(QrxEnc_ptr self, qrx_term term);
node_ptr QrxEnc_term_to_timed_expr_with_sign(QrxEnc_ptr self, qrx_term term, bool sign);
node_ptr QrxEnc_term_to_untimed_expr(QrxEnc_ptr self, qrx_term term);
node_ptr QrxEnc_term_to_untimed_expr_optimized(QrxEnc_ptr self, qrx_term term);
node_ptr QrxEnc_term_to_untimed_expr_with_sign_optimized(QrxEnc_ptr self, qrx_term term, bool sign);
node_ptr QrxEnc_function_term_to_function_name(QrxEnc_ptr self, qrx_term term);

// ---- model values and other services -------------------------------------
qrx_term QrxEnc_expr_get_value_at_time(QrxEnc_ptr self, node_ptr e, int t);
qrx_term QrxEnc_expr_get_value(QrxEnc_ptr self, node_ptr e);
node_ptr Qrx_model_extract_predicate_value(QrxEnc_ptr self, node_ptr e, int t);
node_ptr QrxEnc_get_theory_lemmas(QrxEnc_ptr self);
node_ptr QrxEnc_get_expr_with_mask(QrxEnc_ptr self, node_ptr e);
int QrxEnc_write_smt_formulas(QrxEnc_ptr self, int n, node_ptr* exprs, const char** names,
                              FILE* file);
// The formula of an SMT-LIB 2 (smtlib2) or SMT-LIB 1 file, untimed; null
// after printing the solver's error when the file cannot be read.
node_ptr QrxEnc_read_smt_formula(QrxEnc_ptr self, FILE* file, bool smtlib2);
node_ptr QrxEnc_normalize_expr(QrxEnc_ptr self, node_ptr e);

// ---- options of the SMT encoding -------------------------------------------
void Quorix_init_opt(TesselEnv_ptr env);
bool set_qrx_native_word_support(OptsHandler_ptr opts);
bool unset_qrx_native_word_support(OptsHandler_ptr opts);
bool opt_qrx_native_word_support(OptsHandler_ptr opts);
int get_qrx_dump_format(OptsHandler_ptr opts);
bool set_qrx_dump_format(OptsHandler_ptr opts, int format);
bool reset_qrx_dump_format(OptsHandler_ptr opts);
bool set_qrx_dump_frac_as_float(OptsHandler_ptr opts);
bool unset_qrx_dump_frac_as_float(OptsHandler_ptr opts);
bool opt_qrx_dump_frac_as_float(OptsHandler_ptr opts);
