// The lemma builders of the linearisation: valid facts about an
// uninterpreted function that stands for a non-linear operation, as
// formulas over its applications. Every inequality is a less-or-equal atom
// or its negation; A -> B is !A | B. A builder checks nothing against a
// model and keeps no state: each call returns a new vector of lemmas.
//
//   qrx::ic3::MultAxioms ax(&logger, &tm, fmul);
//   ax.add_zero = true;
//   auto init = ax.make_initial_axioms(p);       // p = fmul(x, y)
//   auto tan = ax.make_tangent_lemma(p, a, b);   // the tangent planes at (a, b)
//   auto mono = ax.make_monotone_lemma(p, q);
#pragma once

#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/TermManager.h"

#include <vector>

namespace qrx::ic3 {

class FunctionAxioms {
public:
  using Terms = std::vector<const Term_*>;

  FunctionAxioms(Logger* logger, TermManager* manager, const Symbol* symbol)
      : logger(logger), manager(manager), symbol(symbol) {}

  virtual Terms make_initial_axioms(const Term_* t) = 0;

  const Term_* make_leq(const Term_* u, const Term_* v) { return manager->make_leq(u, v); }
  const Term_* make_geq(const Term_* u, const Term_* v) { return manager->make_leq(v, u); }
  const Term_* make_lt(const Term_* u, const Term_* v) {
    return manager->make_not(manager->make_leq(v, u));
  }
  const Term_* make_gt(const Term_* u, const Term_* v) {
    return manager->make_not(manager->make_leq(u, v));
  }
  const Term_* make_eq(const Term_* u, const Term_* v);
  const Term_* make_impl(const Term_* a, const Term_* b) {
    return manager->make_or(manager->make_not(a), b);
  }
  const Term_* make_num(const QNumber& c) { return manager->make_number(c); }
  // ite(0 <= t, t, -1 * t).
  const Term_* make_abs(const Term_* t);
  // m * x + q.
  const Term_* slope_line_formula(const Term_* x, const QNumber& m, const QNumber& q);
  // The line through (x0, fx0) with slope m over the first argument of t.
  const Term_* make_tangent(const Term_* t, const QNumber& x0, const QNumber& fx0,
                            const QNumber& m);
  // The line through (x1, f1) and (x2, f2), x1 != x2, over the first
  // argument of t.
  const Term_* make_secant(const Term_* t, const QNumber& x1, const QNumber& f1, const QNumber& x2,
                           const QNumber& f2);
  const Term_* fun_app(const Term_* a);
  const Term_* fun_app(const Term_* a, const Term_* b);

  Logger* logger;
  TermManager* manager;
  const Symbol* symbol;

protected:
  ~FunctionAxioms() = default;
};

// The lemmas of the abstract multiplication f(x, y). With an integer
// product function fmul_int, the applications to two integer factors use
// it and every other one fmul, as the abstraction made them.
class MultAxioms : public FunctionAxioms {
public:
  MultAxioms(Logger* logger, TermManager* manager, const Symbol* fmul,
             const Symbol* fmul_int = nullptr)
      : FunctionAxioms(logger, manager, fmul), fmul_int(fmul_int) {}

  // t itself for a square f(x, x), else the base's absolute value.
  const Term_* make_abs(const Term_* t);
  // The families switched on, in the order commutative, sign, zero,
  // neutral, proportionality (15 lemmas for f(x, y) with all on).
  Terms make_initial_axioms(const Term_* p) override;
  Terms make_commutative_lemma(const Term_* p);
  Terms make_sign_lemma(const Term_* p);
  Terms make_zero_lemma(const Term_* p);
  Terms make_neutral_lemma(const Term_* p);
  Terms make_propotionality_lemma(const Term_* p);
  // b * x + a * y - a * b.
  const Term_* make_tangent_plane(const Term_* p, const QNumber& a, const QNumber& b);
  // 6 lemmas for distinct factors; for a square 3 when a = b, else 7.
  Terms make_tangent_lemma(const Term_* p, const QNumber& a, const QNumber& b);
  // 2 lemmas for two squares, else 6, 7 or 8; none for p = q.
  Terms make_monotone_lemma(const Term_* p, const Term_* q);

  bool add_commutative = false;
  bool add_sign = false;
  bool add_zero = false;
  bool add_neutral = false;
  bool add_proportionality = false;

private:
  const Symbol* fmul_int;
  bool is_square(const Term_* t) const {
    return (t->get_symbol() == symbol || (fmul_int != nullptr && t->get_symbol() == fmul_int)) &&
           t->get_child(0) == t->get_child(1);
  }
  const Term_* product(const Term_* a, const Term_* b);
  // The four lemmas for p = f(s, v), q = f(s, v') with the shared factor s.
  void shared_factor_lemmas(Terms& out, const Term_* p, const Term_* q, const Term_* s,
                            const Term_* v, const Term_* v2);
};

} // namespace qrx::ic3
