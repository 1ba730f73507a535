// The BMC add-on's algorithms: the AIG library's interpolation engines
// through the AIG front end, and the framework-side ones, which need a SAT
// back end with proof logging.
#include "caldra/core/ic3/bmc_addon.h"

#include "caldra/core/ic3/ic3_aiger.h"

#include "tessel/core/bmc/bmcConv.h"
#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcTrace.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/rbc/be.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/wff/wff.h"
#include "tenic3/api/tenic3.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

OptsHandler_ptr opts_of(TesselEnv_ptr env) {
  return OptsHandler_get_instance(env);
}

// True only when the verbosity is strictly above the level, so a threshold of 0 already needs
// verbosity 1.
bool verbose_gt(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(opts_of(env), level);
}

// Without a proof back end: the refusal the AIG library gives for the same
// request.
int refuse_without_proofs(TesselEnv_ptr env) {
  // A lower-cased copy of the configured name goes into the message; the option itself stays as it
  // is. The result 1 also stops a run of Quorix_bmc_check_properties over the remaining
  // properties.
  std::string name = get_sat_solver(opts_of(env));
  for (char& c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  StreamMgr_print_error(TesselEnv_streams(env), "no proof generation available for solver %s\n",
                        name.c_str());
  return 1;
}

// The property rewritten for its BE machine with what both algorithms work
// on; status and trace go back to the given property at the end.
class ItpProblem {
public:
  // The BE machine is computed for the given property before the rewrite, so there is one to fall
  // back on when the rewritten property carries none of its own. The encoding, the manager and the
  // bad states all come from the machine picked here; mixing in another machine's encoding would
  // give variables that do not match.
  ItpProblem(TesselEnv_ptr env_, Prop_ptr given_) : env(env_), given(given_) {
    BeFsm_ptr ground = Prop_compute_ground_be_fsm(env, given);
    rw_ =
        Prop_Rewriter_create(env, given, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                             WFF_REWRITER_REWRITE_INPUT_NEXT, FSM_TYPE_BE, TesselEnv_bdd_enc(env));
    prop = Prop_Rewriter_rewrite(rw_);
    fsm = Prop_get_be_fsm(prop) != nullptr ? Prop_get_be_fsm(prop) : ground;
    enc = BeFsm_get_be_encoding(fsm);
    mgr = BeEnc_get_be_manager(enc);
    bool_fsm = Prop_get_bool_sexp_fsm(prop);
    if (bool_fsm == nullptr) bool_fsm = TesselEnv_bool_fsm(env);
    node_ptr p = Compile_detexpr2bexpr(TesselEnv_bdd_enc(env), Prop_get_expr_core(prop));
    // The negated property in negation normal form, still untimed. Bad(t) places it at a step, so
    // one circuit serves all bounds.
    bad = Bmc_Conv_Bexp2Be(enc, Wff2Nnf(env, Wff_make_not(TesselEnv_nodes(env), p)));
    alg = static_cast<Rbc_2CnfAlgorithm>(get_rbc2cnf_algorithm(opts_of(env)));
  }
  // Runs on each way out of a checker, early returns included, which is how the verdict reaches
  // the given property. The update has to come before the rewriter is destroyed. In both checkers
  // the solver owners are declared after the problem, so the solvers are gone by the time this
  // runs.
  ~ItpProblem() {
    Prop_Rewriter_update_original_property(rw_);
    Prop_Rewriter_destroy(rw_);
  }
  // A copy would update the original property and destroy the rewriter a second time.
  ItpProblem(const ItpProblem&) = delete;
  ItpProblem& operator=(const ItpProblem&) = delete;

  be_ptr Bad(int t) const { return BeEnc_untimed_expr_to_timed(enc, bad, t); }
  void log(int above, const char* fmt, int a = 0) const {
    if (verbose_gt(env, above)) Logger_log(TesselEnv_logger(env), fmt, a);
  }
  // The caller owns the solver; both checkers put it straight into a SolverOwner.
  SatSolver_ptr proof_solver() const {
    return SAT_SOLVER(Sat_CreateIncProofSolver(env, get_sat_solver(opts_of(env))));
  }
  // Unsatisfiable or satisfiable; any other answer ends the check.
  bool solve(SatSolver_ptr s) const {
    const SatSolverResult r = SatSolver_solve_all_groups(s);
    if (r != SAT_RESULT_SAT && r != SAT_RESULT_UNSAT)
      Bmc_Utils_solver_failure(env, r, "Bmc_GenSolveInvar_interpolants: unexpected SAT result");
    return r == SAT_RESULT_SAT;
  }
  // A fresh solve of the circuit by a solver without proofs.
  bool satisfiable(be_ptr f) const {
    SatSolver_ptr s = Sat_CreateNonIncSolver(env, get_sat_solver(opts_of(env)));
    Bmc_Utils_add_be_into_non_inc_solver_positively(s, f, enc, alg);
    const bool sat = solve(s);
    SatSolver_destroy(s);
    return sat;
  }
  // The counterexample of the solver's model over steps 0..k, registered
  // and attached.
  void counterexample(SatSolver_ptr s, int k, const char* desc) {
    // Reads the model of the last solve, so the solver must still be alive and its last answer
    // must have been satisfiable. With counterexamples switched off nothing is built and trace
    // stays null, which verdict() relies on.
    if (!opt_counter_examples(opts_of(env))) return;
    trace = Bmc_create_trace_from_cnf_model(enc, SexpFsm_get_symbols_list(SEXP_FSM(bool_fsm)), desc,
                                            TRACE_TYPE_COUNTEREXAMPLE, SatSolver_get_model(s), k);
    // The property stores the registered index plus one: index 0 is kept as 1. Readers subtract
    // one again before they hand the number to the trace manager.
    Prop_set_trace(prop, TraceMgr_register_trace(TesselEnv_traces(env), trace) + 1);
  }
  // "-- ", the property and its verdict; size < 0: no size line.
  void verdict(bool holds, int size) {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    Prop_set_status(prop, holds ? Prop_True : Prop_False);
    StreamMgr_print_output(streams, "-- ");
    print_invar(StreamMgr_get_output_ostream(streams), given,
                static_cast<PropPrintMethod>(get_prop_print_method(opts_of(env))));
    if (holds) {
      StreamMgr_print_output(streams, "is true.\n");
    } else if (size < 0) {
      StreamMgr_print_output(streams, "is false.\n");
    } else {
      StreamMgr_print_output(streams, "is false, a counter-example of size %d exists\n", size);
      if (trace != nullptr) {
        StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
        StreamMgr_flush_streams(streams);
        TraceMgr_execute_plugin(TesselEnv_traces(env), nullptr, -1, Prop_get_trace(prop) - 1);
      }
    }
    StreamMgr_flush_streams(streams);
  }
  // " for " and the property on the logger (interpolation sequences) or
  // the output stream above the verbosity.
  void no_verdict(int bound, int above, bool logger) const {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    StreamMgr_print_output(streams, "-- no proof or counterexample found with bound %d", bound);
    if (verbose_gt(env, above)) {
      Logger_ptr log = TesselEnv_logger(env);
      OStream_ptr out = logger ? Logger_get_ostream(log) : StreamMgr_get_output_ostream(streams);
      OStream_printf(out, " for ");
      print_invar(out, given, static_cast<PropPrintMethod>(get_prop_print_method(opts_of(env))));
    }
    StreamMgr_print_output(streams, "\n");
    StreamMgr_flush_streams(streams);
  }

  // The property comes in two forms: given is printed and receives the result at the end, while
  // prop is the rewritten one that the algorithms work on and whose status and trace they set.
  TesselEnv_ptr env;
  Prop_ptr given;
  Prop_ptr prop = nullptr;
  BeFsm_ptr fsm = nullptr;
  BeEnc_ptr enc = nullptr;
  Be_Manager_ptr mgr = nullptr;
  BoolSexpFsm_ptr bool_fsm = nullptr;
  be_ptr bad = nullptr;
  Rbc_2CnfAlgorithm alg{};
  Trace_ptr trace = nullptr;

private:
  Prop_Rewriter_ptr rw_ = nullptr;
};

// Frees the solver at the end of its scope or at reset(), so the early returns after a verdict
// need no clean-up of their own.
struct SolverRelease {
  void operator()(SatSolver_ptr s) const { SatSolver_destroy(s); }
};
using SolverOwner = std::unique_ptr<SatSolver, SolverRelease>;

// The term factory of interpolant extraction: BEs, a solver variable read
// as its model variable at time 0.
struct ItpData {
  const ItpProblem* pb;
  SatSolver_ptr solver;
  int time; // set to -1 or the cut; not read
};

// The solver calls these factory functions with the ItpData as the first argument. Terms travel as
// void pointers but are BEs of the problem's manager, so the finished interpolant remains usable
// after the solver is destroyed.
void* tf_make_false(void* d) {
  return Be_Falsity(static_cast<ItpData*>(d)->pb->mgr);
}
void* tf_make_true(void* d) {
  return Be_Truth(static_cast<ItpData*>(d)->pb->mgr);
}
void* tf_make_and(void* d, void* a, void* b) {
  return Be_And(static_cast<ItpData*>(d)->pb->mgr, static_cast<be_ptr>(a), static_cast<be_ptr>(b));
}
void* tf_make_or(void* d, void* a, void* b) {
  return Be_Or(static_cast<ItpData*>(d)->pb->mgr, static_cast<be_ptr>(a), static_cast<be_ptr>(b));
}
void* tf_make_not(void* d, void* a) {
  return Be_Not(static_cast<ItpData*>(d)->pb->mgr, static_cast<be_ptr>(a));
}
// Goes from the solver's variable to the CNF variable, to the BE literal, and from there to the
// untimed variable, which is then placed at time 0. A variable x met at step 3 thus comes back as
// x at step 0, which lets interpolants from different cuts be combined and compared with each
// other and with the initial states.
void* tf_make_var(void* d, int var) {
  auto* data = static_cast<ItpData*>(d);
  const ItpProblem& pb = *data->pb;
  const int be_lit = Be_CnfLiteral2BeLiteral(pb.mgr, SatSolver_get_cnf_var(data->solver, var));
  // Zero means that no BE variable stands behind the CNF variable. An interpolant may only speak
  // about variables common to both sides of the cut, so meeting an auxiliary one means that the
  // two sides share CNF numbers they should not.
  if (be_lit == 0)
    ErrorMgr_internal_error(TesselEnv_errors(pb.env),
                            "interpolant over the variable %d, which is no model variable", var);
  const int index = BeEnc_index_to_untimed_index(pb.enc, Be_BeLiteral2BeIndex(pb.mgr, be_lit));
  be_ptr v = BeEnc_index_to_timed(pb.enc, index, 0);
  // A negative literal stands for the negated variable, so the sign is put back on the timed BE.
  return be_lit > 0 ? v : Be_Not(pb.mgr, v);
}

// The first n groups form the A side of the cut and everything else in the solver the B side. The
// result follows from A and contradicts B, so the last solve must have been unsatisfiable and its
// goal must still be in place.
be_ptr interpolant(const ItpProblem& pb, SatSolver_ptr s, std::vector<SatSolverGroup>& groups,
                   int n, int time) {
  SatSolverItpCback factory = {tf_make_false, tf_make_true, tf_make_and,
                               tf_make_or,    tf_make_not,  tf_make_var};
  ItpData data{&pb, s, time};
  return static_cast<be_ptr>(SatSolver_extract_interpolant(s, n, groups.data(), &factory, &data));
}

// The circuit in the permanent group, inlined for incremental use.
void add_permanent(const ItpProblem& pb, SatSolver_ptr s, be_ptr f) {
  Bmc_Utils_add_be_into_inc_solver_positively(SAT_INC_SOLVER(s), SatSolver_get_permanent_group(s),
                                              f, pb.enc, pb.alg);
}

} // namespace

