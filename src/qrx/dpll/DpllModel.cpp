// Boolean models of satisfiable answers and the search's counters.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/DpllPreprocessor.h"
#include "qrx/terms/TermOutput.h"

namespace qrx {

using dpll::Lit;

// Turns the current assignment into a stored Boolean model, thins it, checks it against the
// problem clauses, and reports the search's counters. build_model has to come first, since
// minimize_model edits the copy in model_ and model_is_good judges that copy. dump_bool_model
// prints the live assignment instead, so it does not show what minimisation removed.
void DpllSolver::build_model() {
  model_.assign(assigns_.begin(), assigns_.end());
  if (preprocessor_ != nullptr) preprocessor_->extend_model();
}

// Greedy, in ascending variable order, and returns how many variables became undefined. With the
// single clause (x0 or x1), both true above the base level, x0 is dropped because x1 satisfies the
// clause; x1 is then needed and the result is 1. Another order could keep a different set.
int DpllSolver::minimize_model() {
  // The problem clauses of each literal.
  std::vector<std::vector<const Clause*>> occurs(2 * model_.size());
  for (const Clause* c : clauses_)
    for (std::uint32_t k = 0; k < c->size(); ++k)
      if (static_cast<std::size_t>((*c)[k]) < occurs.size()) occurs[(*c)[k]].push_back(c);
  auto satisfied = [&](const Clause* c) {
    for (std::uint32_t k = 0; k < c->size(); ++k) {
      const Lit l = (*c)[k];
      const lbool m = get_model_value(dpll::var(l));
      if ((m & 2) == 0 && (m ^ static_cast<lbool>(l & 1)) == l_True) return true;
    }
    return false;
  };
  int count = 0;
  for (std::size_t x = 0; x < model_.size(); ++x) {
    const lbool b = model_[x];
    // Undefined variables and those fixed at or below the base level are left as they are.
    if ((b & 2) != 0 || level_[x] <= base_level()) continue;
    model_[x] = l_Undef;
    bool needed = false;
    // Only clauses holding the literal that x makes true can lose their support, so the others
    // need no test.
    for (const Clause* c : occurs[dpll::mk_lit(static_cast<int>(x), b == l_False)])
      if (!satisfied(c)) {
        needed = true;
        break;
      }
    if (needed)
      model_[x] = b;
    else
      ++count;
  }
  return count;
}

// With the flag set, an undefined variable that is not a decision variable counts as satisfying
// its clause, whatever the sign. An empty clause makes the result false.
bool DpllSolver::model_is_good(bool allow_undefined_non_decision) const {
  for (const Clause* c : clauses_) {
    bool ok = false;
    for (std::uint32_t k = 0; k < c->size() && !ok; ++k) {
      const Lit l = (*c)[k];
      const int v = dpll::var(l);
      const lbool m = get_model_value(v);
      if ((m & 2) != 0)
        ok = allow_undefined_non_decision && static_cast<std::size_t>(v) < decision_.size() &&
             decision_[v] == 0;
      else
        ok = (m ^ static_cast<lbool>(l & 1)) == l_True;
    }
    if (!ok) return false;
  }
  return true;
}

void DpllSolver::dump_bool_model() {
  if (!log_on(4)) return;
  log(4) << "BOOLEAN MODEL:" << endlog;
  for (int x = 0; x < next_var(); ++x) {
    if (!decision_[x] || (assigns_[x] & 2) != 0) continue;
    const bool f = assigns_[x] == l_False;
    Logger& l = log(4) << (f ? " ~" : "  ") << x << " : ";
    if (const Term_* t = var_term(x); t != nullptr && tm_ != nullptr) {
      if (f) l << "(not ";
      l << outshallowterm(*tm_, t);
      if (f) l << ")";
    }
    l << endlog;
  }
}

DpllSolver::Stats DpllSolver::get_stats() const {
  Stats s;
  s.checks = stat_checks_;
  s.restarts = stat_restarts_;
  s.decisions = stat_decisions_;
  s.random_decisions = stat_random_decisions_;
  s.propagations = stat_propagations_;
  s.theory_propagations = stat_theory_propagations_;
  s.watched_clauses_visited = stat_watch_visits_;
  s.binary_watched_clauses_visited = stat_binary_visits_;
  s.conflicts = stat_conflicts_;
  s.theory_conflicts = stat_theory_conflicts_;
  return s;
}

std::vector<std::pair<const char*, std::uint64_t>> DpllSolver::Stats::entries() const {
  return {{"checks", checks},
          {"restarts", restarts},
          {"decisions", decisions},
          {"random-decisions", random_decisions},
          {"propagations", propagations},
          {"theory-propagations", theory_propagations},
          {"watched-clauses-visited", watched_clauses_visited},
          {"binary-watched-clauses-visited", binary_watched_clauses_visited},
          {"conflicts", conflicts},
          {"theory-conflicts", theory_conflicts}};
}

} // namespace qrx
