// The zig-zag incremental SBMC solver: one incremental SAT solver for all
// bounds; per bound the new step's path, loop-selector, InLoop and
// k-invariant translation constraints go into the permanent group, an
// optional completeness check (no simple path of this length) is solved on
// that group alone, then the bound's closing constraints are added in a
// volatile group and the falsification check looks for a counterexample.
// With a fallback the completeness solves share a budget of propagations;
// past it the fallback decides, or the bounds go on without completeness
// solves.
// The tableau constraints come from sbmcTableauInc.h and
// sbmcTableauIncLTLformula.h, the solver holder and the counterexample from
// sbmcUtils.h.
#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"

#include "tessel/core/bmc/bmcLtlCheck.h"
#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcTotality.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/bmc/sbmc/sbmcTableauInc.h"
#include "tessel/core/bmc/sbmc/sbmcTableauIncLTLformula.h"
#include "tessel/core/bmc/sbmc/sbmcUtils.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>

namespace {

constexpr const char* kLayerName = "LTL translation vars";

// The run of one property: what the bounds share, and the tear-down on
// every way out (an error's unwinding included).
class ZigzagRun {
public:
  ZigzagRun(TesselEnv_ptr env, Prop_ptr prop, Prop_ptr shown = nullptr, bool witness = false)
      : env_(env), prop_(prop), shown_(shown != nullptr ? shown : prop), witness_(witness),
        opts_(TesselEnv_options(env)), streams_(TesselEnv_streams(env)),
        logger_(TesselEnv_logger(env)) {}
  ~ZigzagRun() { tear_down(); }
  ZigzagRun(const ZigzagRun&) = delete;
  ZigzagRun& operator=(const ZigzagRun&) = delete;

  // Rewrites the property and makes the solver (without its simplifier
  // unless `simplify`); false (after the message) when there is no
  // incremental solver.
  bool set_up(bool virtual_unrolling, bool simplify);
  void add_assumptions(Slist_ptr assumptions);
  void set_fallback(const Sbmc_CompletenessFallback* fallback) {
    fallback_ = fallback;
    budget_ = fallback->propagations;
    bounded_ = true;
  }
  // Runs the bounds 0..k.
  void run(int k, bool completeness, Slist_ptr* used);

private:
  Rbc_2CnfAlgorithm cnf() const {
    return static_cast<Rbc_2CnfAlgorithm>(get_rbc2cnf_algorithm(opts_));
  }
  be_ptr at(node_ptr var, int state) const { return BeEnc_name_to_timed(enc_, var, state); }
  be_ptr l_at(int t) const { return at(sbmc_state_vars_get_l_var(vars_), sbmc_real_k(t)); }
  be_ptr last_at(int t) const {
    return at(sbmc_state_vars_get_LastState_var(vars_), sbmc_real_k(t));
  }
  void force(be_ptr e) { sbmc_MS_force_true(ms_, e, cnf()); }
  void force_list(lsList l) {
    sbmc_MS_force_constraint_list(ms_, l, cnf());
    lsDestroy(l, nullptr);
  }
  // Forces e, logging the label (with its printf argument) and a dump of e at
  // verbose level 6 or more.
  void force_logged(be_ptr e, const char* label, int a, int b = 0) {
    force(e);
    if (!opt_verbose_level_ge(opts_, 6)) return;
    Logger_log(logger_, label, a, b);
    Be_DumpSexpr(be_, e, StreamMgr_get_error_stream(streams_));
    Logger_log(logger_, "\n");
  }
  void print_verdict(const char* verdict) {
    OStream_ptr out = StreamMgr_get_output_ostream(streams_);
    OStream_printf(out, "-- ");
    print_spec(out, shown_, static_cast<PropPrintMethod>(get_prop_print_method(opts_)));
    OStream_printf(out, "%s", verdict);
  }
  void print_for_property() {
    if (!opt_verbose_level_gt(opts_, 2)) return;
    Logger_log(logger_, " for ");
    print_spec(Logger_get_ostream(logger_), shown_,
               static_cast<PropPrintMethod>(get_prop_print_method(opts_)));
  }
  [[noreturn]] void solver_failed(SatSolverResult r) {
    Bmc_Utils_solver_failure(env_, r, "Sbmc_zigzag_incr: Unexpected value in satResult");
  }
  void add_bound_constraints(int i, int prev, bool completeness);
  bool completeness_check(int i, Slist_ptr* used);
  SatSolverResult budgeted_solve();
  bool ask_fallback(int i, Slist_ptr* used);
  void proved(Slist_ptr* used, bool by_fallback);
  bool falsification_check(int i);
  Slist_ptr used_assumptions(bool all);
  void tear_down();

