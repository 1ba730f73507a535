// Re-running traces on the BE machine with SAT.
#include "tessel/core/bmc/bmcTraceExec.h"

#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcTrace.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// An incremental solver of the option sat_solver, with the circuits it is
// given asserted after inlining; destroyed with the session.
class Session {
public:
  // solver_ may come back null when no incremental solver can be made for the option. Apart from
  // ok(), the destructor and mgr(), the methods use it without a test, so callers ask ok() first.
  Session(TesselEnv_ptr env, BeEnc_ptr enc)
      : enc_(enc), mgr_(BeEnc_get_be_manager(enc)),
        alg_(static_cast<Rbc_2CnfAlgorithm>(get_rbc2cnf_algorithm(OptsHandler_get_instance(env)))),
        solver_(Sat_CreateIncSolver(env, get_sat_solver(OptsHandler_get_instance(env)))) {}
  ~Session() {
    if (solver_ != nullptr) SatIncSolver_destroy(solver_);
  }
  // A copy would destroy the same solver a second time.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return solver_ != nullptr; }
  // What goes into this group stays until the solver is destroyed; groups from new_group() can be
  // dropped one by one.
  SatSolverGroup permanent() const { return SatSolver_get_permanent_group(SAT_SOLVER(solver_)); }
  SatSolverGroup new_group() { return SatIncSolver_create_group(solver_); }
  void drop(SatSolverGroup g) { SatIncSolver_destroy_group(solver_, g); }
  void add(SatSolverGroup g, be_ptr f) {
    Bmc_Utils_add_be_into_inc_solver_positively(solver_, g, f, enc_, alg_);
  }
  // Only an unsatisfiable answer fails a check.
  bool satisfiable() { return SatSolver_solve_all_groups(SAT_SOLVER(solver_)) != SAT_RESULT_UNSAT; }
  SatSolver_ptr solver() const { return SAT_SOLVER(solver_); }
  Be_Manager_ptr mgr() const { return mgr_; }

private:
  BeEnc_ptr enc_;
  Be_Manager_ptr mgr_;
  Rbc_2CnfAlgorithm alg_;
  SatIncSolver_ptr solver_;
};

// The result is over untimed current variables, whatever the mask selects. Callers shift it to
// next-state variables or give it a time.
be_ptr fetch(Trace_ptr trace, TraceIter step, TraceIteratorType mask, BeEnc_ptr enc,
             BddEnc_ptr bdd_enc) {
  return TraceUtils_fetch_as_be(trace, step, mask, enc, bdd_enc);
}

// The values a step assigns on the transition entering it, and its state
// moved to the next-state variables.
be_ptr transition_into(Trace_ptr trace, TraceIter step, BeEnc_ptr enc, BddEnc_ptr bdd_enc) {
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  // Inputs stay on current variables although they are read from the entered step: a trace shows
  // an input on the step it leads into, so the inputs on step 3 belong to the transition from step
  // 2 to step 3.
  be_ptr f = Be_And(mgr, fetch(trace, step, TRACE_ITER_COMBINATORIAL, enc, bdd_enc),
                    fetch(trace, step, TRACE_ITER_I_SYMBOLS, enc, bdd_enc));
  return Be_And(
      mgr, f,
      BeEnc_shift_curr_to_next(enc, fetch(trace, step, TRACE_ITER_SF_SYMBOLS, enc, bdd_enc)));
}

// Invar & Trans & Invar over next-state variables.
be_ptr step_relation(BeFsm_ptr fsm, BeEnc_ptr enc) {
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr invar = BeFsm_get_invar(fsm);
  // The invariant is asserted on both ends, so the entered state is held to it as well as the one
  // being left.
  return Be_And(mgr, Be_And(mgr, invar, BeFsm_get_trans(fsm)),
                BeEnc_shift_curr_to_next(enc, invar));
}

void announce_step(const BaseTraceExecutor* self, FILE* out, int k) {
  if (self->verbosity <= 0) return;
  // The line is left open and flushed, so it is visible while the solver works; "ok" or "failed!"
  // then completes it.
  std::fprintf(out, "-- executing step %d ... ", k);
  std::fflush(out);
}

} // namespace

SATCompleteTraceExecutor_ptr SATCompleteTraceExecutor_create(BeFsm_ptr fsm, BeEnc_ptr enc,
                                                             BddEnc_ptr bdd_enc) {
  return new SATCompleteTraceExecutor(enc->environment, fsm, enc, bdd_enc);
}