int Quorix_bmc_check_properties(PropDbAccessor_ptr db, BmcAddonChecker checker, Prop_ptr prop,
                                int bound) {
  TesselEnv_ptr env = db->db->env;
  // Properties that already have a verdict return 0 from the checkers, so they do not interrupt
  // the loop below.
  if (prop != nullptr) return checker(env, prop, bound);
  for (Prop_ptr p : PropDbAccessor_get_props_of_type(db, Prop_Invar)) {
    const int r = checker(env, p, bound);
    if (r != 0) return r;
  }
  return 0;
}

// Unrolls one step at a time in a single proof-logging solver. Each unsatisfiable bound yields one
// interpolant per cut; those for the same step are conjoined over the rounds, and the property
// holds once the states of some step are covered by those of the steps before it. A bound of 0 or
// less checks the initial states only.
int Bmc_GenSolveInvar_interpolation_sequence(TesselEnv_ptr env, Prop_ptr given, int bound) {
  if (Prop_get_status(given) != Prop_Unchecked) return 0;
  if (Sat_get_proof_backend() == nullptr) return refuse_without_proofs(env);
  ItpProblem pb(env, given);
  pb.log(0, "\nGenerating BMC invariant problem for interpolation sequence incremental "
            "algorithm.\n");
  Be_RbcManager_Reset(pb.mgr);
  SolverOwner s(pb.proof_solver());
  std::vector<SatSolverGroup> groups{SatSolver_new_itp_group(s.get())};
  add_permanent(pb, s.get(),
                Bmc_Utils_apply_inlining4inc(pb.mgr, Bmc_Gen_UnrollingFragment(pb.fsm, 0)));
  SatIncSolver_ptr inc = SAT_INC_SOLVER(s.get());
  SatSolverGroup goal = SatIncSolver_create_group(inc);
  Bmc_Utils_add_be_into_inc_solver_positively(inc, goal, pb.Bad(0), pb.enc, pb.alg);
  if (pb.solve(s.get())) {
    pb.counterexample(s.get(), 0, "BMC Counterexample");
    pb.verdict(false, opt_counter_examples(opts_of(env)) ? 0 : -1);
    return 0;
  }
  // Bad(0) may constrain this one solve only. Left in place, it would make every later bound
  // unsatisfiable and hide real violations.
  SatIncSolver_destroy_group(inc, goal);
  // Adds a slot for the loop to overwrite. In each round the last entry is replaced by the group
  // of the new fragment, and a fresh group for the goal is appended. With g0 for the initial part,
  // the list is g0 g1 g2 after k = 0 and g0 g1 g3 g4 after k = 1: g2 held only the goal of the
  // first round, which is destroyed by then.
  groups.push_back(groups[0]);
  std::vector<be_ptr> seq;
  for (int k = 0; k < bound; ++k) {
    groups.back() = SatSolver_new_itp_group(s.get());
    // Fresh CNF numbers for each fragment: the groups share model
    // variables only.
    Be_RbcManager_Reset(pb.mgr);
    add_permanent(pb, s.get(),
                  Bmc_Utils_apply_inlining4inc(pb.mgr, Bmc_Gen_UnrollingFragment(pb.fsm, k + 1)));
    groups.push_back(SatSolver_new_itp_group(s.get()));
    Be_RbcManager_Reset(pb.mgr);
    goal = SatIncSolver_create_group(inc);
    Bmc_Utils_add_be_into_inc_solver_positively(inc, goal, pb.Bad(k + 1), pb.enc, pb.alg);
    if (pb.solve(s.get())) {
      pb.counterexample(s.get(), k + 1, "BMC Counterexample");
      pb.verdict(false, opt_counter_examples(opts_of(env)) ? k + 1 : -1);
      return 0;
    }
    std::vector<be_ptr> cut;
    // Starts at 2 because g0 and g1 together reach step 1, the first cut. With four groups, i
    // takes 2 and 3 and gives the cuts after steps 1 and 2; the last group is never on the A side,
    // as it belongs to the goal.
    for (int i = 2; i < static_cast<int>(groups.size()); ++i)
      cut.push_back(interpolant(pb, s.get(), groups, i, i - 1));
    pb.log(2, "updating interpolants:\n");
    for (std::size_t i = 0; i < cut.size(); ++i) {
      if (i < seq.size()) {
        // Entry i covers the states reachable in exactly i + 1 steps. The old and the new
        // interpolant both contain them, so their conjunction does too and is tighter.
        seq[i] = Be_And(pb.mgr, seq[i], cut[i]);
      } else {
        seq.push_back(cut[i]);
      }
    }
    be_ptr before = Be_Falsity(pb.mgr);
    // Tests whether step j + 1 adds any state to the union of the earlier ones. Two entries are
    // needed for that, so the first possible proof comes at k = 1.
    for (std::size_t j = 1; j < seq.size(); ++j) {
      before = Be_Or(pb.mgr, before, seq[j - 1]);
      if (!pb.satisfiable(Be_And(pb.mgr, seq[j], Be_Not(pb.mgr, before)))) {
        pb.verdict(true, -1);
        return 0;
      }
    }
    pb.no_verdict(k + 1, 2, true);
    // The goal is kept until now because the interpolants are drawn from the refutation that uses
    // it. The next round asks for a violation at a later step and needs this one gone.
    SatIncSolver_destroy_group(inc, goal);
  }
  return 0;
}