  TesselEnv_ptr env_;
  Prop_ptr prop_;  // the property checked
  Prop_ptr shown_; // the property as the user named it, printed
  bool witness_;   // a run found is a witness of shown_, not a counterexample
  OptsHandler_ptr opts_;
  StreamMgr_ptr streams_;
  Logger_ptr logger_;
  std::unique_ptr<bmc_ltl::Rewriting> rw_; // the property rewritten for the BE machine
  Prop_ptr work_ = nullptr;                // its rewritten form, checked
  BeFsm_ptr fsm_ = nullptr;
  BeEnc_ptr enc_ = nullptr;
  Be_Manager_ptr be_ = nullptr;
  node_ptr f_ = Nil; // the negated property with its justice, in NNF
  sbmc_MS ms_ = nullptr;
  sbmc_state_vars* vars_ = nullptr;
  SymbLayer_ptr layer_ = nullptr;  // "LTL translation vars"
  hash_ptr infos_ = nullptr;       // subformula -> sbmc_node_info
  be_ptr loop_exists_ = nullptr;   // LoopExists at L
  array_t* in_loop_ = nullptr;     // InLoop_i by model time
  node_ptr simple_path_var_ = Nil; // activation of the simple-path constraints
  bool with_assumptions_ = false;
  lsList assume_ = nullptr;         // A: the assumptions at time 0, then a
  Slist_ptr assume_lits_ = nullptr; // C: their CNF literals, reversed, then a_lit
  int a_lit_ = 0;
  bool cex_found_ = false;
  bool lasso_only_ = false; // the machine may deadlock: counterexamples are lassos
  const Sbmc_CompletenessFallback* fallback_ = nullptr;
  bool bounded_ = false;           // the completeness solves have a budget
  long budget_ = 0;                // the propagations left to them
  bool skip_completeness_ = false; // the fallback refuted the property
};

bool ZigzagRun::set_up(bool virtual_unrolling, bool simplify) {
  BeFsm_ptr ground = Prop_compute_ground_be_fsm(env_, prop_);
  rw_ = std::make_unique<bmc_ltl::Rewriting>(env_, prop_);
  work_ = rw_->rewritten;
  fsm_ = rw_->machine(ground);
  enc_ = BeFsm_get_be_encoding(fsm_);
  be_ = BeEnc_get_be_manager(enc_);
  f_ = sbmc_make_boolean_formula(TesselEnv_bdd_enc(env_), work_);
  ms_ = sbmc_MS_create(enc_);
  if (ms_ == nullptr) return false;
  if (!simplify) SatSolver_turn_off_simplification(SAT_SOLVER(sbmc_MS_get_solver(ms_)));

  vars_ = sbmc_state_vars_create(env_);
  if (opt_verbose_level_gt(opts_, 4)) sbmc_state_vars_print(vars_, Logger_get_stream(logger_));
  BoolSexpFsm_ptr bfsm = Prop_get_bool_sexp_fsm(work_);
  if (bfsm == nullptr) bfsm = TesselEnv_bool_fsm(env_);
  lasso_only_ = Bmc_be_machine_may_deadlock(env_);
  {
    lsList unique = Bmc_Utils_get_vars_list_for_uniqueness_fsm(enc_, SEXP_FSM(bfsm));
    std::unordered_set<node_ptr> seen;
    lsList trans = sbmc_state_vars_get_trans_state_vars(vars_);
    lsGeneric v = nullptr;
    while (lsDelBegin(unique, &v) == LS_OK) {
      node_ptr name = BeEnc_var_to_name(enc_, static_cast<be_ptr>(v));
      if (seen.insert(name).second) lsNewEnd(trans, name, LS_NH);
    }
    lsDestroy(unique, nullptr);
  }

  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc_));
  layer_ = SymbTable_create_layer(st, kLayerName, SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(st, kLayerName, ARTIFACTS_LAYERS_CLASS);
  sbmc_state_vars_set_l_var(vars_, sbmc_add_new_state_variable(env_, layer_, "#LTL_l"));
  sbmc_state_vars_set_LoopExists_var(vars_,
                                     sbmc_add_new_state_variable(env_, layer_, "#LTL_LoopExists"));
  simple_path_var_ = sbmc_add_new_state_variable(env_, layer_, "#LTL_ass_SimplePath");
  sbmc_state_vars_set_LastState_var(vars_,
                                    sbmc_add_new_state_variable(env_, layer_, "#LTL_LastState"));
  infos_ =
      sbmc_init_LTL_info(env_, layer_, f_, sbmc_state_vars_get_translation_vars_pd0(vars_),
                         sbmc_state_vars_get_translation_vars_pdx(vars_),
                         sbmc_state_vars_get_translation_vars_aux(vars_), false, virtual_unrolling);
  // The translation variables live in the SAT encoding only: no diagram is
  // built over them, and a commit to the diagram encoder would reshuffle
  // its whole order for them on every run.
  BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env_);
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc))), kLayerName);
  BaseEnc_commit_layer(BASE_ENC(enc_), kLayerName);

  sbmc_find_relevant_vars(vars_, fsm_, f_);
  if (opt_verbose_level_gt(opts_, 4)) sbmc_state_vars_print(vars_, Logger_get_stream(logger_));

  loop_exists_ = at(sbmc_state_vars_get_LoopExists_var(vars_), sbmc_L_state());
  in_loop_ = array_alloc(be_ptr, 1);
  node_ptr last_state = sbmc_state_vars_get_LastState_var(vars_);
  sbmc_init_state_vector(enc_, f_, infos_, sbmc_L_state(), last_state, loop_exists_);
  sbmc_init_state_vector(enc_, f_, infos_, sbmc_E_state(), last_state, loop_exists_);

  be_ptr init = Bmc_Model_GetInitI(fsm_, sbmc_real_k(0));
  force(init);
  if (opt_verbose_level_ge(opts_, 6)) {
    Logger_log(logger_, "Forced initial condition: ");
    Be_DumpSexpr(be_, init, StreamMgr_get_error_stream(streams_));
    Logger_log(logger_, "\n");
  }
  force_list(sbmc_unroll_base(enc_, f_, infos_, loop_exists_, true));
  return true;
}