void SATCompleteTraceExecutor_destroy(SATCompleteTraceExecutor_ptr self) {
  BaseTraceExecutor_destroy(self);
}

SATPartialTraceExecutor_ptr SATPartialTraceExecutor_create(BeFsm_ptr fsm, BeEnc_ptr enc,
                                                           BddEnc_ptr bdd_enc, bool restart) {
  return new SATPartialTraceExecutor(enc->environment, fsm, enc, bdd_enc, restart);
}

void SATPartialTraceExecutor_destroy(SATPartialTraceExecutor_ptr self) {
  BaseTraceExecutor_destroy(self);
}

void TraceExec_register_sat_executors(TesselEnv_ptr env, BeFsm_ptr fsm, BeEnc_ptr enc,
                                      BddEnc_ptr bdd_enc) {
  TraceMgr_ptr mgr = TesselEnv_traces(env);
  // "sat" can serve twice because complete and partial executors are registered through separate
  // calls.
  TraceMgr_register_complete_trace_executor(mgr, "sat", "SAT complete trace execution",
                                            SATCompleteTraceExecutor_create(fsm, enc, bdd_enc));
  TraceMgr_register_partial_trace_executor(
      mgr, "sat", "SAT partial trace execution (no restart)",
      SATPartialTraceExecutor_create(fsm, enc, bdd_enc, false));
  TraceMgr_register_partial_trace_executor(mgr, "sat_r", "SAT partial trace execution (restart)",
                                           SATPartialTraceExecutor_create(fsm, enc, bdd_enc, true));
}

// Checks the transitions one at a time. All state and input values are known, so no step needs the
// solver's model of the step before. *steps receives the number of accepted transitions, or -1
// when the first state is refused.
bool SATCompleteTraceExecutor::execute(Trace_ptr trace, int* steps) {
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false))
    ErrorMgr_internal_error(TesselEnv_errors(environment),
                            "%s:%d:%s: This executor does not support partial traces.",
                            "tessel/core/trace/exec/SATCompleteTraceExecutor", __LINE__,
                            "sat_complete_trace_executor_execute");
  FILE* out = BaseTraceExecutor_get_output_stream(this);
  FILE* err = BaseTraceExecutor_get_error_stream(this);
  Session s(environment, enc);
  int count = 0;
  bool ok = false;
  if (s.ok()) {
    Be_Manager_ptr mgr = s.mgr();
    TraceIter step = Trace_first_iter(trace);
    be_ptr state = fetch(trace, step, TRACE_ITER_SF_SYMBOLS, enc, bdd_enc);
    SatSolverGroup g = s.new_group();
    s.add(g, Be_And(mgr, state, Be_And(mgr, BeFsm_get_init(fsm), BeFsm_get_invar(fsm))));
    const bool initial = s.satisfiable();
    // All steps share the same untimed variables, so the initial condition has to go before the
    // transitions are checked; left in, it would force each step to start from an initial state.
    s.drop(g);
    if (!initial) {
      std::fprintf(err, "Error: starting state is not initial state\n");
      count = -1;
    } else {
      // One permanent copy of the relation is enough, since each round restates its source state
      // over current variables and its target over next ones.
      s.add(s.permanent(), step_relation(fsm, enc));
      TraceIter next = TraceIter_get_next(step);
      if (TraceIter_is_end(next)) std::fprintf(err, "Warning: trace has no transitions.\n");
      for (int k = 1; !TraceIter_is_end(next); ++k, next = TraceIter_get_next(next)) {
        announce_step(this, out, k);
        g = s.new_group();
        s.add(g, Be_And(mgr, state, transition_into(trace, next, enc, bdd_enc)));
        const bool accepted = s.satisfiable();
        // Dropped before the answer is acted on, so the next round meets only the permanent
        // relation.
        s.drop(g);
        if (!accepted) {
          if (verbosity > 0) std::fprintf(out, "failed!\n");
          break;
        }
        if (verbosity != 0) std::fprintf(out, "ok\n");
        ++count;
        // The next source state is read from the trace, not from the model, which works only
        // because the trace is complete.
        state = fetch(trace, next, TRACE_ITER_SF_SYMBOLS, enc, bdd_enc);
      }
    }
  }
  // An early stop shows up here as a short count: if the second of 3 transitions is refused, count
  // is 1 and the lengths differ. The loopbacks are looked at only when the counts agree.
  if (count != Trace_get_length(trace)) {
    std::fprintf(out, "Trace execution failed!\n");
  } else if (complete_trace_executor_check_loopbacks(this, trace)) {
    std::fprintf(out, "Trace %d execution completed successfully.\n%d steps performed.\n",
                 Trace_get_id(trace), count);
    ok = true;
  }
  if (steps != nullptr) *steps = count;
  return ok;
}

