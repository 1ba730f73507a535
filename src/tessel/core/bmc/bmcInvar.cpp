// The SAT-based invariant checking algorithms.
#include "tessel/core/bmc/bmcInvar.h"

#include "tessel/core/bmc/bmcConv.h"
#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcTrace.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/plugins/TraceStdPlugins.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr const char* kIncPath = "core/bmc/bmcBmcInc";

OptsHandler_ptr opts_of(TesselEnv_ptr env) {
  return OptsHandler_get_instance(env);
}

bool verbose_gt(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(opts_of(env), level);
}

Rbc_2CnfAlgorithm cnf_alg(TesselEnv_ptr env) {
  return static_cast<Rbc_2CnfAlgorithm>(get_rbc2cnf_algorithm(opts_of(env)));
}

// Ends the command unless the solver answered satisfiable or unsatisfiable;
// an interrupted solve unwinds with the interrupt. fn names the incremental
// algorithm, null for the others.
void check_result(TesselEnv_ptr env, SatSolverResult r, const char* fn, int line) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  switch (r) {
  case SAT_RESULT_SAT:
  case SAT_RESULT_UNSAT:
    return;
  case SAT_RESULT_TIMEOUT:
    // An interrupt also shows up as a timeout, so the flag is polled first; a pending interrupt
    // unwinds from here, and without one the timeout is reported like a lack of memory.
    ErrorMgr_poll(errors);
    [[fallthrough]];
  case SAT_RESULT_MEMOUT:
    // ErrorMgr_internal_error does not return, which is why no break separates this case from the
    // next.
    ErrorMgr_internal_error(errors,
                            "Sorry, solver ran out of resources and aborted the execution.\n");
  case SAT_RESULT_INTERNAL_ERROR:
    ErrorMgr_internal_error(
        errors, "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
  default:
    if (fn != nullptr)
      ErrorMgr_internal_error(errors, "%s:%d:%s: Unexpected value in satResult (%d)", kIncPath,
                              line, fn, r);
    ErrorMgr_internal_error(errors, "Bmc_GenSolveLtl: Unexpected value in sat result");
  }
}

// "invariant " and the property as prop_print_method says; the formula form
// ends with a blank, so that verdicts read "-- invariant p  is true".
void print_invariant(TesselEnv_ptr env, Prop_ptr prop, OStream_ptr out) {
  print_invar(out, prop, static_cast<PropPrintMethod>(get_prop_print_method(opts_of(env))));
}

OStream_ptr output(TesselEnv_ptr env) {
  return StreamMgr_get_output_ostream(TesselEnv_streams(env));
}

// The verdict on the property as given; the status goes to the property
// checked (the rewritten one, copied back at the end).
void say_verdict(TesselEnv_ptr env, Prop_ptr given, Prop_ptr checked, bool holds) {
  OStream_ptr out = output(env);
  OStream_printf(out, "-- ");
  print_invariant(env, given, out);
  OStream_printf(out, holds ? " is true\n" : " is false\n");
  Prop_set_status(checked, holds ? Prop_True : Prop_False);
}

// "-- no proof or counterexample found with bound ..." with the bound text.
void say_progress(TesselEnv_ptr env, Prop_ptr prop, const std::string& bound) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_output(streams, "-- no proof or counterexample found with bound %s",
                         bound.c_str());
  if (prop != nullptr && verbose_gt(env, 2)) {
    Logger_ptr logger = TesselEnv_logger(env);
    Logger_log(logger, " for ");
    print_invariant(env, prop, Logger_get_ostream(logger));
  }
  StreamMgr_print_output(streams, "\n");
  // The streams are flushed so that progress is visible before the next bound, which may take long
  // to solve.
  StreamMgr_flush_streams(streams);
}

// Formats with fewer than two numbers leave the extra arguments unused, which printf-style
// formatting permits.
void log_at(TesselEnv_ptr env, int level, const char* fmt, int a = 0, int b = 0) {
  if (verbose_gt(env, level)) Logger_log(TesselEnv_logger(env), fmt, a, b);
}

// What every algorithm works on: the property's BE machine and encoder,
// P as a Boolean expression in negation normal form and as an untimed
// circuit, and the symbols of counterexample traces.
struct InvarProblem {
  TesselEnv_ptr env;
  Prop_ptr given; // as the user gave it: printed, and the index of dumps
  Prop_ptr prop;  // the property checked
  BeFsm_ptr fsm;
  BeEnc_ptr enc;
  Be_Manager_ptr mgr;
  BoolSexpFsm_ptr bool_fsm;
  node_ptr p;
  be_ptr pbe;

  // pbe stays untimed, so one conversion of the invariant serves the instances at different times.
  be_ptr P(int t) const { return BeEnc_untimed_expr_to_timed(enc, pbe, t); }
  NodeList_ptr symbols() const { return SexpFsm_get_symbols_list(SEXP_FSM(bool_fsm)); }
};

// The invariant as a Boolean expression. It goes to the circuit as it is:
// the conversion takes every connective, and a negation normal form first
// would double a formula with equivalences and exclusive ors (each operand
// in both polarities) and memoise every node twice over.
node_ptr invariant_bexpr(TesselEnv_ptr env, Prop_ptr prop) {
  return Compile_detexpr2bexpr(TesselEnv_bdd_enc(env), Prop_get_expr_core(prop));
}