void ZigzagRun::add_assumptions(Slist_ptr assumptions) {
  with_assumptions_ = true;
  assume_ = lsCreate();
  assume_lits_ = Slist_create();
  for (Siter it = Slist_first(assumptions); !Siter_is_end(it); it = Siter_next(it)) {
    node_ptr a = static_cast<node_ptr>(Siter_element(it));
    const bool negated = node_get_type(a) == NOT;
    node_ptr name = negated ? car(a) : a;
    be_ptr v = at(name, sbmc_real_k(0));
    lsNewEnd(assume_, negated ? Be_Not(be_, v) : v, LS_NH);
    int lit = Be_BeIndex2CnfLiteral(be_, Be_Var2Index(be_, v));
    if (lit == 0) continue;
    if (negated) lit = Be_CnfLiteral_Negate(be_, lit);
    Slist_push(assume_lits_, reinterpret_cast<void*>(static_cast<intptr_t>(lit)));
  }
  lsNewEnd(assume_, at(simple_path_var_, sbmc_L_state()), LS_NH);
}

void ZigzagRun::add_bound_constraints(int i, int prev, bool completeness) {
  const int m = prev >= 0 ? prev : -1;
  const int j0 = std::max(prev, 0);
  const bool report = opt_verbose_level_gt(opts_, 1);
  for (int t = j0; t < i; ++t) {
    be_ptr tr = Bmc_Model_GetUnrolling(fsm_, sbmc_real_k(t), sbmc_real_k(t + 1));
    force(tr);
    if (report) {
      Logger_log(logger_, "Forced T(%d,%d)", t, t + 1);
      if (opt_verbose_level_gt(opts_, with_assumptions_ ? 7 : 6)) {
        Logger_log(logger_, ": ");
        Be_DumpSexpr(be_, tr, StreamMgr_get_error_stream(streams_));
      }
      Logger_log(logger_, "\n");
    }
  }
  lsList sys = sbmc_state_vars_get_simple_path_system_vars(vars_);
  for (int t = m; t < i; ++t) {
    if (t + 1 == 0)
      force_logged(Be_Iff(be_, l_at(0), Be_Falsity(be_)), "Created (l_0 <=> false): ", 0);
    else
      force_logged(
          Be_Implies(be_, l_at(t + 1),
                     sbmc_equal_vectors_formula(enc_, sys, sbmc_real_k(t), sbmc_E_state())),
          "Created (l_%d => (s_%d = s_E)): ", t + 1, t);
  }
  for (int t = j0; t < i; ++t)
    force_logged(Be_Iff(be_, last_at(t), Be_Falsity(be_)), "Created (LastState_%d <=> false): ", t);
  if (m < i) {
    for (int t = m + 1; t <= i; ++t) {
      be_ptr c = sbmc_build_InLoop_i(enc_, vars_, in_loop_, t);
      if (c != nullptr) force(c);
    }
    for (int t = m + 1; t <= i; ++t)
      force_logged(Be_Implies(be_, l_at(t), loop_exists_), "Created (l_%d => LoopExists): ", i);
  }
  force_list(sbmc_unroll_invariant(enc_, f_, prev, i, vars_, in_loop_, infos_, loop_exists_, true));
  if (prev < 0) {
    // The formula holds at time 0, depth 0.
    sbmc_node_info* root = reinterpret_cast<sbmc_node_info*>(find_assoc(infos_, f_));
    array_t* vec = array_fetch(array_t*, sbmc_node_info_get_trans_bes(root), sbmc_real_k(0));
    force_logged(array_fetch(be_ptr, vec, 0), "Forced [[f]]_0^0 to true: ", 0);
  }
  if (completeness && m < i)
    for (int t = m + 1; t <= i; ++t) {
      lsList paths = sbmc_SimplePaths(enc_, vars_, in_loop_, t);
      if (!with_assumptions_) {
        force_list(paths);
        continue;
      }
      be_ptr a = at(simple_path_var_, sbmc_L_state());
      lsGeneric c = nullptr;
      while (lsDelBegin(paths, &c) == LS_OK)
        force(Be_Implies(be_, a, static_cast<be_ptr>(c)));
      lsDestroy(paths, nullptr);
    }
}

