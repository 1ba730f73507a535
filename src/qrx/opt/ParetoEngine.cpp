/*
 * Walks the Pareto front one step per point. Both modes of check go through do_check_incremental,
 * which runs the engine's do_incremental_step and cleans up if it throws. A step works inside its
 * own backtrack point, so its assertions vanish at the end; what lasts between steps is the saved
 * model, first_step_ and pareto_cut_, a term that later steps assert again. Models are therefore
 * saved before the pop and restored after it. Results are 1 for a point, 0 for none left and -1
 * for unknown.
 */
#include "qrx/opt/ParetoEngine.h"

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/OptEnvironment.h"

#include <algorithm>

namespace qrx::opt {

namespace {

void reset_range(std::vector<OptSearch*>& v) {
  OptSearch::reset(v.data(), v.data() + v.size());
}

// One satisfiable step per search is enough for climbing, where any improving model will do and
// the climb itself supplies the optimality.
void limit_sat_steps(std::vector<OptSearch*>& v) {
  for (OptSearch* s : v)
    s->search_impose_limit_on_sat_steps(1);
}

} // namespace

ParetoEngine::ParetoEngine(OptEnvironment* env)
    : ModelSavingEngine(env), pareto_cut_(tm_->get_true_term()) {}

void ParetoEngine::notify_check() {
  if (env_->get_config().optimization.priority != 2) reset();
}

// Reads values from the model at hand, so it must be called before another check replaces that
// model. For two minimised costs at 3 and 5 it gives c1 <= 3 and c2 <= 5, while some_better gives
// c1 < 3 or c2 < 5; together they exclude (3, 5) but admit (3, 4).
const Term_* ParetoEngine::none_worse(const std::vector<OptSearch*>& v) {
  const Term_* t = tm_->get_true_term();
  for (OptSearch* s : v)
    t = tm_->make_and(t, s->make_not_worse_than(model_value(s->get_objective()->cost)));
  return t;
}

const Term_* ParetoEngine::some_better(const std::vector<OptSearch*>& v) {
  const Term_* t = tm_->get_false_term();
  for (OptSearch* s : v)
    t = tm_->make_or(t, s->make_better_than(model_value(s->get_objective()->cost)));
  return t;
}

int ParetoEngine::check(OptSearch* const* first, OptSearch* const* last) {
  if (!env_->get_config().solver_enabled) return -1;
  switch (env_->get_config().optimization.pareto_mode) {
  case 0:
    return do_check_incremental(first, last);
  case 1:
    return do_check_callback(first, last);
  default:
    return -1;
  }
}

int ParetoEngine::do_check_incremental(OptSearch* const* first, OptSearch* const* last) {
  // A step may throw between its pushes and pops, so the depth on entry is what the handlers
  // return to. The reset makes the next check start over instead of resuming from a half-finished
  // step.
  const std::size_t depth = env_->num_backtrack_points();
  try {
    return do_incremental_step(first, last);
  } catch (const TerminationTest::terminated& t) {
    env_->set_interrupted();
    pop_to(depth);
    reset();
    throw TerminationTest::terminated(t);
  } catch (const Exception& e) {
    pop_to(depth);
    reset();
    throw Exception(e);
  }
}

// The answer is 1 once a point was reported, whether the handler stopped the walk by returning
// false or the front ran out. An unknown later step still gives -1, even though earlier points
// have reached the handler.
int ParetoEngine::do_check_callback(OptSearch* const* first, OptSearch* const* last) {
  if (handler_ == nullptr)
    throw Environment::error("pareto optimizer: pareto handler was not set.");
  if (restarts_callbacks()) reset();
  int r = do_check_incremental(first, last);
  if (r != 1) return r;
  do {
    if (!(*handler_)(first, last, env_->model_begin(), env_->model_end())) return 1;
    r = do_check_incremental(first, last);
  } while (r == 1);
  if (r == -1) return -1;
  OptSearch::reset(first, last);
  return 1;
}

// ---------------------------------------------------------------------------
// Climbing

void ParetoGiaEngine::reset() {
  // pareto_cut_ is left alone here: with first_step_ set, the next step over several objectives
  // puts it back to true before using it.
  first_step_ = true;
  reset_model();
}

int ParetoGiaEngine::do_incremental_step(OptSearch* const* first, OptSearch* const* last) {
  // The shuffle works on a copy, so the caller's range keeps its order for restore_objectives.
  std::vector<OptSearch*> order(first, last);
  if (order.size() >= 2) env_->get_box_engine()->shuffle(order);
  env_->push_backtrack_point();
  const int r = first_step_ ? do_first_pareto_search_step(order) : do_pareto_search_step(order);
  env_->pop_backtrack_point();
  if (r == 1) {
    first_step_ = false;
    restore_model();
  } else {
    first_step_ = true;
    env_->reset_model();
    reset_model();
  }
  // Has to follow restore_model, because the objective values are read back from the model.
  restore_objectives(first, last, r);
  return r;
}

int ParetoGiaEngine::do_first_pareto_search_step(std::vector<OptSearch*>& order) {
  reset_range(order);
  if (order.size() == 1) {
    // A lone objective is optimised in full: its only Pareto point is its
    // optimum.
    const int r = env_->do_box_optimize(order.data(), order.data() + 1);
    if (r == 1) save_model(order[0]);
    return r;
  }
  limit_sat_steps(order);
  pareto_cut_ = tm_->get_true_term();
  const int r = env_->do_lex_optimize(order.data(), order.data() + order.size());
  if (r != 1) return r;
  return do_find_pareto_front_model(order) ? 1 : -1;
}

int ParetoGiaEngine::do_pareto_search_step(std::vector<OptSearch*>& order) {
  // The single optimum was already delivered by the first step, so nothing is left.
  if (order.size() == 1) return 0;
  reset_range(order);
  limit_sat_steps(order);
  env_->assert_formula(pareto_cut_);
  const int r = env_->do_lex_optimize(order.data(), order.data() + order.size());
  if (r != 1) return r;
  return do_find_pareto_front_model(order) ? 1 : -1;
}

// With two minimised costs a climb may go (5, 5), (3, 5), (3, 2) and stop when nothing improves on
// (3, 2). The constraints pile up in an inner backtrack point, since a later front point may be
// worse than this one on some objective. When the loop ends, better still refers to the last saved
// model, so the cut gains c1 < 3 or c2 < 2.
bool ParetoGiaEngine::do_find_pareto_front_model(std::vector<OptSearch*>& order) {
  env_->push_backtrack_point();
  const Term_* better = nullptr;
  int r;
  do {
    save_model();
    const Term_* not_worse = none_worse(order);
    better = some_better(order);
    env_->assert_formula(not_worse);
    env_->assert_formula(better);
    reset_range(order);
    limit_sat_steps(order);
    r = env_->do_lex_optimize(order.data(), order.data() + order.size());
  } while (r == 1);
  env_->pop_backtrack_point();
  pareto_cut_ = tm_->make_and(pareto_cut_, better);
  // On unknown the cut has grown as well, but the step then sets first_step_ and the next one
  // discards it.
  return r == 0;
}

// After a climb the searches reflect its last, failed check rather than the point found. With
// several objectives each is reset and replayed: for status 1 the model's cost becomes the
// candidate and a satisfiable step is recorded, then an unsatisfiable step closes the search; for
// 0 only the latter happens; for -1 they stay reset. A lone search keeps what the box optimisation
// left, unless the front is exhausted.
void ParetoGiaEngine::restore_objectives(OptSearch* const* first, OptSearch* const* last,
                                         int status) {
  if (last - first == 1) {
    if (status == 0 && (*first)->search_should_start()) {
      (*first)->search_start();
      (*first)->search_step_unsat();
    }
    return;
  }
  OptSearch::reset(first, last);
  if (status == -1) return;
  for (OptSearch* const* p = first; p != last; ++p) {
    OptSearch* s = *p;
    s->search_start();
    if (status == 1) {
      s->candidate_optimum_store(model_value(s->get_objective()->cost));
      s->search_step_sat(false);
    }
    if (s->search_should_continue()) s->search_step_unsat();
  }
}

// ---------------------------------------------------------------------------
// Lexicographic points

void ParetoLexEngine::reset() {
  first_step_ = true;
  pareto_cut_ = tm_->get_true_term();
  // The first step appends to these lists, so leftovers from an earlier enumeration would put a
  // search in twice.
  bounded_searches_.clear();
  unbounded_searches_.clear();
  reset_model();
}

int ParetoLexEngine::do_incremental_step(OptSearch* const* first, OptSearch* const* last) {
  env_->push_backtrack_point();
  int r;
  if (first_step_) {
    r = do_first_pareto_search_step(first, last);
  } else if (last - first == 1) {
    (*first)->reset();
    (*first)->search_start();
    (*first)->search_step_unsat();
    r = 0;
  } else {
    r = do_find_pareto_front_model(first, last);
  }
  env_->pop_backtrack_point();
  if (r == 1) {
    first_step_ = false;
    restore_model();
  } else {
    env_->reset_model();
    reset();
  }
  return r;
}

int ParetoLexEngine::do_first_pareto_search_step(OptSearch* const* first, OptSearch* const* last) {
  if (last - first == 1) {
    OptSearch::reset(first, last);
    const int r = env_->do_box_optimize(first, last);
    if (r == 1) save_model(*first);
    return r;
  }
  // Bit-vector and floating-point objectives count as bounded by type. Int and Real ones are first
  // optimised independently, without any cut, to learn which have an unbounded optimum; this
  // sorting lasts until the next reset.
  std::vector<OptSearch*> arithmetic;
  for (OptSearch* const* p = first; p != last; ++p) {
    const Type* t = TermManager::type_of((*p)->get_objective()->term);
    if (tm_->is_bv_type(t) || tm_->is_fp_type(t))
      bounded_searches_.push_back(*p);
    else if (t == tm_->get_int_type() || t == tm_->get_real_type())
      arithmetic.push_back(*p);
    else
      throw Exception("pareto engine: unsupported objective type.");
  }
  if (!arithmetic.empty()) {
    reset_range(arithmetic);
    const int r = env_->do_box_optimize(arithmetic.data(), arithmetic.data() + arithmetic.size());
    if (r == 0) return 0;
    if (r == -1) {
      reset();
      return -1;
    }
    for (OptSearch* s : arithmetic) {
      validate_box_optimize_result(s);
      (s->value_is_unbounded(OptSearch::OPTIMUM) ? unbounded_searches_ : bounded_searches_)
          .push_back(s);
    }
  }
  return do_find_pareto_front_model(first, last);
}

bool ParetoLexEngine::validate_box_optimize_result(OptSearch* s) {
  switch (s->get_status()) {
  case OptSearch::SAT_OPTIMAL:
    return true;
  case OptSearch::UNKNOWN:
    throw Exception("pareto optimization: failed to optimize objective.");
  case OptSearch::SAT_PARTIAL:
  case OptSearch::SAT_APPROX:
    throw Exception("pareto optimization: partial/incomplete optimization unsupported.");
  default:
    throw Exception("pareto optimization: unsat when sat was expected.");
  }
}

// With skip set, the choice depends on the latest optimisation of each search, so the same call
// can give different lists at different points of a step.
std::vector<OptSearch*> ParetoLexEngine::select(OptSearch* const* first, OptSearch* const* last,
                                                bool skip) {
  std::vector<OptSearch*> v;
  for (OptSearch* const* p = first; p != last; ++p)
    if (!skip || !(*p)->value_is_unbounded(OptSearch::OPTIMUM)) v.push_back(*p);
  return v;
}

int ParetoLexEngine::do_find_pareto_front_model(OptSearch* const* first, OptSearch* const* last) {
  std::vector<OptSearch*> order = bounded_searches_;
  if (order.size() >= 2) env_->get_box_engine()->shuffle(order);
  // Unbounded searches go after the shuffled bounded ones; the test on unbounded_searches_.back()
  // further down relies on this.
  order.insert(order.end(), unbounded_searches_.begin(), unbounded_searches_.end());
  OptSearch* const* ob = order.data();
  OptSearch* const* oe = order.data() + order.size();
  env_->assert_formula(pareto_cut_);
  OptSearch::reset(first, last);
  const int r = env_->do_pareto_lex_optimize(ob, oe);
  if (r == -1) {
    reset();
    return -1;
  }
  if (r == 0) return 0;
  const std::vector<OptSearch*> all(first, last);
  if (select(first, last, true).size() == all.size()) {
    save_model();
    pareto_cut_ = tm_->make_and(pareto_cut_, some_better(all));
    return 1;
  }
  // An unbounded objective: optimise again with every objective held no
  // worse than this model.
  const Term_* not_worse = none_worse(all);
  // ob and oe point into order, so a later reordering in place takes effect on the next call. The
  // model behind not_worse satisfies it, which is why an unsatisfiable answer is an error. The
  // model is saved before the pop.
  auto optimise_not_worse = [&]() {
    env_->push_backtrack_point();
    env_->assert_formula(not_worse);
    OptSearch::reset(first, last);
    const int q = env_->do_pareto_lex_optimize(ob, oe);
    save_model();
    env_->pop_backtrack_point();
    if (q == 0) throw Exception("pareto engine: unsat when sat was expected.");
    return q;
  };
  if (optimise_not_worse() == -1) {
    reset();
    return -1;
  }
  std::vector<OptSearch*> now;
  for (OptSearch* s : unbounded_searches_)
    if (s->value_is_unbounded(OptSearch::OPTIMUM)) now.push_back(s);
  // Two objectives still unbounded under these constraints are not resolved; the step answers
  // unknown.
  if (now.size() >= 2) {
    reset();
    return -1;
  }
  if (now.empty()) {
    restore_model();
    pareto_cut_ = tm_->make_and(pareto_cut_, some_better(all));
    return 1;
  }
  if (now[0] != unbounded_searches_.back()) {
    // Optimise the unbounded objective last.
    std::stable_partition(order.begin(), order.end(), [&](OptSearch* s) { return s != now[0]; });
    if (optimise_not_worse() == -1) {
      reset();
      return -1;
    }
  }
  restore_model();
  // The unbounded objective is left out of the cut: its value in the model is merely some finite
  // one that can be improved again and again, so including it could keep the enumeration from
  // ending.
  pareto_cut_ = tm_->make_and(pareto_cut_, some_better(select(first, last, true)));
  return 1;
}

} // namespace qrx::opt