// For each k, the inner loop widens the set of reached states by interpolants until it closes,
// which proves the property, or until the bad states can be hit. A hit from the exact initial
// states is a real counterexample; a hit from a widened set may be spurious and leads to a larger
// k.
int Bmc_GenSolveInvar_interpolants(TesselEnv_ptr env, Prop_ptr given, int bound) {
  if (Prop_get_status(given) != Prop_Unchecked) return 0;
  if (Sat_get_proof_backend() == nullptr) return refuse_without_proofs(env);
  ItpProblem pb(env, given);
  Logger_log(TesselEnv_logger(env),
             "\nGenerating BMC invariant problem for McMillan's interpolants-based algorithm.\n");
  // A negative bound counts as 0. The rounds run from k = 0 up to and including the bound, so a
  // bound of 10 allows eleven.
  const int max = bound < 0 ? 0 : bound;
  for (int k = 0;; ++k) {
    pb.log(1, "Generating problem with bound k = %d\n", k);
    pb.log(1, "Creating solver (proof logging disabled)\n");
    {
      SolverOwner base(Sat_CreateNonIncSolver(env, get_sat_solver(opts_of(env))));
      Bmc_Utils_add_be_into_non_inc_solver_positively(
          base.get(), Be_And(pb.mgr, Bmc_Model_GetInit0(pb.fsm), pb.Bad(0)), pb.enc, pb.alg);
      pb.log(1, "solving...\n");
      // The formula speaks about step 0 only and not about k, so a violation found here is found
      // in the first round, with k = 0.
      if (pb.solve(base.get())) {
        pb.counterexample(base.get(), k, "SAT BMC Counterexample");
        pb.log(1, "Destroying solver.\n");
        pb.verdict(false, k + 1);
        return 0;
      }
      pb.log(1, "Destroying solver.\n");
    }
    be_ptr init = Bmc_Model_GetInit0(pb.fsm);
    // Every k starts again from the exact initial states; what was widened with a smaller k is
    // dropped, since it may contain the states that led to the spurious hit.
    be_ptr reached = init;
    for (;;) {
      pb.log(1, "Creating solver (proof logging enabled)\n");
      SolverOwner s(pb.proof_solver());
      std::vector<SatSolverGroup> a{SatSolver_new_itp_group(s.get())};
      Be_RbcManager_Reset(pb.mgr);
      // The A side: one transition out of the reached states. The B side below takes the steps
      // from 1 to k + 1, with a bad state at any of them. For k = 2, A is the step from 0 to 1,
      // and B the steps from 1 to 3 with a violation at 1, 2 or 3.
      add_permanent(pb, s.get(), Be_And(pb.mgr, Bmc_Model_GetPathNoInit(pb.fsm, 1), reached));
      SatSolver_new_itp_group(s.get());
      // Restarts the CNF numbering so that the two sides have no auxiliary variables in common;
      // tf_make_var would stop on one of those.
      Be_RbcManager_Reset(pb.mgr);
      add_permanent(pb, s.get(),
                    Be_And(pb.mgr, Bmc_Model_GetUnrolling(pb.fsm, 1, k + 1),
                           BeEnc_untimed_to_timed_or_interval(pb.enc, pb.bad, 1, k + 1)));
      pb.log(1, "solving...\n");
      if (pb.solve(s.get())) {
        // Comparing pointers is enough: reached is the same BE as init until the first widening
        // below.
        if (reached == init) {
          pb.counterexample(s.get(), k + 1, "SAT BMC Counterexample");
          pb.log(1, "Destroying solver.\n");
          pb.verdict(false, k + 1);
          return 0;
        }
        pb.log(1, "Destroying solver.\n");
        s.reset();
        pb.no_verdict(k, 1, false);
        // The last permitted k has been reported, so the check ends with the property still
        // unchecked. Otherwise the break leaves the inner loop and the outer one goes on with k +
        // 1.
        if (k == max) return 0;
        break;
      }
      pb.log(1, "Extracting interpolants...");
      // Contains all states one step away from the reached ones, and none from which B can be
      // satisfied. It is already expressed at time 0, so it can join reached directly.
      be_ptr itp = interpolant(pb, s.get(), a, 1, -1);
      pb.log(1, "done.\nDestroying solver.\n");
      s.reset();
      pb.log(1, "Creating non incremental solver\n");
      pb.log(1, "solving...\n");
      // Nothing in the interpolant is new, so reached is closed under the transitions and excludes
      // the bad states. Otherwise at least one state is added, and as the state space is finite
      // the inner loop has to end.
      if (!pb.satisfiable(Be_And(pb.mgr, itp, Be_Not(pb.mgr, reached)))) {
        pb.log(1, "Destroying solver.\n");
        pb.verdict(true, -1);
        return 0;
      }
      pb.log(1, "Destroying solver.\n");
      reached = Be_Or(pb.mgr, reached, itp);
    }
  }
}

