// Unbounded proofs of invariants from Craig interpolants of the SMT solver.
// Interpolation sequences: each bound's refutation gives one interpolant
// per position of the path; positions accumulate the conjunction of their
// interpolants until one position is covered by the union of the earlier
// ones. McMillan's fixpoint: the interpolant of a bounded refutation
// over-approximates the image of the reached set R, which grows until the
// interpolant adds nothing; R is then an inductive invariant.
#include "caldra/core/quorix/bmc/QrxBmcInvarInt.h"

#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using Setting = std::pair<const char*, const char*>;

// The solver settings of the interpolating environments.
std::vector<Setting> interpolation_settings(SymbTable_ptr st) {
  // The order matters to InterpolationSequence::update, which insists that the first three pairs
  // are accepted and tolerates a refusal from the fourth on. Without functions in the symbol table
  // those three are interpolation, theory.bv.eager and theory.eq_propagation.
  std::vector<Setting> out = {{"interpolation", "true"}, {"theory.bv.eager", "false"}};
  if (SymbTable_get_functions_num(st) == 0) out.push_back({"theory.eq_propagation", "false"});
  // One word variable is enough to switch on the whole word group; the pairs it repeats from above
  // carry the same values, so the overlap changes nothing.
  bool words = false;
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_VAR) {
    if (SymbType_is_word(SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &iter))))
      words = true;
  }
  if (words) {
    const Setting word_settings[] = {{"preprocessor.free_input_propagation", "false"},
                                     {"theory.eq_propagation", "false"},
                                     {"theory.bv.eager", "false"},
                                     {"theory.euf.dyn_ack", "0"},
                                     {"preprocessor.simplification", "3"},
                                     {"theory.bv.bit_blast_mode", "0"},
                                     {"theory.bv.interpolation_mode", "0"},
                                     {"theory.euf.enabled", "true"}};
    out.insert(out.end(), std::begin(word_settings), std::end(word_settings));
  }
  return out;
}

// Copies the solver's text into a string and gives the buffer back at once, so callers have
// nothing to free. A null text becomes an empty string.
std::string term_text(qrx_term t) {
  char* text = qrx_term_repr(t);
  std::string out = text != nullptr ? text : "";
  qrx_free(text);
  return out;
}

// Neither this nor no_interpolant returns, so callers go straight on after the test without a
// fallback value. The message is read from the environment that gave up, hence the solver
// parameter: it may be a shared one and not the encoder's.
[[noreturn]] void solver_unknown(TesselEnv_ptr env, qrx_env solver) {
  ErrorMgr_rpterr(TesselEnv_errors(env),
                  "The SMT Solver replied UNKNOWN\nThe SMT solver message is: \"%s\"\n",
                  qrx_last_error_message(solver));
}

[[noreturn]] void no_interpolant(TesselEnv_ptr env, qrx_env solver) {
  ErrorMgr_rpterr(TesselEnv_errors(env),
                  "UNKNOWN: The SMT Solver could not compute interpolant.\n"
                  "The SMT solver message is: \"%s\"\n",
                  qrx_last_error_message(solver));
}

// Owns a solver environment (and a configuration) for one phase.
struct SolverOwner {
  // Set after construction, because creation can fail and is tested by the caller. Destruction in
  // the destructor covers the early returns and the errors that unwind out of update and fixpoint.
  qrx_env env = nullptr;
  ~SolverOwner() { qrx_destroy_env(env); }
};

// The untimed form of a term over the variables of time t.
node_ptr untimed_of(QrxEnc_ptr enc, qrx_term term, int t) {
  // The term first becomes an expression over timed variables, then the variables of time t lose
  // their time. Formulas taken at different times can be compared only after this step, since x at
  // time 1 and x at time 2 are different solver variables.
  return QrxEnc_expr_to_untimed_expr_explicit_time(enc, QrxEnc_term_to_timed_expr(enc, term), t);
}