// The property rewritten for the BE machine (input variables and next values
// become monitor variables), with what the algorithms work on; status and
// trace go back to the given property on every way out. ground: the machine
// of Prop_compute_ground_be_fsm; otherwise the cone's (when
// cone_of_influence is set) or the environment's.
class Checked {
public:
  Checked(TesselEnv_ptr env, Prop_ptr given, bool ground) {
    BeFsm_ptr fsm;
    if (ground) {
      // A machine has to be chosen before the rewriter is created, since the rewriter is set up
      // for the BE machine and setUp falls back to this one.
      fsm = Prop_compute_ground_be_fsm(env, given);
    } else {
      if (opt_cone_of_influence(opts_of(env))) Prop_apply_coi_for_bmc(env, given);
      if (Prop_get_be_fsm(given) == nullptr) Prop_set_environment_fsms(env, given);
      fsm = Prop_get_be_fsm(given);
    }
    // Rewriting lets the algorithms treat P as a condition on states: P(t) then needs no input or
    // next value from beyond time t.
    rw_ =
        Prop_Rewriter_create(env, given, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                             WFF_REWRITER_REWRITE_INPUT_NEXT, FSM_TYPE_BE, TesselEnv_bdd_enc(env));
    try {
      setUp(env, given, fsm);
    } catch (...) {
      // A property refused while it is set up (a division by zero, ...)
      // was not checked: the rewriter goes without writing back.
      Prop_Rewriter_destroy(rw_);
      // As the constructor throws, the destructor of Checked does not run; back_ is destroyed, but
      // it holds nothing yet, so the rewriter is not released twice.
      throw;
    }
    // Handing over the rewriter is the last step, so results are written back just for a property
    // whose set-up completed. From here back_ is responsible for it.
    back_.hold(rw_);
  }
  Checked(const Checked&) = delete;
  Checked& operator=(const Checked&) = delete;

  InvarProblem pb{};

private:
  Prop_Rewriter_ptr rw_ = nullptr;
  Prop_RewriterGiveBack back_;

  void setUp(TesselEnv_ptr env, Prop_ptr given, BeFsm_ptr fsm) {
    Prop_ptr prop = Prop_Rewriter_rewrite(rw_);
    pb.env = env;
    pb.given = given;
    pb.prop = prop;
    // The rewritten property may come with a machine of its own, extended by monitors; encoder,
    // manager and circuits must then come from that machine and not from the given property's.
    pb.fsm = Prop_get_be_fsm(prop) != nullptr ? Prop_get_be_fsm(prop) : fsm;
    pb.enc = BeFsm_get_be_encoding(pb.fsm);
    pb.mgr = BeEnc_get_be_manager(pb.enc);
    pb.bool_fsm = Prop_get_bool_sexp_fsm(prop);
    // Without a Boolean machine on the property, the environment's one supplies the uniqueness
    // variables and the trace symbols.
    if (pb.bool_fsm == nullptr) pb.bool_fsm = TesselEnv_bool_fsm(env);
    pb.p = invariant_bexpr(env, prop);
    pb.pbe = Bmc_Conv_Bexp2Be(pb.enc, pb.p);
  }
};

std::vector<be_ptr> uniqueness_vars(BeEnc_ptr enc, BoolSexpFsm_ptr bool_fsm) {
  lsList list = Bmc_Utils_get_vars_list_for_uniqueness_fsm(enc, SEXP_FSM(bool_fsm));
  std::vector<be_ptr> vars;
  lsGeneric v;
  // lsDelBegin empties the list while copying it, so lsDestroy finds no elements left and needs no
  // function to free them.
  while (lsDelBegin(list, &v) == LS_OK)
    vars.push_back(static_cast<be_ptr>(v));
  lsDestroy(list, nullptr);
  return vars;
}

// s_i != s_j over the uniqueness variables.
be_ptr differ(BeEnc_ptr enc, const std::vector<be_ptr>& vars, int i, int j) {
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr d = Be_Falsity(mgr);
  for (be_ptr v : vars)
    d = Be_Or(mgr, d,
              Be_Xor(mgr, BeEnc_untimed_expr_to_timed(enc, v, i),
                     BeEnc_untimed_expr_to_timed(enc, v, j)));
  return d;
}

// P[0] & ... & P[k - 1].
be_ptr P_before(const InvarProblem& pb, int k) {
  be_ptr f = Be_Truth(pb.mgr);
  for (int i = 0; i < k; ++i)
    f = Be_And(pb.mgr, f, pb.P(i));
  return f;
}

void report_missing_solver(TesselEnv_ptr env, bool incremental) {
  StreamMgr_print_error(TesselEnv_streams(env),
                        incremental ? "Incremental sat solver '%s' is not available.\n"
                                    : "Non-incremental sat solver '%s' is not available.\n",
                        get_sat_solver(opts_of(env)));
}

