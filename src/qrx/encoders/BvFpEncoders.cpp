/*
 * These encoders append clauses over bit-vector, integer and floating-point terms to side. The
 * integer conversions weigh the bits of a vector through bv_value_sum; the others introduce
 * uninterpreted functions named by operator and size, so that equal arguments get equal values in
 * the cases left open. Only the floating-point to bit-vector encoder sets out and so has its term
 * replaced. The caches of function symbols are emptied through forget() once the term manager may
 * have freed them.
 */
#include "qrx/encoders/BvFpEncoders.h"

#include <string>

namespace qrx {

namespace {

QNumber pow2(unsigned long k) {
  QNumber r;
  BVNumber::pow2(k, r);
  return r;
}

unsigned long bv_width(TermManager& mgr, const Term_* t) {
  unsigned long w = 0;
  mgr.is_bv_type(TermManager::type_of(t), &w);
  return w;
}

std::string uf_name(SymbolTag::tag tag) {
  return ".uf." + SymbolTag::to_str(tag) + ".";
}

} // namespace

const Term_* bv_bit_set(TermManager& mgr, const Term_* v, unsigned long i) {
  return mgr.make_equal(mgr.make_bv_extract(i, i, v), mgr.make_bv_number(1, 1));
}

// Bit i contributes 2^i or 0, so for w = 3 the vector 101 gives 1 + 0 + 4 = 5.
const Term_* bv_value_sum(TermManager& mgr, const Term_* v, unsigned long w,
                          std::vector<const Term_*>& side) {
  const Term_* zero = mgr.make_number(0);
  const Term_* sum = zero;
  for (unsigned long i = 0; i < w; ++i) {
    const Term_* c = bv_bit_set(mgr, v, i);
    const Term_* bit = mgr.make_number(pow2(i));
    const Term_* ite = mgr.make_term_ite(c, bit, zero);
    // The if-then-else may have simplified to one of its branches when the bit is known, and then
    // there is nothing to define. Otherwise both clauses are needed here: the encoder's walk
    // covers the formula, not the side constraints, so no later step of that call would define
    // this term.
    if (mgr.is_term_ite(ite->get_symbol())) {
      side.push_back(mgr.make_or(mgr.make_not(c), mgr.make_equal(ite, bit)));
      side.push_back(mgr.make_or(c, mgr.make_equal(ite, zero)));
    }
    sum = mgr.make_plus(sum, ite);
  }
  return sum;
}

// One multiplier y >= 0 serves both signs, since only one of the two guarded equations is active.
// For w = 3 and u = 13, t is 101 and 13 = 5 + 8*1; for u = -5, t is 011, its negation 101 has the
// value 5, and 5 = 5 + 8*0. Working with -u keeps y nonnegative for negative u.
bool IntToBvEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                                std::vector<const Term_*>& side,
                                ConstraintEncoder::TermSet& added) {
  const Term_* u = t->get_child(0);
  const Term_* zero = mgr.make_number(0);
  const Term_* g = mgr.make_leq(zero, u);
  const Term_* y = mgr.make_constant(
      mgr.make_symbol(".int2bv_y_" + std::to_string(t->get_id()), mgr.get_int_type()));
  side.push_back(mgr.make_leq(zero, y));
  added.insert(y);
  const unsigned long w = bv_width(mgr, t);
  const Term_* positive = bv_value_sum(mgr, t, w, side);
  const Term_* negative = bv_value_sum(mgr, mgr.make_bv_neg(t), w, side);
  const Term_* k = mgr.make_times(mgr.make_number(pow2(w)), y);
  // When u is a numeral the sign test can simplify to true or false; the clause for the impossible
  // sign is then left out.
  if (g != mgr.get_false_term())
    side.push_back(mgr.make_or(mgr.make_not(g), mgr.make_equal(u, mgr.make_plus(positive, k))));
  if (g != mgr.get_true_term())
    side.push_back(mgr.make_or(
        g, mgr.make_equal(mgr.make_times(mgr.make_number(-1), u), mgr.make_plus(negative, k))));
  return true;
}

bool IntFromBvEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                                  std::vector<const Term_*>& side, ConstraintEncoder::TermSet&) {
  const Term_* v = t->get_child(0);
  const unsigned long w = bv_width(mgr, v);
  // The tag given at construction selects the unsigned reading; any other tag is read as two's
  // complement.
  if (tag_ == SymbolTag::INT_FROM_UBV) {
    const Term_* sum = bv_value_sum(mgr, v, w, side);
    side.push_back(mgr.make_equal(t, sum));
    // The range already follows from the sum, but stated directly it gives the arithmetic side
    // bounds on t without reasoning about the bits.
    side.push_back(mgr.make_leq(mgr.make_number(0), t));
    side.push_back(mgr.make_leq(t, mgr.make_number(pow2(w) - 1)));
    return true;
  }
  // The top bit selects between the value of v and minus the value of its negation. For w = 3 and
  // v = 110, the negation is 010 and t = -2; for v = 100 the negation is 100 again, and t = -4,
  // the lower bound stated below.
  const Term_* sign = bv_bit_set(mgr, v, w - 1);
  const Term_* positive = bv_value_sum(mgr, v, w, side);
  const Term_* negative = bv_value_sum(mgr, mgr.make_bv_neg(v), w, side);
  if (sign != mgr.get_true_term()) side.push_back(mgr.make_or(sign, mgr.make_equal(t, positive)));
  if (sign != mgr.get_false_term())
    side.push_back(mgr.make_or(mgr.make_not(sign),
                               mgr.make_equal(t, mgr.make_times(mgr.make_number(-1), negative))));
  side.push_back(mgr.make_leq(mgr.make_number(-pow2(w - 1)), t));
  side.push_back(mgr.make_leq(t, mgr.make_number(pow2(w - 1) - 1)));
  return true;
}

