/*
 * Defines logarithm, arc sine and power applications through side constraints over their inverses,
 * exponentials and products, each guarded by the range where it holds. The power encoder first
 * tries an exact root, then falls back to a case split on base and exponent. In that split it
 * calls the logarithm and congruence encoders directly on the helper terms it makes, so their
 * constraints land in the same side list.
 */
#include "qrx/encoders/TranscendentalEncoders.h"

#include "qrx/encoders/ArithEncoders.h"

#include <cstdint>

namespace qrx {

namespace {

// (not c) or (t = v).
const Term_* if_then_equal(TermManager& mgr, const Term_* c, const Term_* t, const Term_* v) {
  return mgr.make_or(mgr.make_not(c), mgr.make_equal(t, v));
}

// n when e is the numeral 1/n for a positive n of 32 bits, else 0.
long root_degree(TermManager& mgr, const Term_* e) {
  QNumber q;
  if (!mgr.is_number(e->get_symbol(), &q) || !(QNumber(0) < q)) return 0;
  const QNumber n = QNumber(1) / q;
  if (!n.is_integer() || QNumber(INT32_MAX) < n) return 0;
  if (!(QNumber(1) / n == q)) return 0;
  return n.small_num();
}

} // namespace

// For u <= 0 the first disjunct holds and log(u) is left unconstrained.
bool LogEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                            std::vector<const Term_*>& side, ConstraintEncoder::TermSet&) {
  const Term_* u = t->get_child(0);
  side.push_back(
      mgr.make_or(mgr.make_leq(u, mgr.make_number(0)), mgr.make_equal(mgr.make_exp(t), u)));
  return true;
}

bool ASinEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                             std::vector<const Term_*>& side, ConstraintEncoder::TermSet&) {
  const Term_* u = t->get_child(0);
  const Term_* in_range =
      mgr.make_and(mgr.make_leq(mgr.make_number(-1), u), mgr.make_leq(u, mgr.make_number(1)));
  side.push_back(mgr.make_or(mgr.make_not(in_range), mgr.make_equal(mgr.make_sin(t), u)));
  return true;
}

bool PowEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                            std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) {
  const Term_* x = t->get_child(0);
  const Term_* e = t->get_child(1);
  const Term_* zero = mgr.make_number(0);
  // For 1/3 this adds x = t * t * t. An even degree needs the guard 0 <= x: an unguarded x = t * t
  // would rule out every negative x.
  if (const long n = root_degree(mgr, e); n > 0) {
    const Term_* power = t;
    for (long k = 1; k < n; ++k)
      power = mgr.make_times(power, t);
    if (n % 2 == 0)
      side.push_back(if_then_equal(mgr, mgr.make_leq(zero, x), x, power));
    else
      side.push_back(mgr.make_equal(x, power));
    return true;
  }
  const Term_* x_zero = mgr.make_equal(x, zero);
  const Term_* e_zero = mgr.make_equal(e, zero);
  side.push_back(if_then_equal(mgr, mgr.make_and(x_zero, mgr.make_not(e_zero)), t, zero));
  LogEncoder log;
  const Term_* l1 = mgr.make_log(x);
  log(mgr, l1, out, side, added);
  side.push_back(if_then_equal(mgr, mgr.make_not(mgr.make_leq(x, zero)), t,
                               mgr.make_exp(mgr.make_times(l1, e))));
  // With x = -2 and e = 3, e2 is exp(3 * log(2)) = 8 and the odd case gives t = -8; with e = 2 the
  // even case gives 4.
  if (TermManager::type_of(e) == mgr.get_int_type()) {
    // A negative base: the sign of the power follows the parity of e. The
    // parity is an integer congruence; for a rational exponent it would
    // force e to be an integer, so a negative base is left open there.
    const Term_* even = mgr.make_int_modular_congruence(QNumber(2), e, zero);
    IntModCongrEncoder parity;
    parity(mgr, even, out, side, added);
    const Term_* minus_one = mgr.make_number(-1);
    const Term_* l2 = mgr.make_log(mgr.make_times(minus_one, x));
    log(mgr, l2, out, side, added);
    const Term_* e2 = mgr.make_exp(mgr.make_times(l2, e));
    const Term_* negative = mgr.make_not(mgr.make_leq(zero, x));
    side.push_back(if_then_equal(mgr, mgr.make_and(negative, even), t, e2));
    side.push_back(if_then_equal(mgr, mgr.make_and(negative, mgr.make_not(even)), t,
                                 mgr.make_times(minus_one, e2)));
  }
  // When x and e are both zero no constraint of this split applies, and the value stays open.
  side.push_back(
      if_then_equal(mgr, mgr.make_and(mgr.make_not(x_zero), e_zero), t, mgr.make_number(1)));
  const Term_* power = x;
  // On entry to round i, power is x^i, so e = 3 gives t = x * x * x without any exponential. This
  // holds for negative x too, even when e is not of integer type.
  for (int i = 1; i <= 5; ++i) {
    side.push_back(if_then_equal(mgr, mgr.make_equal(e, mgr.make_number(i)), t, power));
    power = mgr.make_times(power, x);
  }
  // The nested encoders were handed the same out; clearing it keeps a replacement of a helper term
  // from being taken for one of t.
  out = nullptr;
  return true;
}

} // namespace qrx