// The completeness solve, within what is left of the budget when there is
// a fallback: SAT_RESULT_TIMEOUT when the budget is spent (an interrupt
// unwinds).
SatSolverResult ZigzagRun::budgeted_solve() {
  SatSolver_ptr solver = SAT_SOLVER(sbmc_MS_get_solver(ms_));
  if (bounded_ && budget_ <= 0) return SAT_RESULT_TIMEOUT;
  const long before = SatSolver_get_propagation_count(solver);
  if (bounded_) SatSolver_set_propagation_limit(solver, budget_);
  SatSolverResult r;
  if (with_assumptions_) {
    if (a_lit_ == 0) {
      be_ptr a = at(simple_path_var_, sbmc_L_state());
      a_lit_ = Be_BeIndex2CnfLiteral(be_, Be_Var2Index(be_, a));
      if (a_lit_ != 0)
        Slist_push(assume_lits_, reinterpret_cast<void*>(static_cast<intptr_t>(a_lit_)));
    }
    r = sbmc_MS_solve_assume(ms_, assume_lits_);
  } else {
    r = sbmc_MS_solve(ms_);
  }
  if (bounded_) {
    SatSolver_set_propagation_limit(solver, 0);
    budget_ -= SatSolver_get_propagation_count(solver) - before;
    if (r == SAT_RESULT_TIMEOUT) ErrorMgr_poll(TesselEnv_errors(env_));
  }
  return r;
}

