// Random floating-point literals for the differential tests of the
// floating-point engines, and the check that a model makes them true when
// IEEEFloat evaluates them.
//
//   qrx_test::FpGen gen{tm, rng, 5, 10, {x0, x1, x2}, r};
//   const Term_* a = gen.atom();
//   qrx_test::expect_literals_hold(tm, lits, model, r, value_of_r);
#pragma once

#include "fp_support.h"

#include "qrx/fp/FpTerms.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qrx_test {

// Random floating-point terms and literals of one format over the
// variables x0, x1, x2 and the rounding-mode variable r. No fp.min and
// fp.max: z3 leaves their value on zeros of both signs open. With
// interval_ops set, only the operators and predicates that interval
// propagation handles: no square root, rounding to an integral, absolute
// value, fp.isNegative or fp.isPositive.
struct FpGen {
  qrx::TermManager& tm;
  std::mt19937& rng;
  unsigned long e, s;
  std::vector<const Term_*> vars;
  const Term_* rm_var;
  bool interval_ops = false;
  int depth = 2; // of the sides of an atom

  const Term_* rounding() {
    const unsigned k = rng() % 6;
    return k < 4 ? rounding_term(tm, Mode(k)) : rm_var;
  }
  // A random pattern; a NaN pattern becomes the canonical NaN.
  const Term_* number() {
    const Fmt f(e, s);
    IEEEFloat v = IEEEFloat::from_bits(QNumber(long(rng() % (1ul << (1 + e + s)))), f);
    if (v.is_nan()) v.self_nan();
    return tm.make_fp_bits_number(v.get_bits(), e, s);
  }
  const Term_* term(int depth) {
    const unsigned k = depth == 0 ? 0 : rng() % 10;
    if (k <= 2) return rng() % 4 == 0 ? number() : vars[rng() % vars.size()];
    const Term_* a = term(depth - 1);
    switch (k) {
    case 3:
      return tm.make_fp_add(rounding(), a, term(depth - 1));
    case 4:
      return tm.make_fp_sub(rounding(), a, term(depth - 1));
    case 5:
      return tm.make_fp_mul(rounding(), a, term(depth - 1));
    case 6:
      return tm.make_fp_div(rounding(), a, term(depth - 1));
    case 7:
      if (interval_ops) return tm.make_fp_add(rounding(), a, term(depth - 1));
      return rng() % 2 ? tm.make_fp_sqrt(rounding(), a) : tm.make_fp_round_to_int(rounding(), a);
    case 8:
      return tm.make_fp_neg(a);
    default:
      return interval_ops ? tm.make_fp_mul(rounding(), a, term(depth - 1)) : tm.make_fp_abs(a);
    }
  }
  const Term_* atom() {
    const Term_* a = term(depth);
    switch (rng() % 8) {
    case 0:
      return tm.make_fp_lt(a, term(depth));
    case 1:
      return tm.make_fp_le(a, term(depth));
    case 2:
      return tm.make_fp_equal(a, term(depth));
    case 3:
      return tm.make_equal(a, term(depth));
    case 4:
      return rng() % 2 ? tm.make_fp_isnan(a) : tm.make_fp_isinf(a);
    case 5:
      return rng() % 2 ? tm.make_fp_iszero(a) : tm.make_fp_issubnormal(a);
    case 6:
      if (rng() % 2) return tm.make_fp_isnormal(a);
      return interval_ops ? tm.make_fp_le(a, term(depth)) : tm.make_fp_isneg(a);
    default:
      if (rng() % 2) return interval_ops ? tm.make_fp_lt(a, term(depth)) : tm.make_fp_ispos(a);
      return tm.make_equal(rm_var, rounding());
    }
  }
};

// t with every term of `from` replaced by the matching term of `to`.
inline const Term_* substitute(qrx::TermManager& tm, const Term_* t,
                               const std::vector<const Term_*>& from,
                               const std::vector<const Term_*>& to) {
  for (std::size_t i = 0; i < from.size(); ++i)
    if (t == from[i]) return to[i];
  if (t->get_arity() == 0) return t;
  std::vector<const Term_*> args;
  for (unsigned long i = 0; i < t->get_arity(); ++i)
    args.push_back(substitute(tm, t->get_child(i), from, to));
  return tm.make_term(t->get_symbol(), args);
}

// Every literal (an atom or its negation) is true under the values of the
// floating-point variables and the concrete mode r of the rounding-mode
// variable rm.
inline void expect_literals_hold(qrx::TermManager& tm, const std::vector<const Term_*>& lits,
                                 const qrx::fp::FpModel& model, const Term_* rm, const Term_* r) {
  ASSERT_TRUE(qrx::fp::is_concrete_rounding(tm, r)) << r->to_str();
  const std::vector<const Term_*> from{rm}, to{r};
  for (const Term_* l : lits) {
    // The simplifier folds no equality of rounding modes: two constants
    // are equal when they are the same term.
    const Term_* atom = tm.get_tag(l->get_symbol()) == qrx::SymbolTag::NOT ? l->get_child(0) : l;
    const Term_* v = substitute(tm, atom, from, to);
    // A folding manager may already have decided it.
    if (v == tm.get_true_term() || v == tm.get_false_term()) {
    } else if (qrx::TermManager::type_of(atom->get_child(0)) == tm.get_fprounding_type()) {
      v = v->get_child(0) == v->get_child(1) ? tm.get_true_term() : tm.get_false_term();
    } else {
      v = qrx::fp::evaluate_with_model(tm, model, v);
    }
    if (atom != l && v != nullptr)
      v = v == tm.get_true_term() ? tm.get_false_term() : tm.get_true_term();
    ASSERT_EQ(v, tm.get_true_term()) << l->to_str() << " is " << (v ? v->to_str() : "null");
  }
}

} // namespace qrx_test
