/*
 * Cuts an invariant down by passing sets of clause indices through three phases that reduce runs
 * in a fixed order. The set from initial seeds nec, and the set from nec seeds feas, whose result
 * decides which clauses stay. Each phase builds its own Query, so labels and asserted formulas
 * don't carry over, but they share next_map_, which reduce must fill before a phase calls next.
 * Optional clauses are switched on by assuming a label literal, and the ones a refutation used are
 * recognised by the negated label in the core.
 */
#include "tenic3/ic3/InvariantReducer.h"

#include <algorithm>
#include <ostream>
#include <memory>

#include "tenic3/aig/AigManager.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/ic3/RLiveData.h"
#include "tenic3/model/Cardinality.h"
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"

namespace tenic3 {

namespace {

// One phase's solver with its converter over the model's manager.
struct Query {
  // Declared before conv because the converter is built on this solver's pointer; members are
  // initialised in this order and destroyed in reverse.
  std::unique_ptr<SatSolver> solver;
  std::unique_ptr<CnfConv> conv;
  Query(SatSolverFactory* factory, AigManager* mgr, bool simple)
      : solver(factory->new_satsolver(false)),
        conv(std::make_unique<CnfConv>(mgr, solver.get(), simple, false, false)) {}
  void assert_lit(unsigned long a) { solver->add_clause({conv->clausify(a)}); }
  // Opens the solver's scope with a asserted in it. The converter's
  // definitions go in before the scope opens: clauses added inside it are
  // dropped by pop, while the converter would keep reusing their labels.
  void push_asserting(unsigned long a) {
    const SatLit l = conv->clausify(a);
    solver->push();
    solver->add_clause({l});
  }
  // With a label the clause becomes (-label or l1 or l2 ...), so it binds only while the label is
  // true. Label 0 adds it unconditionally.
  void add_clause(const std::vector<unsigned long>& clause, SatLit label) {
    std::vector<SatLit> c;
    if (label != 0) c.push_back(-label);
    for (unsigned long l : clause)
      c.push_back(conv->clausify(l));
    solver->add_clause(c);
  }
};

// Builds the OR from AND and negation: r or l is not(not r and not l). An empty clause yields
// false.
unsigned long disjunction(AigManager& m, const std::vector<unsigned long>& clause) {
  unsigned long r = m.aig_false();
  for (unsigned long l : clause)
    r = AigManager::aig_not(m.aig_and(AigManager::aig_not(r), AigManager::aig_not(l)));
  return r;
}

} // namespace

InvariantReducer::InvariantReducer(const Options& options, Model* model, const RLiveData* rlive)
    : options_(&options), model_(model), rlive_(rlive), factory_(options.sat_factory()),
      verbosity_(options.verbosity), reduction_time_(0), orig_size_(0), reduced_size_(0) {
  if (!factory_) throw Prover::error("unknown SAT solver `" + options.sat_solver + "'");
  next_map_.max_load_factor(1.0f);
}

// Relies on the map reduce fills from the current model; a phase called on its own uses whatever
// the last reduce left there.
unsigned long InvariantReducer::next(unsigned long lit) {
  return model_->aig_mgr->apply_subst(lit, next_map_);
}

void InvariantReducer::print_clause(const std::vector<unsigned long>& clause) const {
  options_->logger().out() << "found:";
  for (unsigned long l : clause)
    options_->logger().out() << " " << model_->aig_mgr->aig2str(l);
  options_->logger().out() << std::endl;
}

bool InvariantReducer::reduce(std::uint64_t prop_index, Clauses& clauses) {
  reduction_time_ = 0;
  orig_size_ = 0;
  reduced_size_ = 0;
  const double start = get_cpu_time_sec();
  // The destructor stores the elapsed time on every way out, including the early refusals, and
  // clamps a negative difference to 0.
  struct Clock {
    double start;
    double* out;
    ~Clock() { *out = std::max(0.0, get_cpu_time_sec() - start); }
  } clock{start, &reduction_time_};

  if (prop_index >= model_->properties().size() ||
      (model_->properties()[prop_index].kind != Property::SAFETY && !rlive_))
    return false;
  AigManager& m = *model_->aig_mgr;
  // The low bit carries the negation, so it is set aside while the variable is looked up by index
  // and then put back. This happens in place, before the phases can refuse.
  for (auto& clause : clauses)
    for (unsigned long& l : clause)
      l = m.aig_var(AigManager::aig_var_index(l)) ^ (l & 1UL);
  next_map_.clear();
  for (unsigned long s : model_->statevars())
    next_map_[s] = model_->next(s);
  if (verbosity_ > 0)
    options_->logger().out() << "trying to reduce inductive invariant with " << clauses.size()
                             << " clauses" << std::endl;
  ClauseSet init, necessary, kept;
  if (!initial(prop_index, clauses, init)) return false;
  if (verbosity_ > 0)
    options_->logger().out() << "found " << init.size() << " initial necessary clauses"
                             << std::endl;
  if (!nec(clauses, init, necessary)) return false;
  if (verbosity_ > 0)
    options_->logger().out() << "found " << necessary.size() << " necessary clauses" << std::endl;
  if (!feas(clauses, necessary, kept)) return false;
  if (verbosity_ > 0)
    options_->logger().out() << "reduced to " << kept.size() << " clauses" << std::endl;
  orig_size_ = static_cast<int32_t>(clauses.size());
  Clauses out;
  // Walking the indices upwards, and not the unordered set, keeps the former clause order.
  for (std::size_t i = 0; i < clauses.size(); ++i)
    if (kept.count(static_cast<int>(i))) out.push_back(std::move(clauses[i]));
  clauses.swap(out);
  reduced_size_ = static_cast<int32_t>(clauses.size());
  return true;
}

// Asserts the negated property and assumes every clause through its label. The clauses in the
// shrunk core are enough to refute it and form the result.
bool InvariantReducer::initial(std::uint64_t prop_index, const Clauses& clauses,
                               ClauseSet& result) {
  AigManager& m = *model_->aig_mgr;
  const unsigned long prop = model_->properties()[prop_index].formula;
  if (verbosity_ > 1)
    options_->logger().out() << "discovering initial necessary clauses from prop: "
                             << m.aig2str(prop) << std::endl;
  Query q(factory_, &m, options_->cnf_algo);
  q.assert_lit(AigManager::aig_not(prop));
  if (rlive_) {
    // A fair state is allowed when it has no successor outside the shoals
    // that satisfies the constraint.
    // The successor's constraint over inputs of its own.
    std::unordered_map<unsigned long, unsigned long> step;
    for (unsigned long s : model_->statevars())
      step[s] = model_->next(s);
    // Fresh indices are drawn from a local copy, so the model's own counter doesn't move. Without
    // separate inputs the successor would be forced to repeat the input values of the current
    // step.
    int32_t x = model_->next_var_index;
    for (unsigned long v : model_->inputs())
      step[v] = m.aig_var(x++);
    q.assert_lit(model_->trans_relation());
    q.assert_lit(m.apply_subst(model_->constraint(), step));
    q.assert_lit(AigManager::aig_not(next(rlive_->shoals)));
  }
  std::vector<SatLit> labels, assumptions;
  for (const auto& clause : clauses) {
    const SatLit a = q.solver->new_var();
    q.add_clause(clause, a);
    labels.push_back(a);
    assumptions.push_back(a);
  }
  // A model satisfies every clause and still violates the property, so the list is refused.
  if (q.solver->solve(assumptions)) return false;
  std::unordered_set<SatLit, Hasher> core;
  shrink_core(*q.solver, core);
  for (std::size_t i = 0; i < clauses.size(); ++i)
    if (core.count(-labels[i])) {
      result.insert(static_cast<int>(i));
      if (verbosity_ > 1) print_clause(clauses[i]);
    }
  return true;
}

// Finds clauses that can't be left out. If a state falsifies only clause i and can step to a state
// that breaks a required clause j, then any subset with j but without i is not inductive, so i is
// required too and is queued in turn.
bool InvariantReducer::nec(const Clauses& clauses, const ClauseSet& init, ClauseSet& result) {
  AigManager& m = *model_->aig_mgr;
  int32_t x = model_->next_var_index;
  Query q(factory_, &m, options_->cnf_algo);
  std::vector<unsigned long> c(clauses.size()), s(clauses.size(), 0), S;
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    c[i] = disjunction(m, clauses[i]);
    if (init.count(static_cast<int>(i))) {
      q.add_clause(clauses[i], 0);
      continue;
    }
    s[i] = m.aig_var(x++);
    q.conv->clausify(s[i]);
    const unsigned long both = m.aig_and(s[i], c[i]);
    const unsigned long neither = m.aig_and(AigManager::aig_not(s[i]), AigManager::aig_not(c[i]));
    // Makes s[i] equivalent to c[i]: both true or both false. The at-most-one constraint over the
    // negated s[i] then lets at most one clause outside init be false.
    q.assert_lit(
        AigManager::aig_not(m.aig_and(AigManager::aig_not(both), AigManager::aig_not(neither))));
    S.push_back(AigManager::aig_not(s[i]));
  }
  q.assert_lit(make_atmost(model_, S, 1, false));
  q.assert_lit(model_->trans_relation());
  if (rlive_) {
    q.assert_lit(AigManager::aig_not(rlive_->shoals));
    q.assert_lit(AigManager::aig_not(next(rlive_->shoals)));
  }
  result = init;
  std::vector<int> work(init.begin(), init.end());
  std::vector<SatLit> assumptions;
  if (verbosity_ > 1) options_->logger().out() << "applying NEC" << std::endl;
  while (!work.empty()) {
    const int j = work.front();
    work.erase(work.begin());
    q.push_asserting(AigManager::aig_not(next(c[j])));
    // Each clause found is assumed true from then on, also for later j, so it can't be found twice
    // and the loop ends.
    while (q.solver->solve(assumptions)) {
      int found = -1;
      for (std::size_t i = 0; i < clauses.size() && found < 0; ++i) {
        if (init.count(static_cast<int>(i))) continue;
        if (q.solver->get_model_value(q.conv->clausify(AigManager::aig_not(s[i]))) == SAT_TRUE)
          found = static_cast<int>(i);
      }
      // All clauses hold here and yet clause j fails after the step, so the list is not inductive.
      if (found < 0) {
        if (verbosity_ != 0)
          options_->logger().out() << "ERROR: no necessary clause found!" << std::endl;
        q.solver->pop();
        return false;
      }
      assumptions.push_back(q.conv->clausify(s[found]));
      result.insert(found);
      work.push_back(found);
      if (verbosity_ > 1) print_clause(clauses[found]);
    }
    q.solver->pop();
  }
  return true;
}

