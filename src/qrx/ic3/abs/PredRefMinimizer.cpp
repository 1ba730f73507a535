#include "qrx/ic3/abs/PredRefMinimizer.h"

#include "qrx/env/Environment.h"
#include "qrx/infrastructure/ScopeExit.h"

#include <cstdio>

namespace qrx::ic3 {

PredRefMinimizer::PredRefMinimizer(ModelManager* model, OptionsManager* opts,
                                   SmtAbstractor* abstractor, Unroller* unroller)
    : model(model), opts(opts), abstractor(abstractor), unroller(unroller),
      env(new Environment(&opts->quorixopts(OptionsManager::SOLVER)->config,
                          model->get_term_manager(), true)) {}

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

void PredRefMinimizer::assert_path(const Term_* abs_trans, const Term_* known, int steps) {
  TermManager* tm = model->get_term_manager();
  // The conjuncts of known, each once, in their order.
  std::vector<const Term_*> parts;
  hsh::HashSet<const Term_*> part_set;
  std::vector<const Term_*> stack{known};
  while (!stack.empty()) {
    const Term_* f = stack.back();
    stack.pop_back();
    if (tm->get_tag(f->get_symbol()) == SymbolTag::AND) {
      for (std::uint64_t i = f->get_arity(); i-- > 0;)
        stack.push_back(f->get_child(i));
    } else if (f != tm->get_true_term() && part_set.insert(f).second) {
      parts.push_back(f);
    }
  }
  bool kept = abs_trans == path_trans && steps >= path_steps;
  for (const Term_* f : path_parts)
    kept = kept && part_set.count(f) != 0;
  if (!kept) {
    env->reset_assertions();
    path_trans = abs_trans;
    path_parts.clear();
    path_part_set.clear();
    path_steps = 0;
  }
  for (const Term_* f : parts)
    if (path_part_set.insert(f).second) {
      path_parts.push_back(f);
      for (int t = 0; t < path_steps; ++t)
        env->assert_formula(unroller->at_time(f, t));
    }
  for (; path_steps < steps; ++path_steps) {
    env->assert_formula(unroller->at_time(abs_trans, path_steps));
    for (const Term_* f : path_parts)
      env->assert_formula(unroller->at_time(f, path_steps));
  }
}

bool PredRefMinimizer::operator()(const Trace& trace, const Term_* trans, const Term_* known,
                                  std::vector<const Term_*>& candidates) {
  TermManager* tm = model->get_term_manager();
  const int steps = trace.empty() ? 0 : static_cast<int>(trace.size()) - 1;
  assert_path(abstractor->abstract(trans), known, steps);
  env->push_backtrack_point();
  const ScopeExit pop([&] { env->pop_backtrack_point(); });
  for (std::size_t i = 0; i < trace.size(); ++i)
    for (TheoryLit l : trace[i])
      env->assert_formula(timed_literal(l, static_cast<int>(i)));
  std::vector<TheoryLit> labels;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const Term_* l = create_assumption_label(static_cast<int>(k));
    const Term_* n = model->next(candidates[k]);
    const Term_* link = tm->make_iff(n, abstractor->abstract(n));
    // One untimed label guards the link at every step.
    for (std::size_t j = 1; j < trace.size(); ++j)
      env->assert_formula(
          tm->make_or(tm->make_not(l), unroller->at_time(link, static_cast<int>(j - 1))));
    labels.emplace_back(l, false);
  }

  const int maxiter = opts->ic3ipa.refiner.refine_minimize_preds_maxiter;
  const int maxfail = opts->ic3ipa.refiner.refine_minimize_preds_maxfail;
  if (maxiter == 0 || maxfail == 0) return true;
  int iterations = 0, failures = 0;
  while (true) {
    if (env->check_with_assumptions(labels) != 0) return false;
    hsh::HashSet<TheoryLit> core;
    for (auto it = env->unsat_assumptions_begin(); it != env->unsat_assumptions_end(); ++it)
      core.insert(*it);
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