// Registers and prints the counterexample of the solver's model, and
// stores its number in the property.
void counterexample(const InvarProblem& pb, SatSolver_ptr solver, be_ptr prob, int k) {
  if (!opt_counter_examples(opts_of(pb.env))) return;
  Trace_ptr trace = Bmc_Utils_generate_and_print_cntexample(
      pb.enc, TesselEnv_traces(pb.env), solver, prob, k, "BMC Counterexample", pb.symbols());
  Prop_set_trace(pb.prop, Trace_get_id(trace));
}

// An incremental solver with the forcing of formulas into groups.
class IncSolver {
public:
  // Creation may fail, so ok() has to be checked before other methods are called; the destructor
  // copes with a null solver.
  IncSolver(TesselEnv_ptr env, BeEnc_ptr enc)
      : env_(enc->environment), enc_(enc), mgr_(BeEnc_get_be_manager(enc)), alg_(cnf_alg(env)),
        solver_(Sat_CreateIncSolver(env, get_sat_solver(opts_of(env)))) {}
  ~IncSolver() {
    for (Be_Cnf_ptr cnf : cnfs_)
      Be_Cnf_Delete(cnf);
    if (solver_ != nullptr) SatIncSolver_destroy(solver_);
  }
  IncSolver(const IncSolver&) = delete;
  IncSolver& operator=(const IncSolver&) = delete;

  bool ok() const { return solver_ != nullptr; }
  SatSolver_ptr sat() const { return SAT_SOLVER(solver_); }
  SatSolverGroup perm() const { return SatSolver_get_permanent_group(sat()); }
  SatSolverGroup group() { return SatIncSolver_create_group(solver_); }
  void drop(SatSolverGroup g) { SatIncSolver_destroy_group(solver_, g); }
  // f forced true in g.
  void assert_in(SatSolverGroup g, be_ptr f) {
    Bmc_Utils_add_be_into_inc_solver_positively(solver_, g, f, enc_, alg_);
  }
  // The clauses of f for both polarities in g; its literal is forced later.
  Be_Cnf_ptr define_in(SatSolverGroup g, be_ptr f) {
    // Polarity 0 yields clauses for both directions, needed because the literal may be forced to
    // -1 and later to 1. The CNF stays owned by this object and is deleted in the destructor, so
    // callers can keep the pointer for force while the solver lives.
    Be_Cnf_ptr cnf = Be_ConvertToCnf(mgr_, f, 0, alg_);
    cnfs_.push_back(cnf);
    SatSolver_add(sat(), cnf, g);
    return cnf;
  }
  void force(Be_Cnf_ptr cnf, int polarity, SatSolverGroup g) {
    SatSolver_set_polarity(sat(), cnf, polarity, g);
  }
  // fn and line serve the message for an unexpected answer. A return value of false means proved
  // unsatisfiable, since check_result does not return for undecided answers.
  bool solve(const char* fn, int line) {
    const SatSolverResult r = SatSolver_solve_all_groups(sat());
    check_result(env_, r, fn, line);
    return r == SAT_RESULT_SAT;
  }
  // Solves as if g were absent while leaving it in the solver, so one clause set answers two
  // questions. The list is destroyed before the result is checked, because check_result may
  // unwind.
  bool solve_without(SatSolverGroup g, const char* fn, int line) {
    Olist_ptr without = Olist_create();
    Olist_append(without, SatSolverGroup_to_ptr(g));
    const SatSolverResult r = SatIncSolver_solve_without_groups(solver_, without);
    Olist_destroy(without);
    check_result(env_, r, fn, line);
    return r == SAT_RESULT_SAT;
  }

private:
  TesselEnv_ptr env_;
  BeEnc_ptr enc_;
  Be_Manager_ptr mgr_;
  Rbc_2CnfAlgorithm alg_;
  SatIncSolver_ptr solver_;
  std::vector<Be_Cnf_ptr> cnfs_;
};

// A fresh non-incremental solve of the circuit: 1 satisfiable, 0
// unsatisfiable, -1 no solver. The solver is kept for the model when
// satisfiable (the caller destroys it).
int solve_once(TesselEnv_ptr env, BeEnc_ptr enc, be_ptr f, SatSolver_ptr* kept) {
  // One solver is created per question, so nothing learnt or asserted for one formula reaches the
  // next.
  SatSolver_ptr solver = Sat_CreateNonIncSolver(env, get_sat_solver(opts_of(env)));
  if (solver == nullptr) {
    report_missing_solver(env, false);
    return -1;
  }
  Bmc_Utils_add_be_into_non_inc_solver_positively(solver, f, enc, cnf_alg(env));
  const SatSolverResult r = SatSolver_solve_all_groups(solver);
  if (r != SAT_RESULT_SAT && r != SAT_RESULT_UNSAT) {
    // The solver is destroyed before check_result, which does not return for these answers;
    // afterwards nobody would hold the pointer.
    SatSolver_destroy(solver);
    check_result(env, r, nullptr, __LINE__);
  }
  // A caller that passes null for kept wants the answer alone, and the solver is destroyed even
  // when satisfiable.
  if (r == SAT_RESULT_SAT && kept != nullptr) {
    *kept = solver;
  } else {
    SatSolver_destroy(solver);
  }
  return r == SAT_RESULT_SAT ? 1 : 0;
}