// Closes the set under one transition. Each round asks whether a clause added in the last round
// can fail after a step; the clauses used to refute that are kept and checked next. Earlier ones
// need no second check, since more clauses only restrict the starting states. If necessary is {0,
// 1} and the core brings in 3, the next round tests 3 alone.
bool InvariantReducer::feas(const Clauses& clauses, const ClauseSet& necessary, ClauseSet& result) {
  AigManager& m = *model_->aig_mgr;
  Query q(factory_, &m, options_->cnf_algo);
  result = necessary;
  ClauseSet work = necessary;
  q.assert_lit(model_->trans_relation());
  if (rlive_) {
    q.assert_lit(AigManager::aig_not(rlive_->shoals));
    q.assert_lit(AigManager::aig_not(next(rlive_->shoals)));
  }
  std::vector<SatLit> labels(clauses.size(), 0);
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    if (!necessary.count(static_cast<int>(i))) labels[i] = q.solver->new_var();
    q.add_clause(clauses[i], labels[i]);
  }
  while (!work.empty()) {
    unsigned long g = m.aig_false();
    for (std::size_t j = 0; j < clauses.size(); ++j)
      if (work.count(static_cast<int>(j))) {
        const unsigned long fails = AigManager::aig_not(next(disjunction(m, clauses[j])));
        g = AigManager::aig_not(m.aig_and(AigManager::aig_not(g), AigManager::aig_not(fails)));
      }
    q.push_asserting(g);
    std::vector<SatLit> assumptions;
    for (std::size_t i = 0; i < clauses.size(); ++i)
      if (!result.count(static_cast<int>(i))) assumptions.push_back(labels[i]);
    if (q.solver->solve(assumptions)) {
      if (verbosity_ != 0) options_->logger().out() << "ERROR: unexpected sat in feas" << std::endl;
      q.solver->pop();
      return false;
    }
    std::unordered_set<SatLit, Hasher> core;
    shrink_core(*q.solver, core);
    // The core is read before the scope closes, and the label units below are added after it,
    // because pop would drop them.
    q.solver->pop();
    work.clear();
    for (std::size_t i = 0; i < clauses.size(); ++i)
      if (labels[i] != 0 && core.count(-labels[i])) {
        result.insert(static_cast<int>(i));
        work.insert(static_cast<int>(i));
        q.solver->add_clause({labels[i]});
      }
  }
  return true;
}

