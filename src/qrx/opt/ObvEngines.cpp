/*
 * Optimises a bit-vector objective through the bits of its cost term, in two ways. One gives each
 * bit a boolean attribute and settles them with a chain of checks under growing assumptions. The
 * other hands the search to the CDCL engine for one check, or two when the first did not decide
 * the bits in order. Both work in a backtrack point of their own and pop back to the entry depth
 * before an exception leaves them.
 */
#include "qrx/opt/ObvEngines.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/DpllOptimizer.h"
#include "qrx/opt/OptEnvironment.h"

#include <string>

namespace qrx::opt {

// Bit i is the remainder by 2 of the pattern shifted right by i. Pattern 6 with width 4 is shifted
// to 6, 3, 1, 0 and gives false, true, true, false.
std::vector<bool> pattern_bits(const QNumber& pattern, unsigned width) {
  std::vector<bool> bits(width);
  QNumber shifted, q, r;
  for (unsigned i = 0; i < width; ++i) {
    BVNumber::lshr(pattern, i, shifted);
    QNumber::floor_divmod(shifted, QNumber(2), q, r);
    bits[i] = r == QNumber(1);
  }
  return bits;
}

std::vector<bool> ideal_bits(const BvObjective& o) {
  return pattern_bits(o.ideal, o.width);
}

namespace {

bool is_bv_objective(TermManager* tm, OptSearch* s) {
  return tm->is_bv_type(TermManager::type_of(s->get_objective()->term));
}

} // namespace

// ---------------------------------------------------------------------------
// Bit by bit under assumptions

bool OBVBSEngine::should_handle(OptSearch* const* pos) {
  return is_bv_objective(tm_, *pos) && env_->get_config().theory.bv.opt_engine == 2;
}

// Reads the current model, so it must run after a satisfiable check and before that model is
// dropped. A term without a value stores no candidate, but the step still counts as satisfiable.
void OBVBSEngine::do_store_solution(OptSearch* s, const Term_* t) {
  if (const Term_* v = get_model_value(t)) s->candidate_optimum_store(v);
  s->search_step_sat(false);
  s->search_should_continue();
}

int OBVBSEngine::check(OptSearch* const* first, OptSearch* const* last) {
  const std::size_t depth = env_->num_backtrack_points();
  // This exit comes before any backtrack point is pushed, so there is nothing to undo.
  if (!env_->get_config().solver_enabled || first == last) return -1;
  reset_model();
  const int r = guarded_search(*first, depth);
  reset_model();
  return r;
}

int OBVBSEngine::guarded_search(OptSearch* s, std::size_t depth) {
  try {
    // The bit attributes and their definitions live in a backtrack point of
    // their own: after the search they are gone.
    env_->push_backtrack_point();
    const int r = do_obvbs_search(s);
    pop_to(depth);
    return r;
  } catch (const TerminationTest::terminated& t) {
    // The depth was taken before the push, so this removes the attributes however far the search
    // had got.
    pop_to(depth);
    // The best model found so far survives the interruption.
    if (saved_model_ != nullptr) restore_model();
    reset_model();
    throw TerminationTest::terminated(t);
  } catch (const Exception& e) {
    pop_to(depth);
    reset_model();
    throw Exception(e.what());
  }
}

unsigned OBVBSEngine::do_init_search(const BvObjective* o, std::vector<const Term_*>& attrs,
                                     std::vector<bool>& preferred) {
  const unsigned w = o->width;
  // The ideal bits are indexed from the least significant one, while attrs and preferred start at
  // the most significant: preferred[k] is ideal[w - 1 - k].
  const std::vector<bool> ideal = ideal_bits(*o);
  attrs.clear();
  preferred.clear();
  attrs.reserve(w);
  preferred.reserve(w);
  const Term_* defs = tm_->get_true_term();
  const Term_* one = tm_->make_bv_number(1, 1);
  // The test-then-decrement form lets an unsigned counter reach 0: width 4 visits 3, 2, 1, 0.
  for (unsigned i = w; i-- > 0;) {
    const Term_* a = tm_->make_constant(
        tm_->make_unique_symbol(".obvbs_attr_" + std::to_string(i), tm_->get_bool_type()));
    const Term_* e = tm_->make_equal(tm_->make_bv_extract(i, i, o->cost), one);
    // The two clauses state that a holds exactly when the cost bit is 1, so an assumption on a
    // fixes the bit and the model value of a tells it.
    defs = tm_->make_and(
        defs, tm_->make_and(tm_->make_or(tm_->make_not(a), e), tm_->make_or(a, tm_->make_not(e))));
    attrs.push_back(a);
    preferred.push_back(ideal[i]);
  }
  env_->assert_formula(defs);
  return w;
}

void OBVBSEngine::do_set_polarity_and_branching(const std::vector<const Term_*>& attrs,
                                                const std::vector<bool>& preferred,
                                                std::size_t start) {
  const auto& bv = env_->get_config().theory.bv;
  // With both settings off the engine's preferences are left untouched. With phases off the
  // attributes are handed over with an undefined polarity, and with branching off the list is
  // cleared again once they have been added.
  if (!bv.opt_bit_phases && !bv.opt_bit_branching) return;
  for (std::size_t k = start; k < attrs.size(); ++k)
    env_->add_preferred_for_branching(
        attrs[k], bv.opt_bit_phases ? (preferred[k] ? l_True : l_False) : l_Undef);
  if (!bv.opt_bit_branching) env_->clear_preferred_for_branching();
}

int OBVBSEngine::do_obvbs_search(OptSearch* s) {
  const auto* o = static_cast<const BvObjective*>(s->get_objective());
  std::vector<const Term_*> attrs;
  std::vector<bool> preferred;
  const unsigned w = do_init_search(o, attrs, preferred);
  s->search_start();
  do_set_polarity_and_branching(attrs, preferred, 0);
  // This check, without assumptions, decides whether there is any solution. Only its unsatisfiable
  // answer makes the result 0; a later one merely settles a bit.
  int r = env_->plain_check();
  if (r == -1) return -1;
  if (r == 0) {
    s->search_step_unsat();
    return 0;
  }
  save_model();
  do_store_solution(s, o->cost);
  if (!s->search_should_continue()) return 1;
  std::vector<TheoryLit> assumptions;
  // Invariant: the assumptions fix bits 0 to k - 1 of attrs, and the last saved model satisfies
  // them. Minimising an unsigned 3-bit cost with first model 101: the top bit fails at 0 and stays
  // 1, the middle bit is already 0 and costs no check, the last bit succeeds at 0. The optimum 100
  // takes three checks in all.
  for (unsigned k = 0; k < w; ++k) {
    const Term_* a = attrs[k];
    const bool m = get_model_value(a) == tm_->get_true_term();
    if (m == preferred[k]) {
      // The second argument negates the literal, so a bit that is false in the model is assumed as
      // not a.
      assumptions.emplace_back(a, !m);
      continue;
    }
    assumptions.emplace_back(a, !preferred[k]);
    do_set_polarity_and_branching(attrs, preferred, k);
    r = env_->check_with_assumptions(assumptions);
    if (r == -1) return -1;
    if (r == 1) {
      save_model();
      do_store_solution(s, o->cost);
      if (!s->search_should_continue()) return 1;
    } else {
      // The bit keeps its value in the last model, which stays current.
      assumptions.back() = TheoryLit(a, !m);
      // The next round reads its bit from the current model, which must again be the last
      // satisfying one after a failed check.
      restore_model();
    }
  }
  s->search_step_unsat();
  return 1;
}

// ---------------------------------------------------------------------------
// One check of the CDCL engine's optimising search

bool OBVWAEngine::should_handle(OptSearch* const* pos) {
  return is_bv_objective(tm_, *pos) && env_->get_config().theory.bv.opt_engine == 1;
}

int OBVWAEngine::check(OptSearch* const* first, OptSearch* const* last) {
  const std::size_t depth = env_->num_backtrack_points();
  if (first == last) return -1;
  Configuration& config = env_->get_mutable_config();
  const int mode = config.optimization.dpll.opt_dpll_mode;
  const bool phases = config.theory.bv.opt_bit_phases;
  const bool branching = config.theory.bv.opt_bit_branching;
  // The environment's configuration is changed in place, so the three settings must be put back on
  // each way out, before later checks read them.
  auto restore = [&] {
    config.optimization.dpll.opt_dpll_mode = mode;
    config.theory.bv.opt_bit_phases = phases;
    config.theory.bv.opt_bit_branching = branching;
  };
  try {
    env_->push_backtrack_point();
    config.optimization.dpll.opt_dpll_mode = 0;
    config.theory.bv.opt_bit_phases = true;
    config.theory.bv.opt_bit_branching = true;
    const int r = do_obvwa_search(*first);
    restore();
    env_->pop_backtrack_point();
    return r;
  } catch (const TerminationTest::terminated& t) {
    restore();
    pop_to(depth);
    throw TerminationTest::terminated(t);
  } catch (const Exception& e) {
    restore();
    pop_to(depth);
    throw Exception(e.what());
  }
}

int OBVWAEngine::do_obvwa_search(OptSearch* s) {
  env_->clear_preferred_for_branching();
  DpllSolver* dpll = env_->get_dpll_solver();
  // The range is the address of the parameter s, which dies on return. The searches are therefore
  // cleared on the normal path and in the handler below.
  dpll->set_optimization_searches(&s, &s + 1);
  int r;
  try {
    env_->push_backtrack_point();
    // The limit of one satisfiable step stops the check at its first model; 0 lifts it again
    // before a second check may run.
    s->search_impose_limit_on_sat_steps(1);
    r = env_->plain_check();
    s->search_impose_limit_on_sat_steps(0);
    if (s->search_should_continue()) {
      // The first model is optimal only when the search decided every cost
      // bit first at its ideal value; otherwise the search goes on towards
      // its optimum in a further check.
      if (r == 1 && !env_->get_optimizer()->bits_ordered(s))
        r = env_->plain_check();
      else
        s->search_step_unsat();
    }
    env_->pop_backtrack_point();
  } catch (...) {
    // The backtrack point pushed above is left to the caller, which pops to its own entry depth.
    dpll->clear_optimization_searches();
    throw;
  }
  dpll->clear_optimization_searches();
  return r;
}

} // namespace qrx::opt