// True when the property is proved (no longer simple path, or by the
// fallback once the completeness solves spent their budget).
bool ZigzagRun::completeness_check(int i, Slist_ptr* used) {
  const SatSolverResult r = budgeted_solve();
  if (r == SAT_RESULT_SAT) {
    StreamMgr_print_output(streams_, "-- could not terminate yet with bound %d", i);
    print_for_property();
    StreamMgr_print_output(streams_, "\n");
    return false;
  }
  if (r == SAT_RESULT_TIMEOUT && bounded_) return ask_fallback(i, used);
  if (r != SAT_RESULT_UNSAT) solver_failed(r);
  StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", i);
  proved(used, false);
  return true;
}

// The budget is spent at bound i: the fallback decides, or the check goes on.
bool ZigzagRun::ask_fallback(int i, Slist_ptr* used) {
  StreamMgr_print_output(streams_,
                         "-- completeness check stopped at bound %d: effort bound reached\n", i);
  StreamMgr_flush_streams(streams_);
  const int answer = fallback_->decide(fallback_->data);
  if (answer == 1) {
    StreamMgr_print_output(streams_, "-- terminating with bound %d: proved by %s.\n", i,
                           fallback_->argument);
    proved(used, true);
    return true;
  }
  if (answer == 0) {
    StreamMgr_print_output(streams_,
                           "-- refuted by %s: the search for the shortest counterexample goes on\n",
                           fallback_->argument);
    skip_completeness_ = true;
    return false;
  }
  StreamMgr_print_output(streams_, "-- not decided by %s: the completeness check goes on\n",
                         fallback_->argument);
  bounded_ = false;
  return completeness_check(i, used);
}

void ZigzagRun::proved(Slist_ptr* used, bool by_fallback) {
  // No run satisfies a property searched for a witness.
  print_verdict(witness_ ? "  has no witness\n" : "  is true\n");
  if (!witness_) Prop_set_status(work_, Prop_True);
  StreamMgr_flush_streams(streams_);
  if (with_assumptions_ && used != nullptr) *used = used_assumptions(by_fallback);
}

// The assumptions the proof used: all of them when asked, or when the final
// conflict holds the simple-path activation literal; otherwise those of the
// final conflict.
Slist_ptr ZigzagRun::used_assumptions(bool all) {
  Slist_ptr taken = assume_lits_;
  if (!all) {
    Slist_ptr conflict = sbmc_MS_get_conflicts(ms_);
    bool has_a = false;
    for (Siter it = Slist_first(conflict); !Siter_is_end(it); it = Siter_next(it))
      if (static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(it))) == a_lit_) has_a = true;
    taken = conflict;
    if (has_a) {
      if (opt_verbose_level_gt(opts_, 1))
        Logger_log(logger_, "\n\nThe conflict clause contains SimplePath.\n\n");
      taken = assume_lits_;
    }
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(env_);
  Slist_ptr result = Slist_create();
  for (Siter it = Slist_first(taken); !Siter_is_end(it); it = Siter_next(it)) {
    const int lit = static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(it)));
    if (lit == a_lit_) continue;
    const int be_lit = Be_CnfLiteral2BeLiteral(be_, lit);
    be_ptr var = Be_Index2Var(be_, Be_BeLiteral2BeIndex(be_, be_lit));
    node_ptr name = BeEnc_var_to_name(enc_, BeEnc_var_to_untimed(enc_, var));
    if (!Be_BeLiteral_IsSignPositive(be_, be_lit)) name = NodeMgr_find_node(nodes, NOT, name, Nil);
    Slist_push(result, name);
  }
  return result;
}

