// Test access to the state of tenic3::IC3 (frames, contexts, statistics,
// trace and the engine's other fields), which the engine keeps protected:
//
//   EXPECT_EQ(tenic3::IC3TestAccess::depth(ic3), 1);
//   tenic3::IC3TestAccess::assumptions(ic3).clear();
//
// Read-only except for the few fields tests set before a query and the
// parts a query changes.
#pragma once

#include "tenic3/ic3/IC3.h"

namespace tenic3 {

// Exposes the engine's protected state through static functions that each take the engine as an
// argument, so the struct holds nothing itself. It does not derive from IC3, so it compiles only
// while IC3 names it as a friend under this name and namespace. Field accessors return references
// into the engine: they show later changes and dangle once the engine is destroyed. The remaining
// functions forward to protected methods, and those that take a non-const engine may change it.
struct IC3TestAccess {
  static const auto& depth(const IC3& e) { return e.depth; }
  // After a failed initial check this holds one step more than the frame of the bad state: a bad
  // frame of 2 gives 3 steps.
  static const auto& trace(const IC3& e) { return e.trace; }
  static const auto& trace_final(const IC3& e) { return e.trace_final; }
  // The initial check tests expect -2 here while there is no trace and -1 beside a violating one.
  static const auto& trace_loop(const IC3& e) { return e.trace_loop; }
  static const auto& options(const IC3& e) { return e.options; }
  static const auto& model(const IC3& e) { return e.model; }
  // Copy the count into a plain variable before the call under test. Held by reference, "before"
  // would move with the counter, and a check that no query ran would pass whatever happened.
  static const auto& num_try_blocking(const IC3& e) { return e.num_try_blocking; }
  static const auto& num_subsumed_cubes(const IC3& e) { return e.num_subsumed_cubes; }
  static const auto& num_indgen_predict_calls(const IC3& e) { return e.num_indgen_predict_calls; }
  static const auto& num_indgen_predict_good(const IC3& e) { return e.num_indgen_predict_good; }
  static const auto& num_gc_frame(const IC3& e) { return e.num_gc_frame; }
  static const auto& num_added_cubes(const IC3& e) { return e.num_added_cubes; }
  static const auto& num_reset_trans(const IC3& e) { return e.num_reset_trans; }
  static const auto& frame_relevant(const IC3& e) { return e.frame_relevant; }
  static const auto& ctp_succ(const IC3& e) { return e.ctp_succ; }
  static const auto& reset_threshold(const IC3& e) { return e.reset_threshold; }
  static const auto& prop_lit(const IC3& e) { return e.prop_lit; }
  static const auto& constraint_label(const IC3& e) { return e.constraint_label; }
  static const auto& verbosity(const IC3& e) { return e.verbosity; }
  static const auto& required_marks(const IC3& e) { return e.required_marks; }
  static const auto& bad_inputs(const IC3& e) { return e.bad_inputs; }
  static const auto& own_bad_lifting(const IC3& e) { return e.own_bad_lifting; }
  static const auto& bad_lift_prop_lit(const IC3& e) { return e.bad_lift_prop_lit; }
  static IC3Solver& bad_lift_solver(IC3& e) { return e.get_bad_lift_solver(); }
  static void pack_state(IC3& e, const Cube& state, std::vector<std::uint64_t>& out) {
    e.pack_state(state, out);
  }
  static bool state_in_cube(const IC3& e, const std::vector<std::uint64_t>& state,
                            const Cube& cube) {
    return e.state_in_cube(state, cube);
  }
  // There is no const overload, so even a read needs a non-const engine.
  static auto& reuse_ctps(IC3& e) { return e.reuse_ctps; }
  static void record_seen_step(IC3& e, int level) { e.record_seen_step(level); }
  static std::size_t seen_step_capacity(const IC3& e) { return e.seen_step_capacity(); }
  // Reduces the returned pointer to whether it is null; which step refuted the cube is lost.
  static bool seen_step_refutes(IC3& e, const Cube& cand, int level) {
    return e.seen_step_refuting(cand, level) != nullptr;
  }
  // The stamp is passed by reference and the call may update it, so it must be a named variable.
  static bool still_in_frame(IC3& e, const std::vector<std::uint64_t>& state, std::size_t& stamp,
                             int level) {
    return e.still_in_frame(state, stamp, level);
  }

  // What the tests set up before a query or a step, and what a query
  // changes (a context's solver, the unroller's node cache).
  static const auto& frames(const IC3& e) { return e.frames; }
  // Overload resolution picks this one for a non-const engine; through a const IC3& the same call
  // yields a read-only view.
  static auto& frames(IC3& e) { return e.frames; }
  static const auto& contexts(const IC3& e) { return e.contexts; }
  static auto& contexts(IC3& e) { return e.contexts; }
  static const auto& unroll(const IC3& e) { return e.unroll; }
  static auto& unroll(IC3& e) { return e.unroll; }
  static const auto& assumptions(const IC3& e) { return e.assumptions; }
  static auto& assumptions(IC3& e) { return e.assumptions; }
  static const auto& activity(const IC3& e) { return e.activity; }
  static auto& activity(IC3& e) { return e.activity; }
  static const auto& decision_samples(const IC3& e) { return e.decision_samples; }
  // Writing this field leaves decision_mean and decision_m2 as they were, so set all three when
  // they must agree.
  static auto& decision_samples(IC3& e) { return e.decision_samples; }
  static const auto& decision_mean(const IC3& e) { return e.decision_mean; }
  static auto& decision_mean(IC3& e) { return e.decision_mean; }
  static const auto& decision_m2(const IC3& e) { return e.decision_m2; }
  static auto& decision_m2(IC3& e) { return e.decision_m2; }
};

} // namespace tenic3
