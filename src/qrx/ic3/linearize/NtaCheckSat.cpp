// Whether an abstract counterexample is already a real one: with every
// variable and product fixed to its model value and every transcendental
// application free within rigorous bounds of the real function at its
// argument's value (pi within Machin's bounds), a solver of its own looks
// for values that falsify the counterexample's assignment. None: the
// assignment holds for the real functions too.
#include "qrx/env/Environment.h"
#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/linearize/LinearizationRefiner.h"
#include "qrx/ic3/linearize/NtaRefiner.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/terms/TermOutput.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>
#include <memory>

namespace qrx::ic3 {

bool NtaRefiner::contains_shift_vars(const TermManager* tm, const Term_* t,
                                     const hsh::HashSet<const Term_*>& vars) {
  bool found = false;
  std::vector<bool> marks;
  TermWalk walk(marks);
  walk.run(
      t,
      [&](const Term_* u) {
        if (found) return false;
        if (u->get_arity() == 0 && tm->is_constant(u->get_symbol()) && vars.count(u) != 0)
          found = true;
        return !found;
      },
      [](const Term_*) {});
  return found;
}

namespace {

// Bounds of sin(x) for the real pi within (plb, pub), from the two
// reductions of x into one period. The true reduction lies between them
// when both use the same period; the sine may peak between them, and an
// end beyond plb may lie past pi, where only |sin e| < |pi - |e|| is known.
QBounds reduced_sin_bounds(na::PowerSeriesApproximator& ps, unsigned prec, const QNumber& x,
                           const QNumber& plb, const QNumber& pub) {
  const QNumber m1 = NtaRefiner::shift_number(x, plb);
  const QNumber m2 = NtaRefiner::shift_number(x, pub);
  if (m1 != m2) return {QNumber(-1), QNumber(1)};
  const QNumber x1 = x - QNumber(2) * m1 * plb;
  const QNumber x2 = x - QNumber(2) * m2 * pub;
  const auto at = [&](const QNumber& e) -> QBounds {
    const QNumber a = QNumber::abs(e);
    if (a < plb) return ps.maclaurin_sin_bounds(e, prec);
    const QNumber r = std::max(a - plb, pub - a);
    return {-r, r};
  };
  const QBounds b1 = at(x1);
  const QBounds b2 = at(x2);
  QNumber lo = std::min(b1.first, b2.first);
  QNumber hi = std::max(b1.second, b2.second);
  const QNumber& a = std::min(x1, x2);
  const QNumber& b = std::max(x1, x2);
  const QNumber two(2);
  if (a <= pub / two && plb / two <= b) hi = QNumber(1);
  if (a <= -(plb / two) && -(pub / two) <= b) lo = QNumber(-1);
  return {lo, hi};
}

} // namespace

bool NtaRefiner::try_check_sat(std::size_t k, bool main) {
  TermManager* tm = owner->tm;
  Unroller* un = owner->unroller;
  const NtaAbstractor& nta = owner->abstractor->nta;
  std::unique_ptr<Environment> env(new Environment(&owner->solver_config, false));
  options->watch(env.get());
  TermManager* fm = env->get_term_manager();
  std::vector<const Symbol*> syms;
  // The products first and last (real, integer), the transcendental
  // functions between them.
  const NraAbstractor& nra = owner->abstractor->nra;
  fm->copy_symbols(tm, {nra.fmul, nta.fexp, nta.fsin, nta.cos, nta.tan, nta.flog, nra.fmul_int},
                   syms);
  hsh::HashSet<const Term_*> shift_vars;
  for (std::size_t j = 0; j <= k; ++j)
    for (const auto& [s, t] : fsin_map)
      shift_vars.insert(un->at_time(t->get_child(0), static_cast<int>(j)));
  const std::vector<const Term_*>& lits =
      options->linearization.refine_sat_strategy_reduced_assignment ? owner->reduced_assignment
                                                                    : owner->bool_assignment;
  const Term_* phi = fm->get_true_term();
  for (const Term_* l : lits)
    if (!contains_shift_vars(tm, l, shift_vars)) phi = fm->make_and(phi, fm->copy_term(tm, l));
  std::vector<const Term_*> vars;
  collect_vars(*fm, {phi}, vars);
  std::vector<std::vector<const Term_*>> apps;
  for (const Symbol* s : syms)
    apps.push_back(collect_applications(*fm, phi, s));
  TermManager::TermMap fun_vars;
  for (std::size_t i = 1; i + 1 < apps.size(); ++i)
    for (const Term_* a : apps[i])
      fun_vars[a] = fm->make_constant(fm->make_unique_symbol(".fun_newvar", fm->get_real_type()));
  const Term_* pi_const = pi_term();
  TermManager::TermMap guess;
  bool pi_occurs = false;
  for (const Term_* v : vars) {
    const Term_* vo = tm->copy_term(fm, v);
    if (un->untime(vo) == pi_const) {
      pi_occurs = true;
      continue;
    }
    guess[v] = fm->copy_term(tm, owner->get_model_value(vo, main));
  }
  for (const std::vector<const Term_*>* products : {&apps.front(), &apps.back()})
    for (const Term_* m : *products)
      guess[m] = fm->copy_term(tm, owner->get_model_value(tm->copy_term(fm, m), main));
  const Term_* bounds = fm->get_true_term();
  const auto within = [&](const Term_* v, const QBounds& b) {
    if (b.first == b.second) {
      bounds = fm->make_and(bounds, fm->make_equal(v, fm->make_number(b.first)));
      return;
    }
    bounds = fm->make_and(bounds, fm->make_not(fm->make_leq(v, fm->make_number(b.first))));
    bounds = fm->make_and(bounds, fm->make_not(fm->make_leq(fm->make_number(b.second), v)));
  };
  const auto arg_value = [&](const Term_* a) {
    return owner->get_model_num(tm->copy_term(fm, a->get_child(0)), main);
  };
  // An argument that holds pi has its model value at the model's pi, not
  // at the real one: such an application keeps only the range of its
  // function.
  const auto mentions_pi = [&](const Term_* a) {
    std::vector<const Term_*> vs;
    collect_vars(*tm, {tm->copy_term(fm, a)}, vs);
    return std::any_of(vs.begin(), vs.end(),
                       [&](const Term_* v) { return un->untime(v) == pi_const; });
  };
  const auto range_only = [&](const Term_* f, bool sine) {
    const Term_* zero = fm->make_number(0);
    if (sine)
      bounds = fm->make_and(bounds, fm->make_and(fm->make_leq(fm->make_number(-1), f),
                                                 fm->make_leq(f, fm->make_number(1))));
    else
      bounds = fm->make_and(bounds, fm->make_not(fm->make_leq(f, zero)));
  };
  for (const Term_* e : apps[1])
    if (mentions_pi(e))
      range_only(fun_vars[e], false);
    else
      within(fun_vars[e], approximator.maclaurin_exp_bounds(
                              arg_value(e), static_cast<unsigned>(std::max(1, exp_precision))));
  if (!apps[2].empty() || pi_occurs) {
    const QNumber plb = get_pi_lb();
    const QNumber pub = get_pi_ub();
    const Term_* pi0 = fm->copy_term(tm, un->at_time(pi_const, 0));
    within(pi0, {plb, pub});
    for (std::size_t j = 1; j <= k; ++j)
      bounds = fm->make_and(
          bounds,
          fm->make_equal(pi0, fm->copy_term(tm, un->at_time(pi_const, static_cast<int>(j)))));
    const unsigned prec = static_cast<unsigned>(std::max(1, trig_precision));
    for (const Term_* s : apps[2])
      if (mentions_pi(s))
        range_only(fun_vars[s], true);
      else
        within(fun_vars[s], reduced_sin_bounds(approximator, prec, arg_value(s), plb, pub));
  }
  env->assert_formula(bounds);
  std::vector<bool> marks;
  const Term_* g = fm->substitute(phi, fun_vars, marks, false);
  std::vector<bool> marks2;
  g = fm->substitute(g, guess, marks2, false);
  IC3_LOG(5) << "universal bounds: " << outterm(*fm, bounds) << endlog;
  IC3_LOG(5) << "phi(guess): " << outterm(*fm, g) << endlog;
  env->assert_formula(fm->make_not(g));
  return env->check() == 0;
}

} // namespace qrx::ic3