// True when a counterexample was found.
bool ZigzagRun::falsification_check(int i) {
  if (opt_verbose_level_gt(opts_, 1)) Logger_log(logger_, "Adding k-dependent stuff\n");
  sbmc_MS_goto_volatile_group(ms_);
  force_logged(Be_Iff(be_, last_at(i), Be_Truth(be_)), "Created (LastState_%d <=> true): ", i);
  force_list(sbmc_dependent(enc_, f_, i, vars_, in_loop_, loop_exists_, infos_));
  // A finite path may end in a state without successors: then only a lasso
  // is a run of the machine.
  if (lasso_only_) force_logged(loop_exists_, "Forced LoopExists: ", i);
  if (with_assumptions_) sbmc_MS_force_constraint_list(ms_, assume_, cnf());
  const SatSolverResult r = sbmc_MS_solve(ms_);
  bool found = false;
  if (r == SAT_RESULT_SAT) {
    StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", i);
    // A witness shows that one run satisfies the property: it decides
    // nothing of the property's status.
    print_verdict(witness_ ? "  has a witness\n" : "  is false\n");
    if (!witness_) Prop_set_status(work_, Prop_False);
    StreamMgr_flush_streams(streams_);
    if (opt_counter_examples(opts_)) {
      BoolSexpFsm_ptr bfsm = Prop_get_bool_sexp_fsm(work_);
      if (bfsm == nullptr) bfsm = TesselEnv_bool_fsm(env_);
      Trace_ptr trace =
          Sbmc_Utils_generate_cntexample(enc_, ms_, sbmc_state_vars_get_l_var(vars_), i,
                                         witness_ ? "BMC Witness" : "BMC Counterexample",
                                         SexpFsm_get_symbols_list(SEXP_FSM(bfsm)));
      if (witness_) Trace_set_type(trace, TRACE_TYPE_EXECUTION);
      Bmc_Utils_print_cntexample(enc_, TesselEnv_traces(env_), trace);
      if (!witness_) Prop_set_trace(work_, Trace_get_id(trace));
    }
    found = true;
  } else if (r == SAT_RESULT_UNSAT) {
    StreamMgr_print_output(streams_,
                           witness_ ? "-- no witness found with bound %d"
                                    : "-- no counterexample found with bound %d",
                           i);
    print_for_property();
    StreamMgr_print_output(streams_, "\n");
  } else {
    solver_failed(r);
  }
  if (opt_verbose_level_gt(opts_, with_assumptions_ ? 2 : 1))
    StreamMgr_print_error(streams_, "Deleting k-dependent stuff\n");
  sbmc_MS_goto_permanent_group(ms_);
  return found;
}

