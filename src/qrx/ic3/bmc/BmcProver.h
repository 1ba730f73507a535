// Bounded model checking of one property of a ModelManager: the transition
// system is unrolled one step at a time into one incremental solver, and
// each depth k asks whether k transitions from an initial state reach a
// state that falsifies the property. Liveness properties are checked by
// lasso search (a path whose last state equals an earlier one, with the
// property false inside the loop) or by bounding a k-liveness counter.
//
//   qrx::ic3::BmcProver bmc(&logger, &model, &options);
//   if (bmc.prove(0) == qrx::ic3::Verdict::VIOLATED) loop = bmc.get_counterexample_trace(&trace);
//
//   bmc.initialize(0);                     // or driven a depth at a time
//   while (bmc.step() == 2 && bmc.reached_k < 10) {}
//
// With bmc.incremental the prover keeps its unrolling across prove calls:
// step constraints added to the model between calls are injected at their
// depths, and with a positive bmc.max_k each call checks one depth more.
// After a counterexample at depth k the next call checks depth k again.
// Lifecycle: constructed (no solver) -> initialize -> step or prove any
// number of times -> clear, another initialize, or destruction. step needs
// an initialised prover; prove initialises by itself.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/solver/IC3SatSolver.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace qrx::ic3 {

class BmcProver : public qrx::ic3::Prover {
public:
  enum LiveMode : int { LIVE_OFF = 0, LIVE_LASSO = 1, LIVE_KLIVE = 2 };

  BmcProver(Logger* logger, ModelManager* model, OptionsManager* options);
  ~BmcProver() override;

  Verdict prove(int prop_idx) override;
  // After a lasso: every state variable whose diverging literal is true in
  // the model, in state-variable order. Does not clear vars.
  void get_counterexample_diverging_vars(std::vector<const Term_*>& vars) override;
  // The steps 0 to the depth of the last check: the loop-back step of a
  // lasso, -1 without a loop, -2 when the model cannot be read or the lasso
  // does not close.
  int get_counterexample_trace(Cubes* out) override;
  // BMC proves nothing: false.
  bool get_final_invariant(Cubes* out) override;
  // "reached_k", "solve_time", "prove_time" and, with a k-liveness bound,
  // "live_reached_k".
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { search_bound_cb = cb; }

  // A fresh unrolling for the property of that index, in the live mode its
  // kind and bmc.use_kliveness choose. Errors of the model's k-liveness
  // set-up pass (the prover is then left cleared).
  void initialize(int prop_idx);
  // A fresh unrolling for any property term.
  void initialize(const Term_* prop, LiveMode mode, const ModelManager::KLiveData& data);
  // Checks the next depth: 0 the property holds (the initial states with the
  // step constraints admit no path), 1 a counterexample at depth reached_k
  // (in incremental mode reached_k backs off by one), 2 none at this depth.
  int step();
  // Drops the unrolling and the solver.
  void clear();

  // make_iff for Booleans, else make_equal.
  const Term_* make_equal(const Term_* a, const Term_* b);
  // Raises the k-liveness bound: counter <= live_k.
  const Term_* extend_k_liveness();

  int reached_k = -1; // the last depth stepped; read by the callers that drive step

private:
  bool use_kzeno() const;
  // The check of depth k under the current assumptions (skipped below min_k
  // in incremental mode).
  bool check_depth(int k);
  // Asserts the pending step constraints of depths up to reached_k.
  // False when the constraints injected leave no path.
  bool inject_observations();
  // Appends v = its value at depth c, when the model has one.
  void append_value(std::vector<TheoryLit>& step, const Term_* v, int c);
  // f(args) at depth c rebuilt over the values of its arguments (nested
  // applications rebuilt the same way); null when a value is missing.
  const Term_* evaluated_application(const Term_* f, int c);

  // The lasso encoding of state 0, and its extension by one state.
  void init_liveness();
  void step_liveness();
  void add_disjunction(std::initializer_list<const Term_*> terms);
  // a is equivalent to b or (c and d), as four clauses.
  void add_or_and_definition(const Term_* a, const Term_* b, const Term_* c, const Term_* d);
  // The loop state equals state j under the selector.
  void add_loop_equalities(TheoryLit selector, int j);
  const Term_* lit_term(TheoryLit l);
  // Whether the diverging literal of v is true in the model.
  bool diverges(const Term_* v);
  // The closing check of a lasso: state loop equals state k on every
  // compared variable.
  bool lasso_closes(int loop, int k);

  Logger* logger;                     // borrowed
  ModelManager* model;                // borrowed
  OptionsManager* options;            // borrowed
  IC3SatSolver* solver = nullptr;     // owned; null until initialize
  Unroller* unroller = nullptr;       // owned; null until initialize
  std::vector<TheoryLit> assumptions; // of the current depth's check
  const Term_* prop = nullptr;        // the property term; null: not initialised
  const Term_* trans = nullptr;       // the model's transition formula at initialize
  LiveMode live_mode = LIVE_OFF;
  std::size_t num_statevars;                            // state variables when constructed
  ModelManager::KLiveData klive_data;                   // of the property
  std::vector<const Term_*> loop_vars;                  // compared at the loop
  hsh::HashSet<const Term_*> excluded_vars;             // never compared at the loop
  std::vector<TheoryLit> loop_selectors;                // L_i: state i equals the loop state
  TheoryLit in_loop;                                    // D_k: the loop started before state k
  TheoryLit bad_in_loop;                                // E_k: the property failed inside the loop
  TheoryLit kz_flag_in_loop;                            // J_k: the k-zeno flag held inside the loop
  const Term_* loop_time_start = nullptr;               // S: the time at the loop start
  TheoryLit kz_time_advanced;                           // K_k: time advanced inside the loop
  double clock_start;                                   // CPU time of the last restart
  const SearchBoundCallback* search_bound_cb = nullptr; // not owned
  double solve_time = 0;                                // CPU seconds in depth checks
  double prove_time = 0;                                // CPU seconds in prove
  int max_k;                                            // the bound of prove while bmc.max_k > 0
  int min_k = 0;                                        // incremental: depths below are not solved
  int live_k = -1;                                      // the k-liveness bound; -1 off
  hsh::HashMap<const Term_*, TheoryLit> diverging_lits; // div_v per diverging variable
  int prop_idx = -1;                                    // the property initialised; -1 for a term
  int last_k = -1;   // the depth of the latest check: the trace's end
  TheoryLit retired; // an ending literal to retire before the next check
};

} // namespace qrx::ic3