// Solves again under the shuffled core until it stops getting smaller: sizes 7, 4, 4 end after the
// second solve. The caller's last solve must have been unsatisfiable, with its scope still open.
// An empty core also ends the loop, as 0 >= 0.
void InvariantReducer::shrink_core(SatSolver& solver, std::unordered_set<SatLit, Hasher>& core) {
  // The fixed seed makes the shuffles repeat from call to call.
  std::uint64_t state = 42;
  for (;;) {
    core.clear();
    solver.get_unsat_core(core);
    if (core.size() == 1) return;
    std::vector<SatLit> assumptions;
    for (SatLit l : core)
      assumptions.push_back(-l);
    const std::size_t n = assumptions.size();
    for (std::size_t i = 0; i < n; ++i) {
      state = (state * 0x5DEECE66DULL + 11ULL) & ((1ULL << 48) - 1);
      const std::uint32_t draw = static_cast<std::uint32_t>(state >> 16);
      // Swaps position i with one in i to n - 1: for n = 4, i = 1 and draw = 5, 5 % 3 = 2 picks
      // position 3.
      std::swap(assumptions[i], assumptions[i + draw % (n - i)]);
    }
    solver.solve(assumptions);
    core.clear();
    solver.get_unsat_core(core);
    if (core.size() >= assumptions.size()) return;
  }
}

// Describes the last reduce; after a refusal both sizes are 0.
Stats InvariantReducer::get_stats() const {
  Stats s;
  add_stat(s, "invariant_reduction_time", reduction_time_);
  add_stat(s, "invariant_orig_size", orig_size_);
  add_stat(s, "invariant_reduced_size", reduced_size_);
  return s;
}

} // namespace tenic3