// The proof, or the counterexample of size s, of either method.
void report_verdict(QrxBmcInvarRun& run, bool proved, QrxEnc_ptr from, int s) {
  // For a proof, `from` and s are not used. For a counterexample, `from` must still hold the model
  // of its last satisfiable solve, so callers report first and pop the backtrack point afterwards.
  if (proved) {
    run.report_true("is true.\n");
    return;
  }
  // Extraction may use up the model, so nothing after this line reads it. A result of -1 still
  // leaves the property False, just without a trace or a size in the verdict.
  const int index = run.extract(from, "QRX BMC Counterexample", s);
  Prop_set_status(run.prop, Prop_False);
  StreamMgr_print_output(run.streams, "-- ");
  run.print_prop();
  if (index < 0) {
    StreamMgr_print_output(run.streams, "is false.\n");
    return;
  }
  // The property stores trace numbers one above the manager's index: index 0 is stored as 1. The
  // plugin call below takes the plain index.
  Prop_set_trace(run.prop, index + 1);
  StreamMgr_print_output(run.streams, "is false, a counter-example of size %d exists\n", s);
  if (run.show) {
    StreamMgr_print_output(run.streams, "-- as demonstrated by the following execution sequence\n");
    TraceMgr_execute_plugin(TesselEnv_traces(run.env), nullptr, -1, index);
  }
}

// Works on the caller's property and its ground machine, before any rewriting. A refusal makes the
// entry points return 1 with the property's status untouched.
bool theory_accepted(TesselEnv_ptr env, Prop_ptr prop) {
  SexpFsm_ptr ground = Prop_compute_ground_sexp_fsm(env, prop);
  return Caldra_compile_check_theory_fsm_constraints_report(env, ground, CALDRA_THEORY_BMC) == 0;
}

// ---- interpolation sequence -----------------------------------------------------------

// Past this many distinct terms in the sequence, the interpolants (whose
// size follows the refutations', which may double with every bound) are
// dropped and the bounds go on as plain bounded model checking: the
// counterexample still comes at its bound, in bounded memory.
constexpr std::size_t kMaxSequenceTerms = 50000;

// The number of distinct terms of the formulas, counted up to `limit`.
std::size_t distinct_terms(const std::vector<qrx_term>& roots, std::size_t limit) {
  // Terms are shared graphs, so they are counted by id: for and(a, a) the answer is 2, not 3.
  // Walking them as trees could take time exponential in their depth.
  std::unordered_set<std::size_t> seen;
  std::vector<qrx_term> todo(roots.begin(), roots.end());
  // The walk stops as soon as the count passes the limit, so the result is exact up to `limit` and
  // otherwise limit + 1. That is all too_large needs, and it keeps the test cheap on huge
  // interpolants.
  while (!todo.empty() && seen.size() <= limit) {
    qrx_term t = todo.back();
    todo.pop_back();
    // A shared subterm can be pushed several times before it is first visited; the repeats are
    // dropped here, when they are popped.
    if (!seen.insert(qrx_term_id(t)).second) continue;
    for (std::size_t i = 0, n = qrx_term_arity(t); i < n; ++i)
      todo.push_back(qrx_term_get_arg(t, i));
  }
  return seen.size();
}

class InterpolationSequence {
public:
  explicit InterpolationSequence(QrxBmcInvarRun& r) : run(r), enc(r.enc) {}

  // Adds the interpolants of the refutation of the partition to I.
  void update(const std::vector<node_ptr>& partition);
  // Whether a position of I is covered by the union of the earlier ones.
  bool fixpoint();
  // Whether the sequence outgrew kMaxSequenceTerms.
  bool too_large() const { return distinct_terms(I, kMaxSequenceTerms) > kMaxSequenceTerms; }