void ZigzagRun::run(int k, bool completeness, Slist_ptr* used) {
  int prev = -1000;
  for (int i = 0; i <= k; ++i) {
    ErrorMgr_poll(TesselEnv_errors(env_));
    if (opt_verbose_level_gt(opts_, 0))
      Logger_log(logger_, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
    for (int t = std::max(prev, -2) + 2; t <= i + 1; ++t)
      sbmc_init_state_vector(enc_, f_, infos_, sbmc_real_k(t),
                             sbmc_state_vars_get_LastState_var(vars_), loop_exists_);
    add_bound_constraints(i, prev, completeness);
    if (completeness && !skip_completeness_ && completeness_check(i, used)) return;
    if (falsification_check(i)) return;
    if (i >= k) {
      StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", i);
      return;
    }
    prev = i;
  }
  // No bound was run (k below 0).
  StreamMgr_print_output(streams_, "-- terminating with bound %d.\n", prev);
}

void ZigzagRun::tear_down() {
  if (infos_ != nullptr) sbmc_node_info_assoc_free(&infos_);
  if (layer_ != nullptr) {
    BddEnc_ptr bdd_enc = TesselEnv_bdd_enc(env_);
    BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc)));
    if (BaseEnc_layer_occurs(BASE_ENC(bdd_enc), kLayerName))
      BaseEnc_remove_layer(BASE_ENC(bdd_enc), kLayerName);
    if (BaseEnc_layer_occurs(BASE_ENC(enc_), kLayerName))
      BaseEnc_remove_layer(BASE_ENC(enc_), kLayerName);
    if (BaseEnc_layer_occurs(bool_enc, kLayerName)) BaseEnc_remove_layer(bool_enc, kLayerName);
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc_));
    if (SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS))
      SymbTable_layer_remove_from_class(st, kLayerName, ARTIFACTS_LAYERS_CLASS);
    SymbTable_remove_layer(st, layer_);
    layer_ = nullptr;
  }
  if (in_loop_ != nullptr) array_free(in_loop_);
  in_loop_ = nullptr;
  if (ms_ != nullptr) sbmc_MS_destroy(ms_);
  ms_ = nullptr;
  if (vars_ != nullptr) sbmc_state_vars_destroy(vars_);
  vars_ = nullptr;
  if (assume_ != nullptr) lsDestroy(assume_, nullptr);
  assume_ = nullptr;
  if (assume_lits_ != nullptr) Slist_destroy(assume_lits_);
  assume_lits_ = nullptr;
  // The rewriter goes last, with the members: the verdict and the trace
  // are copied back to the property.
}

int zigzag(TesselEnv_ptr env, Prop_ptr prop, int k, bool virtual_unrolling, bool completeness,
           Slist_ptr assumptions, Slist_ptr* used, const Sbmc_CompletenessFallback* fallback,
           Prop_ptr shown = nullptr, bool witness = false, bool simplify = true) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  ZigzagRun run(env, prop, shown, witness);
  if (!run.set_up(virtual_unrolling, simplify)) return 1;
  if (assumptions != nullptr) run.add_assumptions(assumptions);
  if (fallback != nullptr && fallback->propagations > 0) run.set_fallback(fallback);
  run.run(k, completeness, used);
  return 0;
}

} // namespace

int Sbmc_zigzag_incr(TesselEnv_ptr env, Prop_ptr prop, int k, bool do_virtual_unrolling,
                     bool do_completeness_check) {
  return zigzag(env, prop, k, do_virtual_unrolling, do_completeness_check, nullptr, nullptr,
                nullptr);
}

int Sbmc_zigzag_incr_shown(TesselEnv_ptr env, Prop_ptr prop, Prop_ptr shown, bool witness, int k,
                           bool do_virtual_unrolling, bool do_completeness_check) {
  return zigzag(env, prop, k, do_virtual_unrolling, do_completeness_check, nullptr, nullptr,
                nullptr, shown, witness);
}

int Sbmc_zigzag_incr_assume(TesselEnv_ptr env, Prop_ptr prop, int k, bool do_virtual_unrolling,
                            bool do_completeness_check, Slist_ptr assumptions, Slist_ptr* used) {
  return zigzag(env, prop, k, do_virtual_unrolling, do_completeness_check, assumptions, used,
                nullptr);
}

int Sbmc_zigzag_incr_fallback(TesselEnv_ptr env, Prop_ptr prop, int k, bool do_virtual_unrolling,
                              bool do_completeness_check, Slist_ptr assumptions, Slist_ptr* used,
                              const Sbmc_CompletenessFallback* fallback, bool simplify) {
  return zigzag(env, prop, k, do_virtual_unrolling, do_completeness_check, assumptions, used,
                fallback, nullptr, false, simplify);
}