// polarity is passed to the CNF conversion: 0 for both directions, 1 for a formula that is
// asserted true. The CNF lives just for the dump; the solver gets its own.
void dump(BeEnc_ptr enc, be_ptr f, int polarity, Prop_ptr prop, Bmc_DumpType dump_type,
          const std::string& name) {
  Be_Cnf_ptr cnf =
      Be_ConvertToCnf(BeEnc_get_be_manager(enc), f, polarity, cnf_alg(enc->environment));
  Bmc_Dump_WriteProblem(enc, cnf, prop, 1, Bmc_Utils_GetNoLoopback(), dump_type, name.c_str());
  Be_Cnf_Delete(cnf);
}

// The verdict false on the property given, with the counterexample (when
// one was made) registered, printed and stored in the property checked.
void say_false(const InvarProblem& pb, Trace_ptr trace) {
  say_verdict(pb.env, pb.given, pb.prop, false);
  // A null trace means that counterexamples are switched off, so the verdict stands alone.
  if (trace == nullptr) return;
  TraceMgr_ptr traces = TesselEnv_traces(pb.env);
  OStream_printf(output(pb.env), "-- as demonstrated by the following execution sequence\n");
  // Registration comes before the plugin runs and before the trace's number is read for the
  // property.
  TraceMgr_register_trace(traces, trace);
  TraceMgr_execute_plugin(traces, nullptr, -1, -1);
  Prop_set_trace(pb.prop, Trace_get_id(trace));
}

bool unchecked(Prop_ptr prop) {
  return Prop_get_status(prop) == Prop_Unchecked;
}

} // namespace

// Solves base and step as one problem first; unsatisfiable means that both hold. When it is
// satisfiable, a second solve of the negated base tells which part failed. Returns 0 when proved,
// 1 without a solver, 2 when the step alone fails and 3 when an initial state breaks the
// invariant. trace_out is written in the last two cases, if it is not null and counterexamples are
// on.
int Bmc_induction_algorithm(TesselEnv_ptr env, BeFsm_ptr fsm, node_ptr p, Trace_ptr* trace_out,
                            NodeList_ptr symbols) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr q = Bmc_Utils_apply_inlining(mgr, Bmc_Gen_InvarProblem(fsm, p));
  SatSolver_ptr solver = nullptr;
  const int sat = solve_once(env, enc, q, &solver);
  if (sat < 0) return 1;
  if (sat == 0) return 0;
  // The base or the step fails. An initial state that breaks the invariant
  // makes it false, that state the counterexample; only without one is the
  // failure the step's alone.
  be_ptr base = Bmc_Utils_apply_inlining(mgr, Be_Not(mgr, Bmc_Gen_InvarBaseStep(fsm, p)));
  SatSolver_ptr base_solver = nullptr;
  const int base_sat = solve_once(env, enc, base, &base_solver);
  // The first solver holds the model of the failed step, needed below just when the base holds
  // (base_sat is 0). The other two outcomes return early, so it is released here.
  if (base_sat != 0) SatSolver_destroy(solver);
  if (base_sat < 0) return 1;
  if (base_sat == 1) {
    if (trace_out != nullptr && opt_counter_examples(opts_of(env)))
      *trace_out =
          Bmc_Utils_generate_cntexample(enc, base_solver, base, 0, "BMC Counterexample", symbols);
    SatSolver_destroy(base_solver);
    return 3;
  }
  if (trace_out != nullptr && opt_counter_examples(opts_of(env))) {
    *trace_out = Bmc_Utils_generate_cntexample(enc, solver, q, 1, "BMC Failed Induction", symbols);
    // The sequence starts in an arbitrary state, not necessarily a reachable one, so it is typed
    // as an induction sequence and not as a counterexample.
    Trace_set_type(*trace_out, TRACE_TYPE_INDUCTION_SEQUENCE);
  }
  SatSolver_destroy(solver);
  return 2;
}

int Bmc_GenSolveInvar(TesselEnv_ptr env, Prop_ptr prop, bool must_solve, Bmc_DumpType dump_type,
                      const char* dump_fname_template) {
  if (!unchecked(prop)) return 0;
  const Checked checked(env, prop, false);
  const InvarProblem& pb = checked.pb;
  log_at(env, 0, "\nGenerating invariant problem\n");
  // The dump converts the problem separately from the solving below, so it is written even when
  // must_solve is false.
  if (dump_type != BMC_DUMP_NONE)
    dump(pb.enc, Bmc_Utils_apply_inlining(pb.mgr, Bmc_Gen_InvarProblem(pb.fsm, pb.p)), 0, prop,
         dump_type, dump_fname_template);
  if (!must_solve) return 0;
  Trace_ptr trace = nullptr;
  const int result = Bmc_induction_algorithm(env, pb.fsm, pb.p, &trace, pb.symbols());
  if (result == 0) {
    say_verdict(env, prop, pb.prop, true);
  } else if (result == 3) {
    say_false(pb, trace);
  } else if (result == 2) {
    OStream_ptr out = output(env);
    OStream_printf(out, "-- cannot prove the ");
    print_invariant(env, prop, out);
    // The status is left as it was: a failing step shows neither that the invariant holds nor that
    // it is false.
    OStream_printf(out, " is true or false : the induction fails\n");
    if (trace != nullptr) {
      // A manager made for this sequence alone keeps it out of the environment's traces, and the
      // property gets no trace number for it.
      TraceMgr_ptr shown = TraceMgr_create(env);
      TraceMgr_register_trace(shown, trace);
      OStream_printf(out, "-- as demonstrated by the following induction step sequence\n");
      TracePlugin_ptr explainer = TraceExplainer_create(true);
      TraceMgr_execute_plugin(shown, nullptr, TraceMgr_register_plugin(shown, explainer), -1);
      TraceMgr_destroy(shown);
    }
  }
  return 0;
}