  // Grows by one position per bound: after the update at bound b it holds b terms. They are used
  // with the encoder's own environment and outlive the shared environment that produced them.
  std::vector<qrx_term> I; // I[j - 1] is position j, over the variables of time j

private:
  // Held by reference, so the run must outlive the sequence; the caller declares the run first.
  QrxBmcInvarRun& run;
  QrxEnc_ptr enc;
};

// Refutes the partition again in a fresh environment that has interpolation switched on, one group
// per element, and reads the interpolant at each cut between elements. The partition must be
// unsatisfiable as a whole, which the caller has just established on its own encoder.
void InterpolationSequence::update(const std::vector<node_ptr>& partition) {
  TesselEnv_ptr env = run.env;
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  qrx_env base = QrxEnc_get_environment(enc);
  qrx_config cfg = qrx_create_config();
  const std::vector<Setting> settings =
      interpolation_settings(BaseEnc_get_symb_table(BASE_ENC(enc)));
  for (size_t i = 0; i < settings.size(); ++i) {
    // Only the first three settings are indispensable; a refusal further on is ignored. The
    // configuration is released before the error is raised because nothing else owns it.
    if (qrx_set_option(cfg, settings[i].first, settings[i].second) != 0 && i < 3) {
      qrx_destroy_config(cfg);
      ErrorMgr_internal_error(TesselEnv_errors(env),
                              "%s:%d:%s Failed to initialize interpolation support.", __FILE__,
                              __LINE__, __func__);
    }
  }
  SolverOwner shared;
  shared.env = qrx_create_shared_env(cfg, base);
  qrx_destroy_config(cfg);
  if (shared.env == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "%s:%d:%s Failed to initialize interpolation support.", __FILE__,
                            __LINE__, __func__);
  if (run.verbosity >= 3) Logger_log(logger, "Intepolation groups:\n");
  std::vector<int> groups;
  for (node_ptr element : partition) {
    const int group = qrx_create_itp_group(shared.env);
    groups.push_back(group);
    // An assertion belongs to the group that is current when it is made, so the group is set
    // before each element. The groups vector keeps the order of the partition, which the cuts
    // below rely on.
    qrx_set_itp_group(shared.env, group);
    qrx_assert_formula(shared.env, QrxEnc_expr_to_term(enc, element));
    if (run.verbosity >= 3) Logger_nlog(logger, printer, "\n%d -> %N\n", group, element);
  }
  const qrx_result answer = qrx_solve(shared.env);
  if (answer == QRX_SAT) {
    StreamMgr_print_error(run.streams,
                          "%s:%d:%s: Can not extract interpolant from a non UNSAT formula.\n",
                          __FILE__, __LINE__, __func__);
    if (run.verbosity > 0) {
      Logger_log(logger, "List of asserted clauses follows:\n");
      for (size_t j = 0; j < partition.size(); ++j)
        Logger_nlog(logger, printer, "%d: %N\n", static_cast<int>(j), partition[j]);
    }
    ErrorMgr_internal_error(TesselEnv_errors(env), "Aborting.");
  }
  if (answer != QRX_UNSAT) solver_unknown(env, shared.env);
  std::vector<qrx_term> fresh;
  // Cut j puts the first j groups on one side and the rest on the other. At bound 2 the partition
  // is {init and step 1, step 2, NOT P[2]}: j = 1 gives a formula at time 1 that covers what is
  // reachable in one step, j = 2 the same for time 2. A partition of b + 1 elements thus yields b
  // interpolants.
  for (size_t j = 1; j < partition.size(); ++j) {
    qrx_term itp = qrx_get_interpolant(shared.env, groups.data(), j);
    if (itp == nullptr) no_interpolant(env, shared.env);
    if (run.verbosity > 2)
      Logger_log(logger, "Ik(%d) = %s\n", static_cast<int>(j), term_text(itp).c_str());
    fresh.push_back(itp);
  }
  if (run.verbosity > 2) Logger_log(logger, "updating interpolants:\n");
  for (size_t j = 0; j < fresh.size(); ++j) {
    // A position that exists already is strengthened with the new interpolant; only the last one
    // is new. At bound 3, I[0] and I[1] are conjoined with fresh[0] and fresh[1], and fresh[2] is
    // appended.
    if (j < I.size())
      I[j] = qrx_make_and(base, I[j], fresh[j]);
    else
      I.push_back(fresh[j]);
    if (run.verbosity > 2)
      Logger_log(logger, "I(%d) = %s\n", static_cast<int>(j + 1), term_text(I[j]).c_str());
  }
}

