// Liveness by shoal reachability. A counterexample is a run that visits
// fair states (the property's formula false) infinitely often. The engine
// chains reachability queries: from the initial states to a fair state,
// from there to another one, and so on; a repeated fair state closes a
// lasso. A fair state that reaches no further fair state is dead, and the
// region proved around it (a shoal) is excluded from every later query; the
// property holds when no fair state outside the shoals is reachable any
// more. The queries are answered by IC3 in RLive mode (one long-lived
// engine for the queries from the initial states, a fresh one per reached
// state) and, more cheaply, by two side solvers: a one-step solver that
// prunes dead states and a bounded unrolling that finds short paths.
//
//   tenic3::RLive rlive(options, &model, prop);  // may add one latch to the model
//   switch (rlive.prove()) {
//   case tenic3::Verdict::VIOLATED: loop = rlive.get_counterexample_trace(&trace); break;
//   default: break;
//   }
#pragma once

#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/RLiveData.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/unroll/ModelUnroll.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tenic3 {

class RLive : public Prover {
public:
  typedef std::vector<unsigned long> Cube;

  RLive(const Options& options, Model* model, std::uint64_t prop);
  ~RLive() override;
  RLive(const RLive&) = delete;
  RLive& operator=(const RLive&) = delete;

  Verdict prove() override;
  Stats get_stats() override;
  // The main engine passes strictly increasing bounds on to it.
  bool set_search_bound_callback(const SearchBoundCallback* callback) override {
    bound_callback = callback;
    return true;
  }
  // The lasso of the last violation: its last step is followed by the
  // returned step; -2 without one.
  int get_counterexample_trace(Trace* out) override;
  // No certificate is offered.
  bool get_final_invariant(Clauses* out) override {
    (void)out;
    return false;
  }

  // The steps of a run.
  Verdict do_prove();
  void do_reset(RLiveData& data, bool initial);
  // VIOLATED a path to a fair state was found (in `out`), HOLDS none (for a
  // query from a reached state `out` holds the proof's clauses), UNDECIDED
  // unknown.
  Verdict prove_aux(IC3& engine, double& total, RLiveData& data, Trace& out);
  // The region proved by the clauses, shrunk first when asked.
  unsigned long get_shoal(Clauses& clauses, RLiveData& data);
  // The lasso whose loop starts at the last step of stack[j].
  void build_cex(std::size_t j, const std::vector<Trace>& stack);

  // Dead-state pruning and the bounded search.
  // Rebuilds both side solvers (with the shoal union unless initial).
  void reset_side_solvers(const RLiveData& data, bool initial);
  void block_dead(unsigned long shoal);
  void block_bounded(unsigned long shoal);
  // True when every successor of r lies in a shoal; the shoals it made on
  // the way (already blocked in the dead solver) go to `shoals`.
  bool prune_dead(const Cube& r, std::vector<unsigned long>& shoals);
  // A path of at most -rlive-prove-bounded steps from the reached state to
  // a fair state, its steps after the reached one in `out`.
  bool prove_bounded(const RLiveData& data, Trace& out);

  // Counters, in the order of the statistics.
  enum Counter {
    NUM_INITIAL_PROVE_CHECKS,
    NUM_SEQUENCE_PROVE_CHECKS,
    NUM_SHOALS,
    NUM_DEAD_PRUNING_CALLS,
    NUM_DEAD_PRUNING_SHOALS,
    NUM_DEAD_PRUNING_BLOCKED,
    MAX_SEQUENCE_LENGTH,
    NUM_SHOAL_ENLARGEMENTS,
    NUM_PROVE_BOUNDED,
    NUM_RESETS,
    NUM_COUNTERS
  };
  enum Time {
    PROVE_TIME,
    INITIAL_PROVE_TIME,
    SEQUENCE_PROVE_TIME,
    DEAD_PRUNING_TIME,
    SHOAL_ENLARGEMENT_TIME,
    PROVE_BOUNDED_TIME,
    RESET_TIME,
    NUM_TIMES
  };
  int counter(Counter c) const { return counters[c]; }

private:
  // The conjunction of the kept literals of `cube` (those whose assumption
  // is in the dead solver's core, iterated with reordering at level 3 and
  // above), made a shoal and blocked in the dead solver.
  unsigned long generalize_dead(Cube cube, std::vector<SatLit> assumptions,
                                std::vector<unsigned long>& shoals);
  // Adds a shoal to the record's union.
  void add_to_union(RLiveData& data, unsigned long shoal);
  // The shoal as found by a query or by pruning: excluded everywhere.
  void record_shoal(RLiveData& data, unsigned long shoal);

  Options options;
  Model* model;
  std::uint64_t prop;
  int verbosity;
  int shoals_at_last_reset = 0;
  const SearchBoundCallback* bound_callback = nullptr;
  Trace cex;
  int loop_start = -2;
  SatSolverFactory* factory;
  std::unique_ptr<IC3> main_engine;
  Options engine_options;
  std::uint64_t generator_state;
  std::unordered_map<unsigned long, unsigned long> next_map;
  IC3Solver dead_solver;
  IC3Solver bounded_solver;
  ModelUnroll unroller;
  int counters[NUM_COUNTERS] = {};
  double times[NUM_TIMES] = {};
};

} // namespace tenic3
