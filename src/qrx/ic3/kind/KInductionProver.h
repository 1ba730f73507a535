// Invariant properties proved by k-induction over SMT terms. At depth k the
// base case asks for a path of k transitions from an initial state to a bad
// state, and the step case for a path of k transitions whose first k states
// satisfy the property and whose last one does not, from any state; the step
// case is strengthened lazily by simple-path constraints for the state pairs
// its models make equal. With kind.use_abstraction (on a model that is not
// purely Boolean) the transition relation is its implicit predicate
// abstraction, and spurious base-case counterexamples are refined with new
// predicates.
//
//   qrx::ic3::KInductionProver kind(&logger, &model, &options);
//   if (kind.prove(0) == qrx::ic3::Verdict::VIOLATED) kind.get_counterexample_trace(&trace);
//
// Both cases share one incremental solver: the initial formula stands under
// a label that the base case assumes and the step case negates. K-induction
// gives no inductive invariant: get_final_invariant answers false.
#pragma once

#include "qrx/ic3/abs/SmtAbsRefiner.h"
#include "qrx/ic3/abs/SmtAbstractor.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/AnswerCheck.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/solver/IC3SatSolver.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qrx::ic3 {

class KInductionProver : public qrx::ic3::Prover {
public:
  KInductionProver(Logger* logger, ModelManager* model, OptionsManager* options);
  ~KInductionProver() override;

  // 0 holds, 1 violated, 2 kind.max_k reached. A liveness property throws
  // "K-induction engine supports only INVAR properties". A "holds" is given
  // only once certificate_passes accepts its certificate; a failed or
  // undecided check ends the proof with unknown (QRX_IC3_NO_ANSWER).
  Verdict prove(int prop_idx) override;
  // -1 with the steps of the counterexample appended, -2 on failure.
  int get_counterexample_trace(Cubes* out) override;
  // K-induction produces no inductive invariant: false, out untouched.
  bool get_final_invariant(Cubes* out) override;
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override {
    search_bound_callback = cb;
  }

  // What a "holds" stands on: the depth k at which no path of at most k
  // transitions leads from an initial state to a bad one (the base cases)
  // and no path of k transitions whose first k states satisfy the property
  // ends in one that does not (the step), with the pairs of steps (i, j)
  // whose states the step's paths keep apart.
  struct Certificate {
    int k = -1;
    std::vector<std::pair<int, int>> distinct;
  };
  // The certificate of the last "holds": the depth reached and the
  // simple-path constraints in force.
  virtual Certificate certificate() const;
  // Whether a fresh solver refutes the base cases and the step of the
  // certificate over the model's own transition relation (not its
  // abstraction): PASSED, FAILED when one of them is satisfiable,
  // UNDECIDED when the solver leaves one undecided.
  CheckOutcome certificate_passes(const Certificate& c);
  // Why the solver left the last check undecided; empty when it decided.
  std::string undecided_reason;

  void initialize(int prop_idx);
  // One depth: 0 proved, 1 a real counterexample of length reached_k, 2
  // neither (the depth grew).
  int step();
  void clear();

  int reached_k = -1;

private:
  bool use_abstraction() const;
  const Term_* make_equal(const Term_* a, const Term_* b);
  void add_new_predicates(const std::vector<const Term_*>& preds);
  // The literal of p at time t and the link of p at time t.
  void add_predicate_step(const Term_* p, int t);
  bool refine_abstraction();
  bool states_are_equal(int i, int j);
  void add_simple_path_constraint(int i, int j);
  void add_to_cex(const std::vector<const Term_*>& vars, std::vector<TheoryLit>& step_lits, int t);
  bool solve_timed(double& account);

  Logger* logger;                            // borrowed
  ModelManager* model;                       // borrowed
  OptionsManager* options;                   // borrowed
  std::unique_ptr<IC3SatSolver> solver;      // null until initialize
  std::unique_ptr<Unroller> unroller;        // null until initialize
  std::unique_ptr<SmtAbstractor> abstractor; // only with abstraction
  std::unique_ptr<SmtAbsRefiner> refiner;    // only with abstraction
  std::vector<TheoryLit> assumptions;
  int prop_index = -1;
  const Term_* prop = nullptr;
  const Term_* trans = nullptr;
  TheoryLit init_label;
  double clock_start;
  const SearchBoundCallback* search_bound_callback = nullptr; // not owned
  std::vector<const Term_*> predicates;
  hsh::HashMap<const Term_*, TheoryLit> pred_lits; // p[t] to its solver literal
  std::vector<TheoryLit> path_labels;              // the current simple-path label
  // The pairs constrained under the current simple-path label: their
  // constraint is in force, so adding it again changes nothing.
  std::set<std::pair<int, int>> constrained_pairs;
  // CPU seconds in base-case checks, step-case checks, refinement, prove.
  double solve_init_time = 0, solve_step_time = 0, refinement_time = 0, prove_time = 0;
  int num_simple_path_constraints = 0; // in this run
  int num_refinements = 0;             // attempts in this run
};

} // namespace qrx::ic3
