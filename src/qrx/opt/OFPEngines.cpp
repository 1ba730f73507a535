/*
 * Searches for the best value of a floating-point objective by settling its IEEE bits from the
 * sign downwards while keeping a model that fits everything settled so far. The shared check opens
 * a backtrack point and runs the engine's own search, which gets a first model without NaN from
 * start and then loops over the bits. Both loops call the solver only when the current model does
 * not already have the wanted property. A satisfiable answer replaces the saved model; an
 * unsatisfiable one settles the opposite and brings the saved model back. When a loop runs to its
 * end, the last saved model is therefore the optimum.
 */
#include "qrx/opt/OFPEngines.h"

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/OptEnvironment.h"

#include <algorithm>

namespace qrx::opt {

namespace {

// The number whose binary digits are the pattern (entry 0 the least
// significant).
QNumber pattern_value(const std::vector<bool>& pattern) {
  QNumber q(0);
  // Works from the most significant entry down, doubling each time: the entries 0, 1, 1 (least
  // significant first) give 1, then 3, then 6.
  for (std::size_t b = pattern.size(); b-- > 0;)
    q = q * QNumber(2) + QNumber(pattern[b] ? 1 : 0);
  return q;
}

} // namespace

// ---------------------------------------------------------------------------
// Shared

bool FpBitEngine::should_handle(OptSearch* const* pos) {
  const Type* t = TermManager::type_of((*pos)->get_objective()->term);
  return tm_->is_fp_type(t) && env_->get_config().theory.fp.opt_engine == engine_number_;
}

void FpBitEngine::widths(OptSearch* s, unsigned long* e, unsigned long* m) const {
  tm_->is_fp_type(TermManager::type_of(s->get_objective()->term), e, m);
}

bool FpBitEngine::do_store_solution(OptSearch* s, const Term_* t) {
  s->candidate_optimum_store(get_model_value(t));
  s->search_step_sat(false);
  const bool go_on = s->search_should_continue();
  // The model is saved even when the search is told to stop, because the value just stored as
  // candidate belongs to it.
  save_model(s);
  return go_on;
}

int FpBitEngine::check(OptSearch* const* first, OptSearch* const* last) {
  const std::size_t depth = env_->num_backtrack_points();
  if (!env_->get_config().solver_enabled) return -1;
  if (first == last) return -1;
  reset_model();
  auto unwind = [&] {
    // An exception can leave from inside a nested point of the search, so this pops down to the
    // recorded depth rather than a fixed number of times.
    while (env_->num_backtrack_points() > depth)
      env_->pop_backtrack_point();
  };
  int r;
  try {
    env_->push_backtrack_point();
    r = do_search(*first);
    env_->pop_backtrack_point();
  } catch (const TerminationTest::terminated& t) {
    // The plain checks set the environment's interrupted flag; the best
    // model found so far stays the current one.
    unwind();
    if (saved_model_ != nullptr) restore_model();
    reset_model();
    throw TerminationTest::terminated(t);
  } catch (const Exception& e) {
    unwind();
    reset_model();
    throw Exception(e.what());
  }
  reset_model();
  return r;
}

int FpBitEngine::start(OptSearch* s, bool* done) {
  *done = true;
  const Term_* t = s->get_objective()->term;
  // The qualified name calls the base class check directly, whatever OptEnvironment overrides.
  int r = env_->Environment::check();
  if (r == -1) return -1;
  if (r == 0) {
    s->search_step_unsat();
    return 0;
  }
  // Stopping here still answers 1, since a model was found; done stays true, so the caller skips
  // its bit loop.
  if (!do_store_solution(s, t)) return 1;
  unsigned long e = 0, m = 0;
  widths(s, &e, &m);
  QNumber bits(0);
  const Term_* v = get_model_value(t);
  const bool nan = v != nullptr && tm_->is_number(v->get_symbol(), &bits) &&
                   IEEEFloat::from_bits(bits, IEEEFloat::format(e, m)).is_nan();
  // This relies on an equality under which NaN equals itself. With the IEEE comparison, where NaN
  // differs even from itself, the negation would exclude nothing.
  env_->assert_formula(tm_->make_not(tm_->make_equal(t, tm_->make_fp_nan(e, m))));
  // A first model with a proper number also satisfies the new assertion, so it is kept without
  // another check. Only a NaN model has to be replaced before the bit loop can read from it.
  if (nan) {
    r = env_->Environment::check();
    if (r == -1) return -1;
    if (r == 0) {
      // NaN was the only value.
      s->search_step_unsat();
      return 1;
    }
    if (!do_store_solution(s, t)) return 1;
  }
  *done = false;
  return 1;
}

// ---------------------------------------------------------------------------
// OFPBS

std::size_t OFPBSEngine::do_init_search(OptSearch* s, std::vector<const Term_*>& attrs) {
  unsigned long e = 0, m = 0;
  widths(s, &e, &m);
  const std::size_t n = e + m;
  attrs.clear();
  attrs.reserve(n + 1);
  const Term_* bits = tm_->make_fp_as_ieeebv(s->get_objective()->cost);
  const Term_* one = tm_->make_bv_number(1, 1);
  const Term_* defs = tm_->get_true_term();
  // Counting i downwards puts the sign at position 0 of attrs, so position k holds bit n - k. The
  // number in the symbol's name is the bit index i, not the position.
  for (std::size_t i = n + 1; i-- > 0;) {
    const Term_* a = tm_->make_constant(
        tm_->make_unique_symbol(".ofpbs_dynattr_" + std::to_string(i), tm_->get_bool_type()));
    const Term_* bit = tm_->make_equal(tm_->make_bv_extract(i, i, bits), one);
    // The two clauses together say that a is true exactly when the bit is 1, so fixing a as an
    // assumption fixes the bit.
    defs = tm_->make_and(defs, tm_->make_and(tm_->make_or(tm_->make_not(a), bit),
                                             tm_->make_or(a, tm_->make_not(bit))));
    attrs.push_back(a);
  }
  env_->assert_formula(defs);
  return n + 1;
}

OFPBSEngine::attractor OFPBSEngine::init_expected_values(std::vector<bool>& expected, int goal,
                                                         unsigned long e, unsigned long m) {
  expected.clear();
  expected.reserve(e + m + 1);
  const bool minimize = goal == Objective::MINIMIZE;
  // For e = 2 and m = 2 minimising gives 1 11 00, minus infinity, and maximising gives 0 11 00,
  // plus infinity.
  expected.push_back(minimize);
  expected.insert(expected.end(), e, true);
  expected.insert(expected.end(), m, false);
  return minimize ? MINUS_INF : PLUS_INF;
}

bool OFPBSEngine::update_expected_values(std::vector<bool>& expected, attractor& a, bool f,
                                         std::size_t k, unsigned long e, unsigned long m) {
  expected[k] = f;
  const std::size_t n = e + m;
  // Both ends are included, and positions past the last bit are ignored.
  auto fill = [&](std::size_t from, std::size_t to, bool v) {
    for (std::size_t j = from; j <= to && j <= n; ++j)
      expected[j] = v;
  };
  const bool sign = k == 0, exponent = k >= 1 && k <= e;
  if (a == MINUS_INF || a == PLUS_INF) {
    const bool minus = a == MINUS_INF;
    // Minimising with the sign forced to 0 turns 1 11 00 into 0 00 00: among positive values the
    // smallest magnitude is best. The significand preferences are still 0 from the start, so only
    // the exponent is rewritten.
    if (sign && f == !minus) {
      // The sign cannot point the goal's way: head for the zero.
      a = minus ? PLUS_ZERO : MINUS_ZERO;
      fill(1, e, false);
      return true;
    }
    // Minimising with the first exponent bit forced to 0 turns 1 11 00 into 1 01 11. The later
    // exponent bits already prefer 1; the significand, which had to be 0 for an infinity, now
    // prefers 1 as well.
    if (exponent && !f) {
      // No infinity: head for the greatest finite magnitude.
      a = minus ? MINUS_MAX : PLUS_MAX;
      fill(e + 1, n, true);
      return true;
    }
    // Under an infinity attractor all exponent bits are 1, and a 1 in the significand would then
    // spell NaN. No class of value is left to head for, and the caller ends its loop.
    if (!sign && !exponent && f) {
      a = NO_ATTRACTOR;
      return true;
    }
  }
  return false;
}

void OFPBSEngine::do_set_polarity_and_branching(const std::vector<const Term_*>& attrs,
                                                const std::vector<bool>& expected,
                                                std::size_t start, unsigned long e, unsigned long,
                                                attractor a) {
  const auto& fp = env_->get_config().theory.fp;
  if (!fp.opt_bit_phases && !fp.opt_bit_branching) return;
  std::size_t last = attrs.size() - 1;
  // In partial mode only bits whose preference is not likely to be rewritten soon are handed over:
  // the sign alone at first, then the rest of the exponent while an infinity is still the aim.
  if (fp.opt_partial_bits) {
    if (start == 0)
      last = 0;
    else if ((a == MINUS_INF || a == PLUS_INF) && start < e)
      last = e;
  }
  for (std::size_t k = start; k <= last; ++k)
    env_->add_preferred_for_branching(attrs[k], fp.opt_bit_phases ? (expected[k] ? l_True : l_False)
                                                                  : l_Undef);
  if (!fp.opt_bit_branching) env_->clear_preferred_for_branching();
}

int OFPBSEngine::do_ofpbs_search(OptSearch* s) {
  unsigned long e = 0, m = 0;
  widths(s, &e, &m);
  std::vector<const Term_*> attrs;
  std::vector<bool> expected;
  const std::size_t n = do_init_search(s, attrs);
  attractor a = init_expected_values(expected, s->get_objective()->goal, e, m);
  s->search_start();
  // The constants are defined and their preferences set before start runs, so that the first model
  // already gives each of them a value.
  do_set_polarity_and_branching(attrs, expected, 0, e, m, a);
  bool done = false;
  const int r0 = start(s, &done);
  if (done) return r0;
  const Term_* t = s->get_objective()->term;
  std::vector<TheoryLit> lits;
  for (std::size_t k = 0; k < n; ++k) {
    const bool v = get_model_value(attrs[k]) == tm_->get_true_term();
    // The current model satisfies every literal in lits, so a bit that already has its preferred
    // value is settled without a solver call.
    if (v == expected[k]) {
      lits.emplace_back(attrs[k], !v);
      continue;
    }
    lits.emplace_back(attrs[k], !expected[k]);
    do_set_polarity_and_branching(attrs, expected, k, e, m, a);
    const int r = env_->check_with_assumptions(lits);
    if (r == -1) return -1;
    if (r == 1) {
      if (!do_store_solution(s, t)) return 1;
      if (a == NO_ATTRACTOR) break;
    } else {
      // The preferred value contradicts the settled bits, so the opposite one, which the saved
      // model has, is forced. That model must be restored before the next bit is read, as the
      // failed check left none that fits.
      lits.back() = TheoryLit(attrs[k], !v);
      restore_model();
      update_expected_values(expected, a, v, k, e, m);
      if (a == NO_ATTRACTOR) break;
    }
  }
  // The last model is optimal.
  s->search_step_unsat();
  return 1;
}

// ---------------------------------------------------------------------------
// OFPBLS

void OFPBLSEngine::update_fp_piv(int goal, std::vector<bool>& p, unsigned long e, unsigned long m,
                                 std::size_t i, bool refuted) {
  const std::size_t n = e + m;
  const bool minimize = goal == Objective::MINIMIZE;
  if (i == 0) {
    // -0 when minimising, +0 when maximising.
    p.assign(n + 1, false);
    p[n] = minimize;
    return;
  }
  const std::size_t k = n - i;
  // The bit proposed in the previous step is k + 1. It was refuted as proposed, so its opposite is
  // now settled before bit k is tried.
  if (refuted) p[k + 1] = !p[k + 1];
  const bool negative = p[n];
  // Away from zero is better: the least pattern with bit k set; else the
  // greatest with bit k clear.
  const bool outward = negative == minimize;
  // Minimising with e = 2 and m = 2, an accepted 1 00 00 leads to 1 10 00, which is -2; if that is
  // refuted, the next pivot is 1 01 00, which is -1. If the sign itself was refuted, the pivot
  // becomes 0 01 11, which is 1.75.
  p[k] = outward;
  for (std::size_t b = 0; b < k; ++b)
    p[b] = !outward;
  bool exponent_full = true;
  for (std::size_t b = m; b < m + e; ++b)
    exponent_full = exponent_full && p[b];
  // An infinity rather than a NaN where the significand allows it.
  if (exponent_full)
    for (std::size_t b = 0; b < std::min<std::size_t>(k, m); ++b)
      p[b] = false;
}

int OFPBLSEngine::do_ofpbls_search(OptSearch* s) {
  unsigned long e = 0, m = 0;
  widths(s, &e, &m);
  s->search_start();
  bool done = false;
  const int r0 = start(s, &done);
  if (done) return r0;
  const Term_* t = s->get_objective()->term;
  const int goal = s->get_objective()->goal;
  const IEEEFloat::format f(e, m);
  std::vector<bool> pivot;
  bool refuted = false;
  for (std::size_t i = 0; i <= e + m; ++i) {
    update_fp_piv(goal, pivot, e, m, i, refuted);
    const QNumber bits = pattern_value(pivot);
    // With the full exponent accepted and larger magnitudes being better, setting a significand
    // bit gives a NaN pattern. The value held is then already the goal's infinity, which nothing
    // can beat.
    if (IEEEFloat::from_bits(bits, f).is_nan()) break;
    const Term_* c = tm_->make_fp_bits_number(bits, e, m);
    const Term_* g = s->make_not_worse_than(c);
    // The current model already meets the bound, so asserting it keeps that model valid and saves
    // a check.
    if (get_model_value(g) == tm_->get_true_term()) {
      env_->assert_formula(g);
      refuted = false;
      continue;
    }
    env_->push_backtrack_point();
    env_->assert_formula(g);
    const int r = env_->Environment::check();
    if (r == 0) {
      env_->pop_backtrack_point();
      // The refutation holds outside the popped point too, so its opposite can be asserted for the
      // rest of the search.
      env_->assert_formula(s->make_worse_than(c));
      restore_model();
      refuted = true;
    } else if (r == 1) {
      // The solution is stored before the pop, while the new model is current, and restored after
      // it. The popped bound is not asserted again: later pivots are at least as good, so their
      // bounds imply it.
      const bool go_on = do_store_solution(s, t);
      env_->pop_backtrack_point();
      restore_model();
      if (!go_on) return 1;
      refuted = false;
    } else {
      env_->pop_backtrack_point();
      return -1;
    }
  }
  s->search_step_unsat();
  return 1;
}

} // namespace qrx::opt