// Per bound k, the base looks for a path from an initial state whose first violation is at k, and
// the step asks whether such a path exists from an arbitrary start through distinct states. No
// base at k and no step at k prove the invariant, as earlier bounds have cleared the shorter
// paths. Returns 0 when proved, 1 when false, 2 when undecided up to max_k and 3 without a solver.
int Bmc_een_sorensson_algorithm(TesselEnv_ptr env, BeFsm_ptr fsm, BoolSexpFsm_ptr bool_fsm,
                                node_ptr p, int max_k, Bmc_DumpType dump_type,
                                const char* dump_fname_template, Prop_ptr prop, bool print_progress,
                                bool use_extra_step, Trace_ptr* trace_out) {
  log_at(env, 0, "\nGenerating invariant problem (Een/Sorensson)\n");
  InvarProblem pb{};
  pb.env = env;
  pb.prop = prop;
  pb.fsm = fsm;
  pb.enc = BeFsm_get_be_encoding(fsm);
  pb.mgr = BeEnc_get_be_manager(pb.enc);
  pb.bool_fsm = bool_fsm;
  pb.p = p;
  pb.pbe = Bmc_Conv_Bexp2Be(pb.enc, p);
  // Built before the collection points below are opened, so collecting the circuits of a bound
  // does not take it away.
  const be_ptr init0 = Bmc_Model_GetInit0(fsm);
  const std::vector<be_ptr> vars = uniqueness_vars(pb.enc, bool_fsm);
  if (max_k < 0) return 2;
  // prop is needed for naming dumps, so without one nothing is dumped and the template, which may
  // then be null, is not read.
  const bool dumping = dump_type != BMC_DUMP_NONE && prop != nullptr;
  const std::string name =
      dumping ? std::string(dump_fname_template).substr(0, BMC_UTILS_MAX_FILENAME - 1) : "";
  be_ptr unique = Be_Truth(pb.mgr);
  // On the way out every circuit made here is dead (a counterexample keeps
  // values, not circuits), save what the encoder keeps. Not while an error
  // unwinds: the tables may be between two steps of an operation.
  struct Points {
    BeEnc_ptr enc;
    std::uint64_t start = BeEnc_open_collection_point(enc);
    ~Points() {
      if (std::uncaught_exceptions() == 0) BeEnc_collect_since(enc, start, {});
      BeEnc_close_collection_points(enc);
    }
  } points{pb.enc};
  for (int k = 0; k <= max_k; ++k) {
    ErrorMgr_poll(TesselEnv_errors(env));
    // The circuits of one bound's problems die once the solver has answered
    // on them: only the path, which the next bound extends, the uniqueness
    // constraint and what the encoder keeps are carried on.
    const std::uint64_t bound_start = BeEnc_open_collection_point(pb.enc);
    log_at(env, 1, "\nBuilding the base for k=%d\n", k);
    be_ptr path = Bmc_Model_GetUnrolling(fsm, 0, k);
    // The first violation is at k: P holds at 0..k-1 and fails at k. For k = 2 that is P[0] & P[1]
    // & !P[2].
    be_ptr bad = Be_And(pb.mgr, P_before(pb, k), Be_Not(pb.mgr, pb.P(k)));
    be_ptr base =
        Bmc_Utils_apply_inlining(pb.mgr, Be_And(pb.mgr, Be_And(pb.mgr, path, init0), bad));
    if (dumping) dump(pb.enc, base, 1, prop, dump_type, name + "_base");
    SatSolver_ptr solver = nullptr;
    int sat = solve_once(env, pb.enc, base, &solver);
    if (sat < 0) return 3;
    // The base is checked before the step, so a proof at k can rely on there being no violation at
    // 0..k on a path from the initial states.
    if (sat == 1) {
      if (trace_out != nullptr && opt_counter_examples(opts_of(env)))
        *trace_out = Bmc_Utils_generate_cntexample(pb.enc, solver, base, k, "BMC Counterexample",
                                                   pb.symbols());
      SatSolver_destroy(solver);
      return 1;
    }
    // bad is kept as well because the step below reuses it; the base and what was built for it can
    // go.
    BeEnc_collect_since(pb.enc, bound_start, {path, bad, unique});

    log_at(env, 0, "\nBuilding the step for k=%d\n", k);
    // U grows by the new state k - 1 against the earlier ones.
    for (int j = 0; k >= 2 && j < k - 1; ++j)
      unique = Be_And(pb.mgr, unique, differ(pb.enc, vars, k - 1, j));
    be_ptr step =
        Bmc_Utils_apply_inlining(pb.mgr, Be_And(pb.mgr, Be_And(pb.mgr, path, bad), unique));
    std::vector<be_ptr> problems{step};
    if (use_extra_step) {
      // The extra problem asks for a path of k steps that leaves the initial states and does not
      // return to them, again with distinct states. If there is none, longer paths reach nothing
      // new, and the base has cleared the lengths up to k.
      be_ptr extra = Be_And(pb.mgr, path, init0);
      for (int i = 1; i <= k; ++i)
        extra = Be_And(pb.mgr, extra, Be_Not(pb.mgr, Bmc_Model_GetInitI(fsm, i)));
      problems.push_back(Bmc_Utils_apply_inlining(pb.mgr, Be_And(pb.mgr, extra, unique)));
    }
    for (be_ptr problem : problems) {
      if (dumping) dump(pb.enc, problem, 1, prop, dump_type, name + "_step");
      sat = solve_once(env, pb.enc, problem, nullptr);
      if (sat < 0) return 3;
      // One unsatisfiable problem is enough for a proof, so the second is not tried when the first
      // succeeds.
      if (sat == 0) return 0;
      if (print_progress) say_progress(env, prop, std::to_string(k));
    }
    // The next bound needs the uniqueness constraint from here; bad and the step problems are
    // dropped.
    BeEnc_collect_since(pb.enc, bound_start, {path, unique});
  }
  return 2;
}

