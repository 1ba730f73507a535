// The minimisation of refinement predicates: the abstract path asserted from
// its last steps (twice as many after each satisfiable answer, up to the
// whole path), each candidate's next-state link guarded by its label, and
// the candidates of the unsatisfiable core kept until the iteration and
// failure bounds; also the unsat core of a check under assumptions as a set.
#include "qrx/ic3/abs/PredRefMinimizer.h"

#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/smt/SmtCube.h"

#include "qrx/env/Environment.h"

#include <algorithm>
#include <cstdio>

namespace qrx::ic3 {

namespace {

// The cubes of the first suffix the minimiser checks.
constexpr std::size_t kFirstSuffix = 4;

} // namespace

hsh::HashSet<TheoryLit> get_unsat_assumptions(Environment* env) {
  hsh::HashSet<TheoryLit> core;
  for (auto it = env->unsat_assumptions_begin(); it != env->unsat_assumptions_end(); ++it)
    core.insert(*it);
  return core;
}

PredRefMinimizer::PredRefMinimizer(ModelManager* model, OptionsManager* opts,
                                   SmtAbstractor* abstractor, Unroller* unroller)
    : model(model), opts(opts), abstractor(abstractor), unroller(unroller),
      env(new Environment(&opts->quorixopts(OptionsManager::SOLVER)->config,
                          model->get_term_manager(), true)) {
  opts->watch(env);
}

PredRefMinimizer::~PredRefMinimizer() {
  delete env;
}

const Term_* PredRefMinimizer::create_assumption_label(int k) {
  char name[256];
  std::snprintf(name, sizeof name, ".al%d", k);
  TermManager* tm = model->get_term_manager();
  return tm->make_constant(tm->make_symbol(name, tm->get_bool_type()));
}

const Term_* PredRefMinimizer::timed_literal(TheoryLit l, int time) {
  const Term_* a = unroller->at_time(l.atom(), time);
  return l.negated() ? model->get_term_manager()->make_not(a) : a;
}

bool PredRefMinimizer::operator()(const Trace& trace, const Term_* trans,
                                  const hsh::HashSet<const Term_*>& known_preds,
                                  std::vector<const Term_*>& candidates) {
  TermManager* tm = model->get_term_manager();
  const Term_* known = tm->get_true_term();
  for (const Term_* p : known_preds)
    known = tm->make_and(known, abstractor->next_state_link(p));
  return (*this)(trace, trans, known, candidates);
}

bool PredRefMinimizer::operator()(const Trace& trace, const Term_* trans,
                                  const std::vector<const Term_*>& known_preds,
                                  std::vector<const Term_*>& candidates) {
  TermManager* tm = model->get_term_manager();
  const hsh::HashSet<const Term_*> known(known_preds.begin(), known_preds.end());
  hsh::HashSet<const Term_*> skip;
  Cube linked;
  const auto links = [&](std::size_t i) {
    // Only a linked literal carries its bound to the abstract state.
    linked.clear();
    for (TheoryLit l : trace[i + 1])
      if (known.count(l.atom()) != 0) linked.push_back(l);
    skip.clear();
    const std::vector<bool> implied = implied_bounds(*tm, linked);
    for (std::size_t j = 0; j < linked.size(); ++j)
      if (implied[j]) skip.insert(linked[j].atom());
    const Term_* f = tm->get_true_term();
    for (const Term_* p : known_preds)
      if (skip.count(p) == 0) f = tm->make_and(f, abstractor->next_state_link(p));
    return f;
  };
  return check(trace, trans, links, candidates);
}

bool PredRefMinimizer::operator()(const Trace& trace, const Term_* trans, const Term_* known,
                                  std::vector<const Term_*>& candidates) {
  return check(
      trace, trans, [&](std::size_t) { return known; }, candidates);
}

bool PredRefMinimizer::check(const Trace& trace, const Term_* trans,
                             const std::function<const Term_*(std::size_t)>& known,
                             std::vector<const Term_*>& candidates) {
  const int maxiter = opts->ic3ipa.refiner.refine_minimize_preds_maxiter;
  const int maxfail = opts->ic3ipa.refiner.refine_minimize_preds_maxfail;
  if (maxiter == 0 || maxfail == 0) return true;
  TermManager* tm = model->get_term_manager();
  const Term_* abs_trans = abstractor->abstract(trans);
  std::vector<TheoryLit> labels;
  for (std::size_t k = 0; k < candidates.size(); ++k)
    labels.emplace_back(create_assumption_label(static_cast<int>(k)), false);
  // The path from step `from` on: its cubes, the transitions and links
  // between them, and the labelled links of the candidates there. Such a
  // suffix holds a subset of the whole path's assertions, so a core of an
  // unsatisfiable suffix is a core of the whole path; the infeasibility of a
  // spurious path usually lies in its last steps.
  std::size_t from = trace.size();
  const auto assert_suffix = [&](std::size_t start) {
    env->reset_assertions();
    from = start;
    for (std::size_t i = start; i < trace.size(); ++i) {
      const int t = static_cast<int>(i);
      const std::vector<bool> implied = implied_bounds(*tm, trace[i]);
      for (std::size_t j = 0; j < trace[i].size(); ++j)
        if (!implied[j]) env->assert_formula(timed_literal(trace[i][j], t));
      if (i + 1 < trace.size()) {
        env->assert_formula(unroller->at_time(abs_trans, t));
        env->assert_formula(unroller->at_time(known(i), t));
      }
    }
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const Term_* n = model->next(candidates[k]);
      const Term_* link = tm->make_iff(n, abstractor->abstract(n));
      // One untimed label guards the link at every step.
      for (std::size_t j = std::max<std::size_t>(start, 1); j < trace.size(); ++j)
        env->assert_formula(tm->make_or(tm->make_not(labels[k].atom()),
                                        unroller->at_time(link, static_cast<int>(j - 1))));
    }
  };
  // Unsatisfiable under the labels: a suffix first, twice as long after
  // each answer other than unsatisfiable, the whole path last (only its
  // answer may be undecided).
  const auto blocked = [&] {
    while (true) {
      const int answer = env->check_with_assumptions(labels);
      if (answer == 0) return true;
      if (from == 0) return !decided_sat(answer, "the query of the predicate minimisation");
      const std::size_t steps = trace.size() - from;
      assert_suffix(steps >= from ? 0 : from - steps);
    }
  };
  assert_suffix(trace.size() > kFirstSuffix ? trace.size() - kFirstSuffix : 0);

  int iterations = 0, failures = 0;
  while (true) {
    if (!blocked()) return false;
    const hsh::HashSet<TheoryLit> core = get_unsat_assumptions(env);
    if (core.size() >= candidates.size()) {
      ++failures;
    } else if (core.empty()) {
      return true;
    } else {
      std::vector<const Term_*> kept;
      std::vector<TheoryLit> kept_labels;
      for (std::size_t k = 0; k < candidates.size(); ++k)
        if (core.count(labels[k]) != 0) {
          kept.push_back(candidates[k]);
          kept_labels.push_back(labels[k]);
        }
      if (kept.empty()) return true;
      candidates.swap(kept);
      labels.swap(kept_labels);
    }
    ++iterations;
    if (iterations >= maxiter || failures >= maxfail) return true;
  }
}

} // namespace qrx::ic3