int bmc_gen_solve_invar_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound, const char* algorithm) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  // The interpolating engines need resolution proofs of the solver the run
  // selects (cadical, else minisat): without them no check could end.
  if (std::strcmp(algorithm, "bmc") != 0) {
    const char* solver = "cadical";
    int proofs = tenic3_proof_solver_available(solver);
    // Minisat is asked only when the answer for cadical is negative. A 0 for cadical refuses at
    // once, and the message names the solver asked last because the assignment inside the call
    // changes it.
    if (proofs < 0) proofs = tenic3_proof_solver_available(solver = "minisat");
    if (proofs != 1) {
      StreamMgr_print_error(TesselEnv_streams(env), "no proof generation available for solver %s\n",
                            solver);
      return 1;
    }
  }
  Ic3Tenic3Opts opts;
  // Overwrites the whole record, so the algorithm, the bound and the preprocessing have to be set
  // after it.
  Ic3_tenic3_opts_init_invar(&opts, env);
  opts.algorithm = algorithm;
  opts.bound = bound;
  opts.preprocessing = 1;
  Trace_ptr trace = Ic3_aiger_check_invar_property_lib(env, prop, &opts, TesselEnv_bdd_enc(env));
  StreamMgr_ptr streams = TesselEnv_streams(env);
  // The call above leaves its result on the property, so the status decides what is printed. The
  // trace only tells whether there is a sequence to show and how long it is.
  if (Prop_get_status(prop) == Prop_Unchecked) {
    StreamMgr_print_output(streams, "-- no proof or counterexample found with bound %d\n", bound);
    StreamMgr_flush_streams(streams);
    return 0;
  }
  StreamMgr_print_output(streams, "-- ");
  print_invar(StreamMgr_get_output_ostream(streams), prop,
              static_cast<PropPrintMethod>(get_prop_print_method(OptsHandler_get_instance(env))));
  if (Prop_get_status(prop) == Prop_True) {
    StreamMgr_print_output(streams, "is true.\n");
  } else if (trace == nullptr) {
    StreamMgr_print_output(streams, "is false.\n");
  } else {
    StreamMgr_print_output(streams, "is false, a counter-example of size %d exists\n",
                           Trace_get_length(trace));
    StreamMgr_flush_streams(streams);
    StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
    StreamMgr_flush_streams(streams);
    TraceMgr_execute_plugin(TesselEnv_traces(env), nullptr, -1, Prop_get_trace(prop) - 1);
  }
  StreamMgr_flush_streams(streams);
  return 0;
}

// This and the next three differ only in the engine name they pass on. The name also decides
// whether proofs are required: all but "bmc" need them.
int Bmc_GenSolveInvar_interpolants_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound) {
  return bmc_gen_solve_invar_tenic3(env, prop, bound, "itp");
}

int Bmc_GenSolveInvar_interpolation_sequence_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound) {
  return bmc_gen_solve_invar_tenic3(env, prop, bound, "itps");
}

int Bmc_GenSolveInvar_avy_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound) {
  return bmc_gen_solve_invar_tenic3(env, prop, bound, "avy");
}

int Bmc_GenSolveInvar_falsification_tenic3(TesselEnv_ptr env, Prop_ptr prop, int bound) {
  return bmc_gen_solve_invar_tenic3(env, prop, bound, "bmc");
}

void Bmc_Addon_init(TesselEnv_ptr) {}

void Bmc_Addon_quit(TesselEnv_ptr) {}