const Symbol* BvDivEncoder::get_uf_div(TermManager& mgr, unsigned long width) {
  // A reference to the cache slot, so the assignment below also fills the cache. The width is part
  // of the name because functions of different widths have different types.
  const Symbol*& s = uf_cache_[width];
  if (s == nullptr) {
    const Type* bv = mgr.get_bv_type(width);
    s = mgr.make_symbol(uf_name(tag_) + std::to_string(width), mgr.get_function_type({bv}, bv));
  }
  return s;
}

bool BvDivEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                              std::vector<const Term_*>& side, ConstraintEncoder::TermSet&) {
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  const unsigned long w = bv_width(mgr, a);
  const Term_* z = mgr.make_equal(b, mgr.make_bv_number(0, w));
  // A divisor known to be nonzero needs no clause. Only the zero case is constrained here; for
  // other divisors t keeps its usual meaning.
  if (z != mgr.get_false_term())
    side.push_back(mgr.make_or(mgr.make_not(z), mgr.make_equal(t, mgr.make_uninterpreted_function(
                                                                      get_uf_div(mgr, w), {a}))));
  return false;
}

const Symbol* FpMinMaxEncoder::get_uf_minmax(TermManager& mgr, unsigned long e, unsigned long s) {
  const Symbol*& f = uf_cache_[(e << 32) | s];
  if (f == nullptr) {
    const Type* fp = mgr.get_fp_type(e, s);
    f = mgr.make_symbol(uf_name(tag_) + std::to_string(e) + "_" + std::to_string(s),
                        mgr.get_function_type({fp, fp}, fp));
  }
  return f;
}

bool FpMinMaxEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                                 std::vector<const Term_*>& side, ConstraintEncoder::TermSet&) {
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  unsigned long e = 0, s = 0;
  mgr.is_fp_type(TermManager::type_of(a), &e, &s);
  // Equality here tells +0 from -0, so z holds exactly when both are zeros of opposite sign. If z
  // simplifies to false, the term needs nothing.
  const Term_* z = mgr.make_and(mgr.make_not(mgr.make_equal(a, b)),
                                mgr.make_and(mgr.make_fp_iszero(a), mgr.make_fp_iszero(b)));
  if (z == mgr.get_false_term()) return false;
  const Term_* f = mgr.make_uninterpreted_function(get_uf_minmax(mgr, e, s), {a, b});
  side.push_back(mgr.make_or(mgr.make_not(z), mgr.make_equal(t, f)));
  // This needs no guard: f is tied to t only under z, so forcing f to be a zero elsewhere does not
  // restrict t.
  side.push_back(mgr.make_fp_iszero(f));
  return true;
}

// The range test is made on x after rounding with r, not on x itself. With a signed 8-bit target
// and rounding to nearest even, 127.4 becomes 127 and is in range, while 127.5 becomes 128 and is
// not; outside the range the function value is left open.
bool FpToBvEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                               std::vector<const Term_*>& side, ConstraintEncoder::TermSet&) {
  const Term_* r = t->get_child(0);
  const Term_* x = t->get_child(1);
  unsigned long e = 0, s = 0, w = 0;
  const bool is_signed = mgr.is_fp_to_sbv(t->get_symbol(), &e, &s, &w);
  if (!is_signed) mgr.is_fp_to_ubv(t->get_symbol(), &e, &s, &w);
  const Symbol* f = mgr.make_symbol(
      uf_name(tag_) + std::to_string(e) + "_" + std::to_string(s) + "_" + std::to_string(w),
      mgr.get_function_type({TermManager::type_of(r), TermManager::type_of(x)},
                            TermManager::type_of(t)));
  const Term_* applied = mgr.make_uninterpreted_function(f, {r, x});
  const QNumber lo = is_signed ? -pow2(w - 1) : QNumber(0);
  // The upper limit is exclusive, hence the strict comparison below: for 8 bits it is 128 signed
  // and 256 unsigned. A power of two has a short significand, whereas the largest target value may
  // not be exact in the format, as 2^31 - 1 is not in single precision.
  const QNumber hi = is_signed ? pow2(w - 1) : pow2(w);
  const Term_* even = mgr.make_fprounding_even();
  const Term_* lo_fp = mgr.make_fp_rat_number(lo, e, s, even);
  const Term_* hi_fp = mgr.make_fp_rat_number(hi, e, s, even);
  const Term_* rounded = mgr.make_fp_round_to_int(r, x);
  const Term_* in_range = mgr.make_and(
      mgr.make_and(mgr.make_and(mgr.make_fp_le(lo_fp, rounded), mgr.make_fp_lt(rounded, hi_fp)),
                   mgr.make_not(mgr.make_fp_isnan(rounded))),
      mgr.make_not(mgr.make_fp_isinf(rounded)));
  // The original t stays in this clause and gives the function its value inside the range.
  side.push_back(mgr.make_or(mgr.make_not(in_range), mgr.make_equal(applied, t)));
  out = applied;
  return false;
}

} // namespace qrx