int Bmc_een_sorensson_algorithm_without_dump(TesselEnv_ptr env, BeFsm_ptr fsm,
                                             BoolSexpFsm_ptr bool_fsm, node_ptr p, int max_k,
                                             bool use_extra_step, Trace_ptr* trace_out) {
  // With no property, no dumps and no progress lines, the result code and the trace are the whole
  // outcome, which suits the handover to another checking algorithm.
  return Bmc_een_sorensson_algorithm(env, fsm, bool_fsm, p, max_k, BMC_DUMP_NONE, nullptr, nullptr,
                                     false, use_extra_step, trace_out);
}

int Bmc_GenSolveInvar_EenSorensson(TesselEnv_ptr env, Prop_ptr prop, int max_k,
                                   Bmc_DumpType dump_type, const char* dump_fname_template,
                                   bool use_extra_step) {
  if (!unchecked(prop)) return 0;
  const Checked checked(env, prop, false);
  const InvarProblem& pb = checked.pb;
  Trace_ptr trace = nullptr;
  // The algorithm gets the property as given for its progress lines and dumps, but the expression
  // and machines of the rewritten one.
  const int result =
      Bmc_een_sorensson_algorithm(env, pb.fsm, pb.bool_fsm, pb.p, max_k, dump_type,
                                  dump_fname_template, prop, true, use_extra_step, &trace);
  if (result == 0) {
    say_verdict(env, prop, pb.prop, true);
  } else if (result == 2) {
    OStream_ptr out = output(env);
    OStream_printf(out, "-- cannot prove the ");
    print_invariant(env, prop, out);
    OStream_printf(out, " is true or false.\n");
  } else if (result == 1) {
    say_false(pb, trace);
  }
  return 0;
}

// One solver answers both questions of a bound: with the initial states in group g0 it is the
// base, without g0 the step. P at earlier times, the path and the distinctness of states are
// permanent and shared by both. Bounds that run out without a break leave the status unchanged.
int Bmc_GenSolveInvarZigzag(TesselEnv_ptr env, Prop_ptr prop, int max_k) {
  static const char* const fn = "Bmc_GenSolveInvarZigzag";
  log_at(env, 2, "The invariant solving algorithm is ZigZag\n");
  if (!unchecked(prop)) return 0;
  const Checked checked(env, prop, true);
  const InvarProblem& pb = checked.pb;
  log_at(env, 0, "\nSolving invariant problem (ZigZag)\n");
  IncSolver s(env, pb.enc);
  if (!s.ok()) {
    report_missing_solver(env, true);
    return 1;
  }
  const std::vector<be_ptr> vars = uniqueness_vars(pb.enc, pb.bool_fsm);
  // The initial states get a group of their own, not the permanent one, so that solve_without can
  // leave them out for the step.
  const SatSolverGroup g0 = s.group();
  s.assert_in(g0, Bmc_Model_GetInit0(pb.fsm));
  for (int k = 0; k <= max_k; ++k) {
    ErrorMgr_poll(TesselEnv_errors(env));
    log_at(env, 0, "\nExtending the step to k=%d\n", k);
    const SatSolverGroup gk = s.group();
    // The definition of P(k) is permanent while its negation sits in gk; once gk is dropped, the
    // same literal is forced true.
    Be_Cnf_ptr pk = s.define_in(s.perm(), pb.P(k));
    s.force(pk, -1, gk);
    // At k = 0 this asks for a state that breaks P at all. Later it asks for a path through
    // distinct states satisfying P that ends in a violation, from an arbitrary start; if there is
    // none, the invariant holds, since earlier rounds found no shorter counterexample.
    if (!s.solve_without(g0, fn, __LINE__)) {
      say_verdict(env, prop, pb.prop, true);
      break;
    }
    log_at(env, 0, "\nExtending the base to k=%d\n", k);
    if (s.solve(fn, __LINE__)) {
      say_verdict(env, prop, pb.prop, false);
      counterexample(pb, s.sat(), pb.P(k), k);
      break;
    }
    log_at(env, 0, "No counter-example path of length %d found\n", k);
    // The negation of P(k) must go before P(k) is made permanent, or the two would contradict each
    // other and later solves would be unsatisfiable for the wrong reason.
    s.drop(gk);
    s.force(pk, 1, s.perm());
    s.assert_in(s.perm(), Bmc_Model_GetUnrolling(pb.fsm, k, k + 1));
    // After round k the states 0..k are pairwise distinct. This costs the base no counterexample,
    // because a shortest one does not repeat a state.
    for (int j = 0; j < k; ++j)
      s.assert_in(s.perm(), differ(pb.enc, vars, j, k));
    say_progress(env, prop, std::to_string(k));
  }
  return 0;
}

