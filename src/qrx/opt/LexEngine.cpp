#include "qrx/opt/LexEngine.h"

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/LaOptSearch.h"
#include "qrx/opt/OptEnvironment.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace qrx::opt {

int LexEngine::do_check(OptSearch* const* first, OptSearch* const* last, bool pareto) {
  const std::size_t depth = env_->num_backtrack_points();
  if (!env_->get_config().solver_enabled) return -1;
  reset_model();
  int r;
  try {
    env_->push_backtrack_point();
    r = do_lex_search(first, last, pareto);
    env_->pop_backtrack_point();
  } catch (const TerminationTest::terminated& t) {
    env_->set_interrupted();
    pop_to(depth);
    if (saved_model_ != nullptr) restore_model();
    throw TerminationTest::terminated(t);
  } catch (const Exception& e) {
    pop_to(depth);
    throw Exception(e);
  }
  restore_model();
  return r;
}

// ---------------------------------------------------------------------------
// Iterative

const Term_* IteLexEngine::get_search_cut(OptSearch* s, bool relaxed) {
  const Term_* v = model_value(s->get_objective()->cost);
  const Term_* not_worse = s->make_not_worse_than(v);
  if (relaxed) return not_worse;
  return tm_->make_and(not_worse, s->make_not_better_than(v));
}

int IteLexEngine::do_lex_search(OptSearch* const* first, OptSearch* const* last, bool pareto) {
  int r = env_->do_check();
  for (OptSearch* const* p = first; p != last; ++p) {
    OptSearch* s = *p;
    if (r == 0) {
      s->search_start();
      s->search_step_unsat();
      continue;
    }
    const int b = env_->do_box_optimize(p, p + 1);
    if (b == 0) {
      r = 0;
      continue;
    }
    if (b == -1) return -1;
    save_model(s);
    restore_model();
    if (!pareto && s->value_is_unbounded(OptSearch::OPTIMUM)) return b;
    const Term_* cut = get_search_cut(s, false);
    const Term_* hint = nullptr;
    if (p + 1 != last) {
      OptSearch* next = *(p + 1);
      hint = next->make_not_worse_than(model_value(next->get_objective()->cost));
    }
    env_->assert_formula(cut);
    if (hint != nullptr) env_->assert_formula(hint);
    r = b;
  }
  return r;
}

// ---------------------------------------------------------------------------
// Unified

void UniLexEngine::save_model() {
  reset_model();
  saved_model_ = env_->build_model_store(false);
}

struct UniLexEngine::Key {
  enum Kind { EXACT, STRICT, UNBOUNDED };
  Kind kind = EXACT;
  // The objective's value in the saved model.
  const Term_* value = nullptr;
  // A strict or unbounded optimum.
  la::DNumber bound;

  bool operator==(const Key& o) const {
    return kind == o.kind && value == o.value && bound == o.bound;
  }
};

std::vector<const Term_*> UniLexEngine::asserted_atoms() {
  std::vector<const Term_*> formulas;
  env_->get_asserted_formulas(&formulas);
  std::vector<const Term_*> atoms;
  std::unordered_set<const Term_*> seen;
  std::vector<const Term_*> todo(formulas.rbegin(), formulas.rend());
  const Type* boolean = tm_->get_bool_type();
  while (!todo.empty()) {
    const Term_* t = todo.back();
    todo.pop_back();
    if (!seen.insert(t).second) continue;
    const Symbol* f = t->get_symbol();
    if (tm_->is_quantifier(f)) continue;
    if (TermManager::type_of(t) == boolean && !tm_->is_bool_connective(f) && !tm_->is_term_ite(f))
      atoms.push_back(t);
    for (std::uint64_t k = t->get_arity(); k-- > 0;)
      todo.push_back(t->get_child(k));
  }
  return atoms;
}