bool InterpolationSequence::fixpoint() {
  // A position needs an earlier one to be covered by, so no proof can come before bound 2.
  if (I.size() < 2) return false;
  Logger_ptr logger = TesselEnv_logger(run.env);
  qrx_config cfg = qrx_create_config();
  SolverOwner shared;
  shared.env = qrx_create_shared_env(cfg, QrxEnc_get_environment(enc));
  qrx_destroy_config(cfg);
  for (size_t j = 1; j < I.size(); ++j) {
    qrx_term R = QrxEnc_expr_to_term(enc, untimed_of(enc, I[j - 1], static_cast<int>(j)));
    if (run.verbosity > 2)
      Logger_log(logger, "R(%d) = %s\n", static_cast<int>(j - 1), term_text(R).c_str());
    // The negations are asserted below the backtrack point and pile up over the loop: at j = 2 the
    // solver holds NOT R1 and NOT R2. Position j + 1, asserted above the point, is then
    // unsatisfiable exactly when it lies within the union of positions 1..j.
    qrx_assert_formula(shared.env, qrx_make_not(shared.env, R));
    qrx_push_backtrack_point(shared.env);
    qrx_assert_formula(shared.env,
                       QrxEnc_expr_to_term(enc, untimed_of(enc, I[j], static_cast<int>(j + 1))));
    const qrx_result answer = qrx_solve(shared.env);
    // The open backtrack point needs no pop here, as the whole shared environment goes away with
    // its owner.
    if (answer == QRX_UNSAT) return true;
    if (answer != QRX_SAT) solver_unknown(run.env, shared.env);
    qrx_pop_backtrack_point(shared.env);
  }
  return false;
}

} // namespace

int QrxBmc_SolveInvar_interpolation_sequence(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop,
                                             int k) {
  // Tested before the theory check, so a property that is already decided costs nothing. Later
  // returns need no copying back: the destructor of the run hands status and trace to the caller's
  // property.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (!theory_accepted(env, prop)) return 1;
  QrxBmcInvarRun run(env, enc, prop, nullptr);
  run.banner("\nGenerating BMC invariant problem for interpolation sequence incremental "
             "algorithm.\n");
  QrxEnc_reset_assertions(enc);
  node_ptr frag0 = QrxBmc_Model_GetInit0(BOOL_ENC_CLIENT(enc), run.fsm);
  // Asserted below any backtrack point, so the initial states stay for the whole run.
  QrxEnc_assert_expr(enc, frag0);
  // Time 0 is settled here on its own, because the loop looks only at times 1..k. With k = 0 this
  // is the whole check.
  if (run.violated_at(enc, 0)) {
    report_verdict(run, false, enc, 0);
    QrxEnc_pop_backtrack_point(enc);
    return 0;
  }
  QrxEnc_pop_backtrack_point(enc);
  InterpolationSequence seq(run);
  bool interpolating = true;
  std::vector<node_ptr> partition;
  for (int i = 0; i < k; ++i) {
    const int b = i + 1;
    node_ptr frag = Qrx_Bmc_Gen_unrolling_fragment(enc, run.fsm, b);
    partition.resize(b + 1);
    // Slot i held NOT P[i] at the previous bound and is now overwritten by the step that leads to
    // time b. Bound 1 has {init and step 1, NOT P[1]}; bound 2 has {init and step 1, step 2, NOT
    // P[2]}.
    partition[i] = i == 0 ? ExprMgr_and(run.em, frag0, frag) : frag;
    // Asserted after the previous bound's point was popped, so it becomes permanent and each bound
    // adds one step to the same solver. Made above a point, it would be lost with the negated
    // property.
    QrxEnc_assert_expr(enc, frag);
    partition[b] = run.not_p(b);
    if (run.violated_at(enc, b)) {
      report_verdict(run, false, enc, b);
      QrxEnc_pop_backtrack_point(enc);
      return 0;
    }
    if (interpolating) {
      seq.update(partition);
      if (seq.fixpoint()) {
        QrxEnc_pop_backtrack_point(enc);
        report_verdict(run, true, enc, b);
        return 0;
      }
      // Tested after the fixpoint, so a proof found at this bound is still reported. Once
      // interpolation is off, the remaining bounds can end in a counterexample but no longer in a
      // proof.
      if (seq.too_large()) {
        interpolating = false;
        seq.I.clear();
        StreamMgr_print_output(run.streams,
                               "-- the interpolants outgrew %zu terms at bound %d: the bounds go "
                               "on without them (counterexamples only)\n",
                               kMaxSequenceTerms, b);
      }
    }
    StreamMgr_print_output(run.streams, "-- no counterexample or proof found for ");
    run.print_prop();
    StreamMgr_print_output(run.streams, "up to %d\n", b);
    StreamMgr_flush_streams(run.streams);
    QrxEnc_pop_backtrack_point(enc);
  }
  // All k bounds passed without a verdict, so the status stays Unchecked; 0 means only that the
  // check ran.
  return 0;
}

