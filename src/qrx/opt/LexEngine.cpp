#include "qrx/opt/LexEngine.h"

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/OptEnvironment.h"

#include <string>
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

int UniLexEngine::do_lex_search(OptSearch* const* first, OptSearch* const* last, bool) {
  const auto n = static_cast<std::size_t>(last - first);
  std::vector<const Term_*> pivots(n + 1);
  auto make_pivot = [this](std::size_t i) {
    return tm_->make_constant(
        tm_->make_unique_symbol(".unilex_" + std::to_string(i), tm_->get_bool_type()));
  };
  pivots[0] = make_pivot(0);
  pivots[n] = tm_->get_false_term();
  env_->assert_formula(pivots[0]);
  int r = env_->do_check();
  // Over the reals, or an objective without bound, every model can have a
  // better one: after this many models the searches stay partial.
  constexpr int kModelLimit = 2000;
  int models = 0;
  while (r == 1) {
    save_model();
    if (++models == kModelLimit) break;
    // p_i: no worse on objective i, and strictly better on it or (p_i+1)
    // no worse on the next one and so on: the next model is
    // lexicographically better than this one. The inner pivots are fresh
    // for each model, so the chains of earlier models, which a better
    // model satisfies anyway, do not bind the later objectives once an
    // earlier objective has improved.
    for (std::size_t i = 1; i < n; ++i)
      pivots[i] = make_pivot(i);
    for (std::size_t i = 0; i < n; ++i) {
      OptSearch* s = first[i];
      const Term_* v = saved_model_->get_value(s->get_objective()->cost);
      const Term_* step = tm_->make_and(s->make_not_worse_than(v),
                                        tm_->make_or(s->make_better_than(v), pivots[i + 1]));
      env_->assert_formula(tm_->make_or(tm_->make_not(pivots[i]), step));
    }
    r = env_->do_check();
  }
  if (saved_model_ == nullptr) return r;
  restore_model();
  for (std::size_t i = 0; i < n; ++i) {
    OptSearch* s = first[i];
    s->search_start();
    s->candidate_optimum_store(saved_model_->get_value(s->get_objective()->cost));
    s->search_step_sat(false);
    if (models < kModelLimit && s->search_should_continue()) s->search_step_unsat();
  }
  return 1;
}

} // namespace qrx::opt