// The base solver searches for a violation from the initial states; the closing solver, which has
// no initial states, tries to show that longer paths cannot matter. With closure 1 its path runs
// forward and ends in the violation, with closure 0 it starts from the violation and grows through
// predecessors. An unsatisfiable closing problem after a failed search at the same bound proves
// the invariant.
int Bmc_GenSolveInvarDual(TesselEnv_ptr env, Prop_ptr prop, int max_k, int closure) {
  static const char* const fn = "Bmc_GenSolveInvarDual";
  const bool forward = closure == 1;
  if (closure != 0 && closure != 1) {
    StreamMgr_print_error(TesselEnv_streams(env), "%s:%d:%s: reached invalid code\n", kIncPath,
                          __LINE__, fn);
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 4);
  }
  log_at(env, 2, "The invariant solving algorithm is Dual\n");
  log_at(env, 2,
         forward ? "using forward closure strategy\n" : "using backward closure strategy\n");
  if (!unchecked(prop)) return 0;
  const Checked checked(env, prop, true);
  const InvarProblem& pb = checked.pb;
  // The test uses the rewritten property's encoder and comes before the solvers are made, so a
  // refusal costs no solving.
  if (!forward && BeEnc_get_input_vars_num(pb.enc) > 0) {
    StreamMgr_print_error(TesselEnv_streams(env), "Dual algorithm with backward closure strategy\n"
                                                  "can not be used when the model being checked\n"
                                                  "contains input variables. Use forward strategy\n"
                                                  "instead.\n");
    return 1;
  }
  log_at(env, 0, "\nSolving invariant problem (Dual)\n");
  IncSolver base(env, pb.enc);
  IncSolver closing(env, pb.enc);
  if (!base.ok() || !closing.ok()) {
    report_missing_solver(env, true);
    return 1;
  }
  const std::vector<be_ptr> vars = uniqueness_vars(pb.enc, pb.bool_fsm);
  base.assert_in(base.perm(), Bmc_Model_GetInit0(pb.fsm));
  // Backward, time 0 is the violating state, fixed once for the whole run; later rounds add states
  // before it.
  if (!forward) closing.force(closing.define_in(closing.perm(), pb.P(0)), -1, closing.perm());
  for (int k = 0; k <= max_k; ++k) {
    ErrorMgr_poll(TesselEnv_errors(env));
    log_at(env, 0, "\nExtending the base to k=%d\n", k);
    const SatSolverGroup g = base.group();
    Be_Cnf_ptr pk = base.define_in(base.perm(), pb.P(k));
    base.force(pk, -1, g);
    // The base goes first: an unsatisfiable closing problem proves the invariant just because
    // paths up to k have been searched already.
    if (base.solve(fn, __LINE__)) {
      say_verdict(env, prop, pb.prop, false);
      counterexample(pb, base.sat(), pb.P(k), k);
      break;
    }
    log_at(env, 0, "No counter-example path of length %d found\n", k);
    base.drop(g);
    base.force(pk, 1, base.perm());
    base.assert_in(base.perm(), Bmc_Model_GetUnrolling(pb.fsm, k, k + 1));

    log_at(env, 0, "\nExtending the step to k=%d\n", k);
    if (forward) {
      closing.assert_in(closing.perm(), Bmc_Model_Invar_Dual_forward_unrolling(pb.fsm, pb.pbe, k));
      if (k >= 1) {
        be_ptr u = Be_Truth(pb.mgr);
        // State k is set apart from the states 0..k-1; earlier rounds did the same for the smaller
        // times, so the whole path is free of repetition.
        for (int i = 0; i < k; ++i)
          u = Be_And(pb.mgr, u, differ(pb.enc, vars, i, k));
        closing.assert_in(closing.perm(), u);
      }
      const SatSolverGroup h = closing.group();
      // Definition and negation both go into h, because P(k) is not reused in this solver through
      // this CNF; dropping h removes them together.
      closing.force(closing.define_in(h, pb.P(k)), -1, h);
      if (!closing.solve(fn, __LINE__)) {
        say_verdict(env, prop, pb.prop, true);
        break;
      }
      closing.drop(h);
    } else {
      if (!closing.solve(fn, __LINE__)) {
        say_verdict(env, prop, pb.prop, true);
        break;
      }
      // Time runs backwards here: the current values are at k + 1 and the next values at k. At k =
      // 0 the transition leads from time 1 into the violating state at time 0.
      be_ptr back =
          BeEnc_untimed_expr_to_times(pb.enc, BeFsm_get_trans(pb.fsm), k + 1, k + 1, k + 1, k);
      back = Be_And(pb.mgr, back,
                    Be_And(pb.mgr, Bmc_Model_GetInvarAtTime(pb.fsm, k),
                           Bmc_Model_GetInvarAtTime(pb.fsm, k + 1)));
      // P is required at the new predecessor, so the path has its violation at time 0 alone; the
      // state constraints of the machine are added at both ends of the transition.
      closing.assert_in(closing.perm(), back);
      closing.assert_in(closing.perm(), pb.P(k + 1));
      if (k >= 2) {
        be_ptr u = Be_Truth(pb.mgr);
        // Time 0 is not compared, since P fails there and holds at the later times.
        for (int i = 1; i <= k; ++i)
          u = Be_And(pb.mgr, u, differ(pb.enc, vars, i, k + 1));
        closing.assert_in(closing.perm(), u);
      }
    }
    say_progress(env, prop, std::to_string(k));
  }
  return 0;
}