std::vector<UniLexEngine::Key> UniLexEngine::lift(OptSearch* const* first,
                                                  const std::vector<OptSearch*>& lifters,
                                                  const std::vector<const Term_*>& atoms,
                                                  const std::vector<Key>& previous) {
  const Term_* const t = tm_->get_true_term();
  const Term_* const f = tm_->get_false_term();
  // The region of the model: every atom at its value.
  std::vector<const Term_*> region;
  for (const Term_* a : atoms) {
    const Term_* v = saved_model_->get_value(a);
    if (v == t) {
      region.push_back(a);
    } else if (v == f) {
      region.push_back(tm_->make_not(a));
    }
  }
  std::vector<Key> keys;
  bool lifting = true;
  bool same_prefix = true;
  for (std::size_t i = 0; i < lifters.size(); ++i) {
    OptSearch* s = first[i];
    Key k;
    auto* l = static_cast<LaOptSearch*>(lifters[i]);
    bool lifted = false;
    if (lifting && l != nullptr) {
      env_->push_backtrack_point();
      for (const Term_* a : region)
        env_->assert_formula(a);
      for (std::size_t j = 0; j < i; ++j)
        env_->assert_formula(tm_->make_and(first[j]->make_not_worse_than(keys[j].value),
                                           first[j]->make_not_better_than(keys[j].value)));
      l->reset();
      OptSearch* const range[] = {l};
      const int b = env_->do_box_optimize(range, range + 1);
      env_->pop_backtrack_point();
      lifted = b == 1 && l->get_status() == OptSearch::SAT_OPTIMAL && l->get_model() != nullptr;
      if (lifted) {
        ModelSavingEngine::save_model(l);
        const la::DNumber v = l->get_opt_value();
        if (v.is_infinite())
          k.kind = Key::UNBOUNDED;
        else if (v.delta().sign() != 0)
          k.kind = Key::STRICT;
        k.bound = v;
      } else {
        // The rest keeps the model's values; the model limit guards the
        // loop.
        lifting = false;
      }
    }
    k.value = saved_model_->get_value(s->get_objective()->cost);
    // The chain admits only r or at least the bound on a strict key: the
    // lift then finds r again, which stays short of the bound.
    if (same_prefix && i < previous.size() && previous[i].kind == Key::STRICT &&
        k.kind == Key::EXACT && k.value == previous[i].value)
      k = previous[i];
    same_prefix = same_prefix && i < previous.size() && k == previous[i];
    keys.push_back(k);
    if (k.kind == Key::UNBOUNDED) break;
  }
  return keys;
}

int UniLexEngine::do_lex_search(OptSearch* const* first, OptSearch* const* last, bool) {
  const auto n = static_cast<std::size_t>(last - first);
  // The searches that lift the arithmetic objectives: copies of theirs,
  // so that the caller's searches, their limits and handlers stay as they
  // are until the optimum is reported.
  std::vector<OptSearch*> lifters(n, nullptr);
  ScopeExit release([&lifters] {
    for (OptSearch* l : lifters)
      OptSearch::release(l);
  });
  bool arithmetic = false;
  for (std::size_t i = 0; i < n; ++i)
    if (dynamic_cast<LaOptSearch*>(first[i]) != nullptr) {
      const Objective* o = first[i]->get_objective();
      lifters[i] = new LaOptSearch(env_, new LaObjective(o->goal, o->term, o->cost, o->constraint));
      arithmetic = true;
    }
  const std::vector<const Term_*> atoms =
      arithmetic ? asserted_atoms() : std::vector<const Term_*>();
  std::vector<const Term_*> pivots(n + 1);
  auto make_pivot = [this](std::size_t i) {
    return tm_->make_constant(
        tm_->make_unique_symbol(".unilex_" + std::to_string(i), tm_->get_bool_type()));
  };
  pivots[0] = make_pivot(0);
  pivots[n] = tm_->get_false_term();
  env_->assert_formula(pivots[0]);
  int r = env_->do_check();
  // A model whose lift fails keeps its values, and over the reals a better
  // value can then be arbitrarily close: after this many models the
  // searches stay partial.
  constexpr int kModelLimit = 2000;
  int models = 0;
  std::vector<Key> keys;
  while (r == 1) {
    save_model();
    std::vector<Key> previous = std::move(keys);
    keys = lift(first, lifters, atoms, previous);
    if (++models == kModelLimit) break;
    // p_i: no worse on objective i, and strictly better on it or (p_i+1)
    // no worse on the next one and so on: the next model is
    // lexicographically better than this one. The inner pivots are fresh
    // for each model, so the chains of earlier models, which a better
    // model satisfies anyway, do not bind the later objectives once an
    // earlier objective has improved. Nothing is better than an unbounded
    // objective, and the objectives after it do not count.
    for (std::size_t i = 1; i < n; ++i)
      pivots[i] = make_pivot(i);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      OptSearch* s = first[i];
      const Key& k = keys[i];
      const Term_* step = tm_->get_false_term();
      if (k.kind == Key::EXACT)
        step = tm_->make_and(s->make_not_worse_than(k.value),
                             tm_->make_or(s->make_better_than(k.value), pivots[i + 1]));
      else if (k.kind == Key::STRICT)
        step = tm_->make_or(static_cast<LaOptSearch*>(s)->make_better_than(k.bound),
                            tm_->make_and(s->make_equal(k.value), pivots[i + 1]));
      env_->assert_formula(tm_->make_or(tm_->make_not(pivots[i]), step));
    }
    r = env_->do_check();
  }
  if (saved_model_ == nullptr) return r;
  restore_model();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    OptSearch* s = first[i];
    const Key& k = keys[i];
    s->search_start();
    if (k.kind == Key::EXACT)
      s->candidate_optimum_store(k.value);
    else
      static_cast<LaOptSearch*>(s)->candidate_optimum_store(k.bound);
    s->search_step_sat(false);
    if (models < kModelLimit && s->search_should_continue()) s->search_step_unsat();
  }
  return 1;
}

} // namespace qrx::opt
