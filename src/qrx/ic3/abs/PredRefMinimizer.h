// Shrinks the candidate predicates of a refinement to those needed, with the
// predicates already in the abstraction, to make an abstract counterexample
// infeasible: the abstract path is checked with each candidate's next-state
// link guarded by an assumption label ".al<k>", and the candidates whose
// labels are in the unsatisfiable core are kept.
//
//   qrx::ic3::PredRefMinimizer min(&model, &options, &abstractor, &unroller);
//   if (!min(trace, model.get_trans(), known, candidates)) ...  // they do not block it
//
// After the first check, each further one assumes the labels of the
// candidates kept so far. A check first asserts only the last steps of the
// path and doubles them after each satisfiable answer up to the whole path:
// the core of an unsatisfiable suffix is one of the whole path, and a
// spurious path is mostly refuted in its last steps. ic3ipa.refine_minimize_preds_maxiter and
// _maxfail bound the checks; either at 0 switches them off.
#pragma once

#include "qrx/ic3/abs/SmtAbstractor.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TheoryLit.h"

#include <functional>
#include <vector>

namespace qrx {
class Environment;
}

namespace qrx {
class Environment;
}

namespace qrx::ic3 {

// The assumptions of the environment's last unsatisfiable check.
hsh::HashSet<TheoryLit> get_unsat_assumptions(Environment* env);

class PredRefMinimizer {
public:
  using Cube = std::vector<TheoryLit>;
  using Trace = std::vector<Cube>;

  PredRefMinimizer(ModelManager* model, OptionsManager* opts, SmtAbstractor* abstractor,
                   Unroller* unroller);
  ~PredRefMinimizer();
  PredRefMinimizer(const PredRefMinimizer&) = delete;
  PredRefMinimizer& operator=(const PredRefMinimizer&) = delete;

  // known stands for the predicates already in the abstraction (over X, X'
  // and X^). False when a check is not unsatisfiable (the candidates do not
  // block the trace); candidates keep their relative order.
  bool operator()(const Trace& trace, const Term_* trans, const Term_* known,
                  std::vector<const Term_*>& candidates);
  // The same with known built from the next-state links of known_preds.
  bool operator()(const Trace& trace, const Term_* trans,
                  const hsh::HashSet<const Term_*>& known_preds,
                  std::vector<const Term_*>& candidates);
  // The same with the links of known_preds (in their order) at each step,
  // leaving out a predicate whose literal in the step's target cube another
  // literal of a known predicate there implies as a bound (implied_bounds):
  // the link of that literal carries the same bound to the abstract state.
  // Every cube but the last holds every predicate, so a step keeps about two
  // links per term.
  bool operator()(const Trace& trace, const Term_* trans,
                  const std::vector<const Term_*>& known_preds,
                  std::vector<const Term_*>& candidates);
  // The label of candidate k: the Boolean constant ".al<k>".
  const Term_* create_assumption_label(int k);

private:
  // known(i): the links of step i, from cube i to cube i + 1.
  bool check(const Trace& trace, const Term_* trans,
             const std::function<const Term_*(std::size_t)>& known,
             std::vector<const Term_*>& candidates);
  const Term_* timed_literal(TheoryLit l, int time);

  ModelManager* model;       // not owned
  OptionsManager* opts;      // not owned
  SmtAbstractor* abstractor; // not owned
  Unroller* unroller;        // not owned
  Environment* env;          // owned; reused by every call
};

} // namespace qrx::ic3
