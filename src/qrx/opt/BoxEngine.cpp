/*
 * Optimises a range of objectives together and holds the model and backtracking helpers that the
 * optimisation engines share. A check offers each objective to the specialised engines first; what
 * they decline goes to CDCL searches, which handle the objectives in one solver run or one at a
 * time. Results are 1 for satisfiable, 0 for refuted and -1 for unknown. The searches keep their
 * own bounds, while the engine holds a counted reference to one saved model and the environment
 * holds the backtrack points, which have to be back at their starting depth on exit.
 */
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/Engine.h"
#include "qrx/opt/LemLiftEngine.h"
#include "qrx/opt/MaxResEngine.h"
#include "qrx/opt/OptEnvironment.h"

namespace qrx::opt {

Engine::Engine(OptEnvironment* env) : env_(env), tm_(env->get_term_manager()) {}

// Rewrites a weighted literal so that its weight is not negative, adding the constant part to
// offset, which the caller must have initialised. Minimising with a at weight -3 gives offset -3,
// weight 3 and literal not a, since -3a = -3 + 3(not a). Maximising also flips the literal: a at
// weight 3 gives offset 3 and not a, since 3a = 3 - 3(not a).
void Engine::fold_soft_clause(const std::pair<const Term_*, const Term_*>& clause, int goal,
                              const Term_*& literal, QNumber& weight, QNumber& offset) const {
  literal = clause.first;
  tm_->is_number(clause.second->get_symbol(), &weight);
  if (weight.sign() < 0) {
    offset += weight;
    weight = -weight;
    literal = tm_->make_not(literal);
  }
  if (goal == Objective::MAXIMIZE) {
    offset += weight;
    literal = tm_->make_not(literal);
  }
}

// depth has to be the number of backtrack points before the call. A normal return pops the one
// point pushed here; a search that throws may have pushed more, so the unwinding resets the engine
// and pops down to depth.
int Engine::run_in_backtrack_point(std::size_t depth, const std::function<int()>& search) {
  auto unwind = [&] {
    reset();
    while (env_->num_backtrack_points() > depth)
      env_->pop_backtrack_point();
  };
  try {
    env_->push_backtrack_point();
    const int r = search();
    env_->pop_backtrack_point();
    return r;
  } catch (const TerminationTest::terminated& t) {
    env_->set_interrupted();
    unwind();
    throw TerminationTest::terminated(t);
  } catch (const Exception& e) {
    unwind();
    // Callers receive a plain Exception carrying the message alone; a derived type does not
    // survive this rethrow.
    throw Exception(e.what());
  }
}

void ModelSavingEngine::reset_model() {
  ModelStore::release(saved_model_);
  saved_model_ = nullptr;
}

// Drops the previously saved model, then takes a reference of its own, so the saved model stays
// alive until reset_model releases it. A search without a model leaves nothing saved.
void ModelSavingEngine::save_model(OptSearch* s) {
  reset_model();
  saved_model_ = s->get_model();
  if (saved_model_ != nullptr) saved_model_->add_ref();
}

void ModelSavingEngine::save_model() {
  reset_model();
  saved_model_ = env_->get_model_store();
  if (saved_model_ != nullptr) saved_model_->add_ref();
}

// Makes the saved model the environment's current one, which get_model_value then reads. The
// engine keeps its own reference.
void ModelSavingEngine::restore_model() {
  env_->reset_model();
  env_->set_current_model(saved_model_);
}

// Null means there is no model store or the store gave no value. A store in state 0 has its model
// computed first, on demand.
const Term_* ModelSavingEngine::get_model_value(const Term_* t) {
  ModelStore* m = env_->get_model_store();
  if (m == nullptr) return nullptr;
  if (m->state() == 0) env_->compute_model();
  return m->get_value(t);
}

// Returns -1 at once when the solver is disabled. The saved model lives only for the duration of a
// check and is released on both the normal and the exceptional path.
int BoxEngine::check(OptSearch* const* first, OptSearch* const* last) {
  if (!env_->get_config().solver_enabled) return -1;
  reset_model();
  // A search left by an exception leaves no backtrack point behind.
  const std::size_t depth = env_->num_backtrack_points();
  int r;
  try {
    r = do_box_search(first, last);
  } catch (...) {
    // The CDCL searches below rethrow without popping the point they pushed, so the points are
    // removed here.
    while (env_->num_backtrack_points() > depth)
      env_->pop_backtrack_point();
    reset_model();
    throw;
  }
  // Of the whole range, the first objective alone provides the model that is loaded, provided its
  // search found one.
  if (first != last && (*first)->search_was_sat()) env_->load_objective_model(*first, false);
  reset_model();
  return r;
}

// Applies to floating-point objectives only and throws when the chosen optimisation engine cannot
// work with the configured FP solver mode. It runs before an engine is picked, so a bad
// combination stops the check instead of giving a result.
void BoxEngine::check_config_is_supported(OptSearch* const* pos) {
  const TermManager* tm = env_->get_term_manager();
  if (!tm->is_fp_type(TermManager::type_of((*pos)->get_objective()->term))) return;
  const auto& fp = env_->get_config().theory.fp;
  switch (fp.opt_engine) {
  case 0:
    if (fp.mode == 2)
      throw Exception("OMT-based optimization is not supported with the ACDCL FP T-Solver.");
    if (fp.mode == 0 && fp.bv_combination_enabled)
      throw Exception("OMT-based optimization with lazy FP engine is supported only when bv "
                      "combination disabled (-theory.fp.bv_combination_enabled=False)");
    break;
  case 1:
    if (fp.mode != 1) throw Exception("OFPBS requires eager FP engine (-theory.fp.mode=1)");
    break;
  case 2:
    if (fp.mode == 2) throw Exception("OFPBLS is not supported with the ACDCL FP T-Solver.");
    if (fp.mode == 0 && fp.bv_combination_enabled)
      throw Exception("OFPBLS with lazy FP engine is supported only when bv combination "
                      "disabled (-theory.fp.bv_combination_enabled=False)");
    break;
  default:
    break;
  }
}

int BoxEngine::do_box_search(OptSearch* const* first, OptSearch* const* last) {
  if (first == last) return -1;
  bool sat = false, unknown = false, refuted = false, unhandled = false, closing = false;
  int r = -1;
  for (OptSearch* const* p = first; p != last; ++p) {
    OptSearch* s = *p;
    // Once the formula is refuted, the remaining objectives are started and closed as
    // unsatisfiable without running an engine.
    if (closing) {
      s->search_start();
      s->search_step_unsat();
      continue;
    }
    if (!s->search_should_start() || !s->theory_solver_enabled()) continue;
    check_config_is_supported(p);
    // The first specialised engine that takes the objective optimises it;
    // the others are left to the CDCL search below.
    bool handled = true;
    if (env_->get_maxres_engine()->should_handle(p))
      r = env_->do_maxres_optimize(p);
    else if (env_->get_lemlift_engine()->should_handle(p))
      r = env_->do_lemlift_optimize(p);
    else if (env_->get_obvbs_engine()->should_handle(p))
      r = env_->do_obvbs_optimize(p);
    else if (env_->get_obvwa_engine()->should_handle(p))
      r = env_->do_obvwa_optimize(p);
    else if (env_->get_ofpbs_engine()->should_handle(p))
      r = env_->do_ofpbs_optimize(p);
    else if (env_->get_ofpbls_engine()->should_handle(p))
      r = env_->do_ofpbls_optimize(p);
    else
      handled = false;
    if (!handled) {
      unhandled = true;
    } else if (r == 1) {
      sat = true;
    } else if (r == -1) {
      unknown = true;
    }
    // A refuted formula closes every later objective of the range; a
    // floating-point objective refutes only itself.
    if ((handled && r == 0) || refuted) {
      refuted = true;
      if (!tm_->is_fp_type(TermManager::type_of(s->get_objective()->term))) closing = true;
    }
  }
  if (unhandled && !closing) {
    // The searches work on a copy, so shuffling leaves the caller's order alone; check relies on
    // that order when it loads the first objective's model.
    std::vector<OptSearch*> copy(first, last);
    const auto& opt = env_->get_config().optimization;
    switch (opt.box_search_mode) {
    case 0:
      r = do_box_dpll_search(copy, opt.box_shuffle);
      break;
    case 1:
      r = do_incr_dpll_search(copy, 0, opt.box_shuffle);
      break;
    case 2:
      r = do_incr_dpll_search(copy, 1, opt.box_shuffle);
      break;
    default:
      break;
    }
    if (r == 1) sat = true;
    if (r == 0) refuted = true;
    if (r == -1) unknown = true;
  }
  // One satisfiable objective decides the result, even when others were refuted or unknown. A
  // refutation counts only if nothing was unknown, and then the objectives that never started are
  // closed too.
  if (sat) return 1;
  if (refuted && !unknown) {
    for (OptSearch* const* p = first; p != last; ++p)
      if ((*p)->search_should_start()) {
        (*p)->search_start();
        (*p)->search_step_unsat();
      }
    return 0;
  }
  return -1;
}

// Reorders v using the DPLL solver's random state and writes the advanced state back, so the next
// shuffle continues the sequence. The size test also keeps v.size() - 1 from wrapping on an empty
// vector.
void BoxEngine::shuffle(std::vector<OptSearch*>& v) {
  if (v.size() < 2) return;
  DpllSolver* dpll = env_->get_dpll_solver();
  std::uint64_t state = dpll->get_random_state();
  const auto n = static_cast<std::uint32_t>(v.size());
  for (std::size_t i = v.size() - 1; i >= 1; --i) {
    const std::uint64_t t = state * 25214903917ull + 11u;
    state = t & 0xFFFDFFFFFFFFFFFFull;
    const std::uint32_t j = static_cast<std::uint32_t>(t >> 16) % n;
    std::swap(v[i], v[j]);
  }
  dpll->set_random_state(state);
}

// Hands all objectives to the solver for a single check. On an exception the registration is
// cleared here, because it refers to v, while the backtrack point is left for check to pop.
int BoxEngine::do_box_dpll_search(std::vector<OptSearch*>& v, bool shuffle_flag) {
  if (shuffle_flag) shuffle(v);
  DpllSolver* dpll = env_->get_dpll_solver();
  env_->push_backtrack_point();
  dpll->set_optimization_searches(v.data(), v.data() + v.size());
  int r;
  try {
    r = env_->plain_check();
  } catch (...) {
    dpll->clear_optimization_searches();
    throw;
  }
  dpll->clear_optimization_searches();
  env_->pop_backtrack_point();
  return r;
}

// Gives the index of the first search that still has work, or v.size() when none has. The limit is
// imposed on every search before the question is asked. With shuffling on, an index is valid only
// until the next call, which may reorder v.
std::size_t BoxEngine::next_objective(std::vector<OptSearch*>& v, std::uint64_t limit,
                                      bool shuffle_flag) {
  if (shuffle_flag) shuffle(v);
  for (OptSearch* s : v)
    s->search_impose_limit_on_sat_steps(limit);
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i]->search_should_continue()) return i;
  return v.size();
}