// ---- McMillan ------------------------------------------------------------------------------

namespace {

// Makes a new interpolation group of the encoder's solver current.
void new_group(QrxEnc_ptr enc) {
  qrx_env solver = QrxEnc_get_environment(enc);
  const int group = qrx_create_itp_group(solver);
  if (group < 0)
    ErrorMgr_internal_error(TesselEnv_errors(enc->environment),
                            "%s:%d:%s: Could not create itp group.", __FILE__, __LINE__, __func__);
  qrx_set_itp_group(solver, group);
}

} // namespace

int qrx_bmc_solve_interpolants_finite_run(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr P, int k,
                                          Trace_ptr* trace, node_ptr* invariant, bool base_check) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr printer = TesselEnv_wff_printer(env);
  const int verbosity = get_verbose_level(TesselEnv_options(env));
  BoolEncClient_ptr client = BOOL_ENC_CLIENT(enc);
  NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm);
  // The caller passes the same encoder for every bound, so what the previous run asserted must go
  // first.
  qrx_reset_env(QrxEnc_get_environment(enc));
  node_ptr init0 = QrxBmc_Model_GetInit0(client, fsm);
  // R is the over-approximated reached set and starts as the initial states. The pointer itself
  // matters: while R is still init0, a satisfiable answer below describes a real path.
  node_ptr R = init0;
  new_group(enc);
  if (base_check) {
    // The only place where a violation at time 0 is seen, since B below starts at time 1. A caller
    // that passes base_check as false must have ruled that case out itself, or a proof does not
    // cover the initial states.
    QrxEnc_assert_expr(enc, ExprMgr_and(em, init0, ExprMgr_not(em, P)));
    if (QrxEnc_solve(enc) != 0) {
      // The initial state violates the property: a trace of size 0.
      if (trace != nullptr)
        *trace = Qrx_Bmc_Utils_replayed_trace(
            fsm, enc,
            Qrx_create_trace_from_qrx_model(enc, symbols, TRACE_TYPE_COUNTEREXAMPLE,
                                            "QRX BMC Counterexample", 0),
            P);
      return 1;
    }
  }

  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  std::vector<const char*> settings;
  for (const Setting& s : interpolation_settings(st)) {
    settings.push_back(s.first);
    settings.push_back(s.second);
  }
  // The encoder gets a flat list of name, value, name, value, closed by null. The pointers are
  // string literals, so they outlive the vector they came from.
  settings.push_back(nullptr);
  QrxEnc_ptr itp = nullptr;
  int result = 0;
  // An error inside is caught so that the raw encoder pointer can be destroyed before the error is
  // raised again below. The returns in the body leave only the lambda; the outcome travels in
  // `result`.
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    itp = QrxEnc_create_ext(QrxEnc_get_bdd_enc(enc), true, QrxEnc_get_frozen_var_optimization(enc),
                            settings.data());
    // The new encoder must know the same layers as the given one, or symbols of the rewritten
    // property and its machine would be unknown to it.
    for (const char* name : BaseEnc_get_committed_layer_names(BASE_ENC(enc)))
      BaseEnc_commit_layer(BASE_ENC(itp), name);
    QrxEnc_reset_assertions(itp);
    qrx_env solver = QrxEnc_get_environment(itp);
    BoolEncClient_ptr itp_client = BOOL_ENC_CLIENT(itp);
    // B is the same in every pass: the path from time 1 to k + 1 with the property violated
    // somewhere on it. For k = 1 that is one step from time 1 to 2 and NOT P[1] or NOT P[2]; for k
    // = 0 just NOT P[1].
    node_ptr B = ExprMgr_and(em, QrxBmc_Model_GetUnrolling(itp_client, fsm, 1, k + 1),
                             QrxBmc_untimed_to_timed_or_interval(em, ExprMgr_not(em, P), 1, k + 1));
    int group_a = -1;
    for (;;) {
      group_a = qrx_create_itp_group(solver);
      if (group_a < 0)
        ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: Could not create itp group.",
                                __FILE__, __LINE__, __func__);
      qrx_set_itp_group(solver, group_a);
      // A is one step out of R. A and B meet only at time 1, so their interpolant speaks of time
      // 1: it contains the image of R and no state from which B can be satisfied.
      node_ptr A = ExprMgr_and(em, QrxBmc_Model_GetPathNoInit(itp_client, fsm, 1), R);
      if (verbosity >= 4) Logger_nlog(logger, printer, "A = %N\n", A);
      QrxEnc_assert_expr(itp, A);
      // B needs a group of its own; asserted into group_a it would land on the A side of the
      // interpolant.
      new_group(itp);
      if (verbosity >= 4) Logger_nlog(logger, printer, "B = %N\n", B);
      QrxEnc_assert_expr(itp, B);
      if (QrxEnc_solve(itp) != 0) {
        // Once R has been widened, the path may start in a state that is not reachable, so it
        // proves nothing and the result stays 0. The caller then tries a larger bound, where the
        // interpolants are tighter.
        if (R != init0) return; // the bound is too small to decide
        // The trace ends at the first violation of the path.
        if (trace != nullptr) {
          // B guarantees a violation somewhere in 1..k + 1, so if none shows at 1..k it is at k +
          // 1. With k = 2 and P false at time 2, the trace gets size 2 instead of 3.
          int s = k + 1;
          for (int t = 1; t <= k; ++t) {
            qrx_term v = qrx_get_model_value(
                solver, QrxEnc_expr_to_term(itp, QrxBmc_untimed_expr_to_time(em, P, t)));
            if (v != QRX_ERROR_TERM && qrx_term_is_false(solver, v)) {
              s = t;
              break;
            }
          }
          *trace = Qrx_Bmc_Utils_replayed_trace(
              fsm, itp,
              Qrx_create_trace_from_qrx_model(itp, symbols, TRACE_TYPE_COUNTEREXAMPLE,
                                              "QRX BMC Counterexample", s),
              P);
        }
        result = 1;
        return;
      }
      // Must be read before the assertions are reset below, as it comes from the refutation just
      // found. Naming only group_a makes A the first side and B the second.
      qrx_term interpolant = qrx_get_interpolant(solver, &group_a, 1);
      if (interpolant == nullptr) no_interpolant(env, solver);
      // Brought back from time 1 to the variables of R; otherwise neither the inclusion test nor
      // the disjunction would speak about the same state.
      node_ptr I = untimed_of(itp, interpolant, 1);
      if (verbosity >= 4) Logger_log(logger, "ITP = %s\n", term_text(interpolant).c_str());
      QrxEnc_reset_assertions(itp);
      new_group(itp);
      QrxEnc_assert_expr(itp, ExprMgr_and(em, I, ExprMgr_not(em, R)));
      if (QrxEnc_solve(itp) == 0) {
        // The image of R adds nothing: R holds the initial states, is
        // closed under the transitions and implies the property.
        if (invariant != nullptr) *invariant = R;
        result = 2;
        return;
      }
      R = ExprMgr_or(em, R, I);
      if (verbosity >= 4) Logger_nlog(logger, printer, "R = %N\n", R);
      // Removes the inclusion test, which would otherwise constrain the next A and B.
      QrxEnc_reset_assertions(itp);
    }
  });
  if (itp != nullptr) QrxEnc_destroy(itp);
  if (failed != 0) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  return result;
}