// Unrolls the transitions over timed variables, so values the trace leaves open are chosen
// consistently along the whole path. Returns a new trace, or null on failure; *steps is set in
// both cases.
Trace_ptr SATPartialTraceExecutor::execute(Trace_ptr trace, NodeList_ptr language, int* steps) {
  FILE* out = BaseTraceExecutor_get_output_stream(this);
  FILE* err = BaseTraceExecutor_get_error_stream(this);
  Session s(environment, enc);
  int count = 0;
  Trace_ptr result = nullptr;
  bool failed = !s.ok();
  if (!failed) {
    Be_Manager_ptr mgr = s.mgr();
    const be_ptr relation = step_relation(fsm, enc);
    TraceIter step = Trace_first_iter(trace);
    // With restarts each segment lives in a group that can be dropped; without them nothing is
    // ever retracted, so the permanent group will do.
    SatSolverGroup g = restart ? s.new_group() : s.permanent();
    s.add(g, Be_And(mgr,
                    BeEnc_untimed_expr_to_timed(
                        enc, fetch(trace, step, TRACE_ITER_SF_SYMBOLS, enc, bdd_enc), 0),
                    Bmc_Model_GetInit0(fsm)));
    if (!s.satisfiable()) {
      std::fprintf(err, "Error: starting state is not initial state\n");
      count = -1;
      failed = true;
    } else {
      // Appends the path found since the last restart (t transitions).
      auto extract = [&](int t) {
        // Reads the solver's latest model, so it has to run after a satisfiable answer and before
        // clauses are added or a group is dropped.
        Trace_ptr path =
            Bmc_Utils_generate_cntexample(enc, s.solver(), nullptr, t, "BMC Execution", language);
        if (result == nullptr)
          result = path;
        else
          Trace_concat(result, &path);
      };
      TraceIter next = TraceIter_get_next(step);
      if (TraceIter_is_end(next)) std::fprintf(err, "Warning: trace has no transitions.\n");
      int t = 0;
      for (; !TraceIter_is_end(next); next = TraceIter_get_next(next)) {
        announce_step(this, out, count + 1);
        // At t the relation ties time t to time t + 1; the first transition, with t = 0, links
        // times 0 and 1.
        s.add(g, BeEnc_untimed_expr_to_timed(
                     enc, Be_And(mgr, relation, transition_into(trace, next, enc, bdd_enc)), t));
        if (!s.satisfiable()) {
          if (verbosity > 0) std::fprintf(out, "failed!\n");
          failed = true;
          break;
        }
        if (verbosity > 0) std::fprintf(out, "ok\n");
        ++count;
        ++t;
        // A fully known state cuts the dependency between what came before and what follows, so
        // the prefix can be read out and its clauses given up.
        if (restart && partial_trace_executor_is_complete_state(this, trace, next)) {
          if (verbosity > 0) std::fprintf(out, "-- complete state found, performing restart.\n");
          extract(t);
          s.drop(g);
          g = s.new_group();
          // The new segment starts from the known state alone. The initial condition is not
          // repeated, as this state lies in the middle of the path.
          s.add(g, BeEnc_untimed_expr_to_timed(
                       enc, fetch(trace, next, TRACE_ITER_SF_SYMBOLS, enc, bdd_enc), 0));
          // Only the segment time restarts; count runs on. With 5 transitions and a complete state
          // on step 3, the segments have 3 and 2 transitions and count ends at 5.
          t = 0;
        }
      }
      // Reads out the remaining segment. The second test covers a trace without transitions, where
      // t is 0 but the starting state must still be returned; after a restart on the last step
      // nothing is left to add.
      if (!failed && (t > 0 || result == nullptr)) extract(t);
      if (result != nullptr && !restart) Trace_set_type(result, TRACE_TYPE_EXECUTION);
    }
  }
  if (!failed && count == Trace_get_length(trace) &&
      partial_trace_executor_check_loopbacks(this, trace, result)) {
    std::fprintf(out, "-- Trace was successfully completed.\n");
  } else {
    // A result can already exist here, for example when a segment after a restart fails.
    if (result != nullptr) Trace_destroy(result);
    result = nullptr;
    std::fprintf(out, "-- Trace could not be completed.\n");
  }
  if (steps != nullptr) *steps = count;
  return result;
}