// Optimises one objective per check and lets the others profit from each model found. An unknown
// result ends the whole loop, and having nothing left to search at the start counts as
// satisfiable.
int BoxEngine::do_incr_dpll_search(std::vector<OptSearch*>& v, std::uint64_t limit,
                                   bool shuffle_flag) {
  for (OptSearch* s : v)
    if (s->search_should_start() && s->theory_solver_enabled()) s->search_start();
  if (v.empty()) return 1;
  std::size_t q = next_objective(v, limit, shuffle_flag);
  if (q == v.size()) return 1;
  DpllSolver* dpll = env_->get_dpll_solver();
  const bool hints = env_->get_config().optimization.box_step_hints;
  int r = -1;
  for (;;) {
    OptSearch* c = v[q];
    // The solver sees a range of one, the current objective; the others are updated from its model
    // afterwards.
    dpll->set_optimization_searches(v.data() + q, v.data() + q + 1);
    env_->push_backtrack_point();
    if (hints)
      for (OptSearch* s : v)
        if (s->search_should_continue()) {
          // The fresh constant h implies an improving step and is preferred true when branching.
          // The solver can still set h to false, so the hint steers the search without excluding
          // models. It is asserted inside the backtrack point and goes away with the pop.
          const Term_* h =
              tm_->make_constant(tm_->make_unique_symbol(".incr_dpll_", tm_->get_bool_type()));
          env_->assert_formula(
              tm_->make_or(tm_->make_not(h), s->search_get_linear_step_term(false)));
          env_->add_preferred_for_branching(h, l_True);
        }
    try {
      r = env_->plain_check();
    } catch (...) {
      dpll->clear_optimization_searches();
      throw;
    }
    env_->pop_backtrack_point();
    dpll->clear_optimization_searches();
    if (r == 0) {
      // If c already had a solution, unsatisfiable means that nothing better exists for c alone.
      // If c never had one, no bound of its own can be to blame, so all the remaining searches are
      // closed.
      if (c->search_was_sat()) {
        if (c->search_should_continue()) c->search_step_unsat();
      } else {
        for (OptSearch* s : v)
          if (s->search_should_continue()) s->search_step_unsat();
      }
    } else if (r == 1) {
      // The backtrack point is already popped, so the model is kept from the search and installed
      // in the environment before the other costs are evaluated in it.
      save_model(c);
      restore_model();
      for (std::size_t i = 0; i < v.size(); ++i) {
        OptSearch* s = v[i];
        if (i == q || !s->search_should_continue()) continue;
        // The candidate has to be stored before the step, which judges it against the bounds;
        // BvOptSearch, for one, discards a value that is no improvement. A cost without a value is
        // skipped.
        if (const Term_* val = get_model_value(s->get_objective()->cost)) {
          s->candidate_optimum_store(val);
          s->search_step_sat(false);
        }
      }
    } else {
      return -1;
    }
    q = next_objective(v, limit, shuffle_flag);
    if (q == v.size()) return r;
  }
}

} // namespace qrx::opt