int QrxBmc_SolveInvar_interpolants(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k) {
  // The wrapper keeps only the verdict; the invariant lands here and is dropped.
  node_ptr discarded = Nil;
  return QrxBmc_SolveInvar_interpolants_proof(env, enc, prop, k, &discarded, true);
}

int QrxBmc_SolveInvar_interpolants_proof(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k,
                                         node_ptr* invariant, bool base_check) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  if (!theory_accepted(env, prop)) return 1;
  QrxBmcInvarRun run(env, enc, prop, nullptr);
  run.banner("\nGenerating BMC invariant problem for McMillan's interpolants-based algorithm.\n");
  // Bound b looks at times up to b + 1, so the loop stops one short of k: k = 5 runs bounds 0..4
  // and reaches time 5. For k = 0 and k = 1 alike, bound 0 runs and covers times 0 and 1.
  const int K = k >= 2 ? k : 1;
  for (int bound = 0; bound < K; ++bound) {
    if (run.verbosity >= 2)
      Logger_log(TesselEnv_logger(env), "Generating problem with bound k = %d\n", bound);
    Trace_ptr trace = nullptr;
    // Each bound starts again from the initial states; the R of the previous bound is not carried
    // over. With counter_examples off, a null trace pointer spares building a trace.
    const int r = qrx_bmc_solve_interpolants_finite_run(
        enc, run.fsm, run.P, bound, run.cex ? &trace : nullptr, invariant, base_check);
    if (r == 2) {
      run.report_true("is true.\n");
      return 0;
    }
    if (r == 1) {
      StreamMgr_print_output(run.streams, "-- ");
      run.print_prop();
      // The size of the trace when there is one: where the path violates.
      StreamMgr_print_output(run.streams, "is false, a counter-example of size %d exists\n",
                             trace != nullptr ? Trace_get_length(trace) : bound);
      Prop_set_status(run.prop, Prop_False);
      if (trace != nullptr && run.cex) {
        // The finite run returns its trace unregistered; registering it gives the index that the
        // property, one higher, and the plugin refer to.
        const int index = TraceMgr_register_trace(TesselEnv_traces(env), trace);
        Prop_set_trace(run.prop, index + 1);
        if (run.show) {
          StreamMgr_print_output(run.streams,
                                 "-- as demonstrated by the following execution sequence\n");
          TraceMgr_execute_plugin(TesselEnv_traces(env), nullptr, -1, index);
        }
      }
      StreamMgr_flush_streams(run.streams);
      return 0;
    }
    StreamMgr_print_output(run.streams, "-- no counterexample or proof found ");
    if (run.show) run.print_prop_line("for ", "");
    StreamMgr_print_output(run.streams, "up to %d\n", bound);
    StreamMgr_flush_streams(run.streams);
  }
  return 0;
}