// Searches for a violation in windows of step bounds, so several bounds share one solve. It
// contains no proof part: the outcome is a counterexample or no verdict, and the status stays
// unchanged in the second case. step must be at least 1, as the loop advances by it.
int Bmc_GenSolveInvarFalsification(TesselEnv_ptr env, Prop_ptr prop, int max_k, int step) {
  static const char* const fn = "Bmc_GenSolveInvarFalsification";
  log_at(env, 2, "The invariant solving algorithm is Falsification\n");
  if (!unchecked(prop)) return 0;
  const Checked checked(env, prop, true);
  const InvarProblem& pb = checked.pb;
  log_at(env, 0, "\nSolving invariant problem (Falsification)\n");
  IncSolver s(env, pb.enc);
  if (!s.ok()) {
    report_missing_solver(env, true);
    return 1;
  }
  s.assert_in(s.perm(), Bmc_Model_GetInit0(pb.fsm));
  for (int b = 0; b <= max_k; b += step) {
    ErrorMgr_poll(TesselEnv_errors(env));
    // end is exclusive and the last window is cut at max_k: with max_k = 4 and step = 2 the
    // windows are 0..1, 2..3 and 4 alone.
    const int end = std::min(b + step, max_k + 1);
    if (step == 1)
      log_at(env, 0, "\nExtending the base to k=%d\n", b);
    else
      log_at(env, 0, "\nExtending the base to k in [%d:%d]\n", b, end);
    const SatSolverGroup w = s.group();
    std::vector<Be_Cnf_ptr> window;
    be_ptr d = Be_Falsity(pb.mgr);
    for (int i = b; i < end; ++i) {
      // Definitions are permanent so that P(i) can be forced true after the window is cleared,
      // while the disjunction of violations goes into w and disappears with it.
      window.push_back(s.define_in(s.perm(), pb.P(i)));
      d = Be_Or(pb.mgr, d, Be_Not(pb.mgr, pb.P(i)));
    }
    // The path already reaches b from the previous round, so just the steps inside the window are
    // added; a window of one bound has none.
    if (end - b > 1) s.assert_in(s.perm(), Bmc_Model_GetUnrolling(pb.fsm, b, end - 1));
    s.assert_in(w, d);
    if (s.solve(fn, __LINE__)) {
      say_verdict(env, prop, pb.prop, false);
      // The trace has end - 1 steps even when the violation lies earlier in the window, as the
      // model covers the window to its end.
      counterexample(pb, s.sat(), d, end - 1);
      break;
    }
    if (step == 1)
      log_at(env, 0, "No counter-example path of length %d found\n", b);
    else
      log_at(env, 0, "No counter-example path of length between %d and %d found\n", b, end - 1);
    // The disjunction goes first, as it contradicts P holding throughout the window, which is
    // asserted next.
    s.drop(w);
    for (Be_Cnf_ptr cnf : window)
      s.force(cnf, 1, s.perm());
    // One more step links the last state of this window to the first of the next, so that 1293 can
    // start at b.
    s.assert_in(s.perm(), Bmc_Model_GetUnrolling(pb.fsm, end - 1, end));
    say_progress(env, prop,
                 step == 1 ? std::to_string(b)
                           : "between " + std::to_string(b) + " and " + std::to_string(end - 1));
  }
  return 0;
}

namespace {

// Induction whose step fails leaves the invariant undecided, a failed base
// makes it false; no solver is an error.
int handover_induction(TesselEnv_ptr env, BeFsm_ptr fsm, node_ptr p, Trace_ptr* trace,
                       NodeList_ptr symbols) {
  const int r = Bmc_induction_algorithm(env, fsm, p, trace, symbols);
  if (r == 3) return 1;
  return r == 1 ? 3 : r;
}

} // namespace

// Passes the two algorithms as function pointers, so that the code in mc can call them through the
// hooks without including the headers of this package.
void Bmc_init_invar_handover(TesselEnv_ptr env) {
  McInvarBmcHooks hooks;
  hooks.induction = handover_induction;
  hooks.een_sorensson = Bmc_een_sorensson_algorithm_without_dump;
  Mc_set_invar_bmc_hooks(env, &hooks);
}
