// The calculators of the bit-vector operators: comparisons, bitwise and
// structural operators, arithmetic, shifts and rotations. All numbers are
// arbitrary-precision, so every width behaves the same.
#include "qrx/model/AdHocCalculator.h"

namespace qrx::adhoccalculator {

using termsimpl::BVFold;

namespace {

// Gives the number of values at width w, one more than the largest unsigned one: 256 for w = 8.
QNumber pow2(unsigned long w) {
  QNumber m;
  BVNumber::pow2(w, m);
  return m;
}

// a mod m, in 0 to m - 1.
QNumber mod(const QNumber& a, const QNumber& m) {
  // Floor division rounds the quotient down, so a negative a still lands in range: mod(-1, 256)
  // has quotient -1 and remainder 255. The signed comparison relies on this when it steps down
  // from 0.
  QNumber q, r;
  QNumber::floor_divmod(a, m, q, r);
  return r;
}

// The inverse of an odd c modulo m (extended Euclid).
QNumber inverse(const QNumber& c, const QNumber& m) {
  // Each r stays congruent to its s times c modulo m. When r1 reaches 0, r0 is the greatest common
  // divisor, which is 1 for an odd c and a power of two m, so s0 is the inverse. For c = 3, m = 8
  // the remainders run 8, 3, 2, 1, 0 and s0 ends at 3; 3 * 3 = 9 is 1 modulo 8.
  QNumber r0 = m, r1 = c, s0(0), s1(1);
  while (!(r1 == QNumber(0))) {
    QNumber q, rem;
    QNumber::floor_divmod(r0, r1, q, rem);
    QNumber r2 = r0 - q * r1;
    QNumber s2 = s0 - q * s1;
    r0 = r1;
    r1 = r2;
    s0 = s1;
    s1 = s2;
  }
  // The coefficient can end negative: c = 3, m = 16 leaves -5, which becomes 11, and 3 * 11 = 33
  // is 1 modulo 16.
  return s0 < QNumber(0) ? s0 + m : s0;
}

} // namespace

// ---- comparisons ---------------------------------------------------------------------

void BVUltAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long w = 0;
  // The width comes from the operator's symbol, since the application itself is Boolean and has no
  // bit-vector width.
  mgr_->is_bv_ult(term->get_symbol(), &w);
  Side x = resolve(term->get_child(0));
  Side y = resolve(term->get_child(1));
  bool v = is_true(value);
  if (x.free && y.free) {
    assign_value(x.term, bv(QNumber(0), w));
    assign_value(y.term, bv(QNumber(v ? 1 : 0), w));
  } else if (y.free) {
    QNumber n = number_of(x.term);
    // Nothing lies above the all-ones value, so a true result is impossible here. The test also
    // keeps n + 1 within the width.
    if (v && n == pow2(w) - 1) fail(kNoValue);
    // To make the comparison false, equality is enough: n < n never holds, so the bound side's own
    // number serves and no range check is needed.
    assign_value(y.term, bv(v ? n + 1 : n, w));
  } else if (x.free) {
    QNumber n = number_of(y.term);
    if (v && n == QNumber(0)) fail(kNoValue);
    assign_value(x.term, bv(v ? n - 1 : n, w));
  } else {
    fail(kNotFree);
  }
}

// Numbers are held as unsigned bit patterns, so signed order has to be worked out from them: at
// width 8, 127 is the largest signed value and 128 stands for -128, the smallest. Neighbours in
// signed order are still one apart modulo 2^w.
void BVSltAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Side x = resolve(term->get_child(0));
  Side y = resolve(term->get_child(1));
  unsigned long w = bv_width(x.term->get_symbol()->get_output_type());
  bool v = is_true(value);
  QNumber m = pow2(w);
  if (x.free && y.free) {
    // At width 1 the pattern 1 means -1, so the pair 0, 1 used for wider operands would make 0 <
    // -1, which is false. Here x takes the 1 instead, giving -1 < 0.
    if (w == 1) {
      assign_value(x.term, bv(QNumber(v ? 1 : 0), w));
      assign_value(y.term, bv(QNumber(0), w));
    } else {
      assign_value(x.term, bv(QNumber(0), w));
      assign_value(y.term, bv(QNumber(v ? 1 : 0), w));
    }
  } else if (y.free) {
    QNumber n = number_of(x.term);
    if (v && n == pow2(w - 1) - 1) fail(kNoValue);
    // The step wraps where the sign changes: at width 8, x = 255 is -1, and 256 modulo 256 gives y
    // = 0, the next signed value.
    assign_value(y.term, bv(v ? mod(n + 1, m) : n, w));
  } else if (x.free) {
    QNumber n = number_of(y.term);
    if (v && n == pow2(w - 1)) fail(kNoValue);
    // With y = 0 this gives 2^w - 1, the pattern of -1.
    assign_value(x.term, bv(v ? mod(n - 1, m) : n, w));
  } else {
    fail(kNotFree);
  }
}

namespace {

// x <= y holds exactly when y < x does not: the less-than calculator of the
// same signedness runs on (y's side < x's side) with the opposite value.
template <class LessThan>
void less_or_equal(TermManager* mgr, ModelStore* store, FreeCoder* coder, const Symbol* lt,
                   const Term_* x, const Term_* y, const Term_* value, bool v) {
  // Made plain: a simplifying maker could rewrite it into another operator.
  std::vector<const Term_*> args{y, x};
  const Term_* app = mgr->do_make_term(lt, args);
  (void)value;
  LessThan calc(mgr, store, coder);
  // With x free and y = 3, wanting x <= y asks for 3 < x to be false and gives x = 3; wanting it
  // false asks for 3 < x and gives x = 4. If y is already the largest value, the latter ends in
  // the no-value error of the less-than calculator.
  calc(app, v ? mgr->get_false_term() : mgr->get_true_term());
}

} // namespace

void BVUleAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long w = 0;
  mgr_->is_bv_ule(term->get_symbol(), &w);
  Side x = resolve(term->get_child(0));
  Side y = resolve(term->get_child(1));
  // Both sides were resolved here and the new application is built over them, so a bound side
  // enters the comparison as its value rather than as the original argument.
  if (!x.free && !y.free) fail(kNotFree);
  less_or_equal<BVUltAdHocCalculator>(mgr_, store_, coder_, mgr_->make_bv_ult_symbol(w), x.term,
                                      y.term, value, is_true(value));
}

void BVSleAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long w = 0;
  mgr_->is_bv_sle(term->get_symbol(), &w);
  Side x = resolve(term->get_child(0));
  Side y = resolve(term->get_child(1));
  if (!x.free && !y.free) fail(kNotFree);
  // The signed limits apply after the exchange: at width 8, a free x cannot make x <= 127 false,
  // because 127 < x has no witness.
  less_or_equal<BVSltAdHocCalculator>(mgr_, store_, coder_, mgr_->make_bv_slt_symbol(w), x.term,
                                      y.term, value, is_true(value));
}

void BVCompAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Side x = resolve(term->get_child(0));
  Side y = resolve(term->get_child(1));
  unsigned long w = bv_width(term->get_child(0)->get_symbol()->get_output_type());
  bool one = number_of(value) == QNumber(1);
  // The result is 1 exactly when the operands are equal. For 0 the other operand plus one is used,
  // which differs from it at any width because the addition wraps: at width 1, 1 becomes 0.
  auto witness = [&](const Term_* other) {
    return one ? other : fold(BVFold::ADD, mgr_->make_bv_add_symbol(w), {other, bv(QNumber(1), w)});
  };
  if (x.free && y.free) {
    assign_value(x.term, bv(QNumber(one ? 0 : 1), w));
    assign_value(y.term, bv(QNumber(0), w));
  } else if (x.free) {
    assign_value(x.term, witness(y.term));
  } else if (y.free) {
    assign_value(y.term, witness(x.term));
  } else {
    fail(kNotFree);
  }
}

// ---- bitwise and structural operators ------------------------------------------------

void BVNotAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long w = bv_width(term->get_symbol()->get_output_type());
  Side x = resolve(term->get_child(0));
  if (!x.free) fail(kNotFree);
  // Complement is its own inverse, so complementing the wanted value gives the argument.
  assign_value(x.term, fold(BVFold::NOT, mgr_->make_bv_not_symbol(w), {value}));
}

void BVAndAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Operands o = resolve_two(term, value);
  // Both operands get the wanted value, since v & v is v. Both must be free because a bound
  // operand can rule a value out: 4 & y is never 1.
  assign_both_free(o, bv(o.n, o.w), bv(o.n, o.w));
}

void BVOrAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Operands o = resolve_two(term, value);
  assign_both_free(o, bv(o.n, o.w), bv(o.n, o.w));
}

void BVXorAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  auto [w, n, x, y] = resolve_two(term, value);
  if (x.free && y.free) {
    assign_both(x.term, bv(n, w), y.term, bv(QNumber(0), w));
  } else if (x.free) {
    // Exclusive or undoes itself: (v ^ y) ^ y is v, so one free operand reaches any value whatever
    // the other one is.
    assign_value(x.term, fold(BVFold::XOR, mgr_->make_bv_xor_symbol(w), {value, y.term}));
  } else if (y.free) {
    assign_value(y.term, fold(BVFold::XOR, mgr_->make_bv_xor_symbol(w), {value, x.term}));
  } else {
    fail(kNotFree);
  }
}

void BVConcatAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long wx = 0, wy = 0;
  mgr_->is_bv_concat(term->get_symbol(), &wx, &wy);
  Side x = resolve(term->get_child(0));
  Side y = resolve(term->get_child(1));
  if (!x.free || !y.free) fail(kNotFree);
  unsigned long w = wx + wy;
  // The first operand holds the high wx bits and the second the low wy bits. With wx = wy = 4 and
  // the value 0xA5, x gets bits 7 to 4, which are 0xA, and y gets bits 3 to 0, which are 5.
  assign_value(x.term, fold(BVFold::EXTRACT, mgr_->make_bv_extract_symbol(w - 1, wy, w), {value}));
  assign_value(y.term, fold(BVFold::EXTRACT, mgr_->make_bv_extract_symbol(wy - 1, 0, w), {value}));
}

void BVSelectAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long msb = 0, lsb = 0, w = 0;
  mgr_->is_bv_extract(term->get_symbol(), &msb, &lsb, &w);
  Side x = resolve(term->get_child(0));
  if (!x.free) fail(kNotFree);
  // Rebuilds a full-width argument around the selected bits, with zeros elsewhere. For bits 5 to 2
  // of width 8 and the value 1011, the low padding gives 101100 and the high padding 00101100.
  const Term_* r = bv(number_of(value), msb - lsb + 1);
  if (lsb > 0)
    r = fold(BVFold::CONCAT, mgr_->make_bv_concat_symbol(msb - lsb + 1, lsb),
             {r, bv(QNumber(0), lsb)});
  // At this point r is msb + 1 bits wide, whether or not low bits were added. The padding is
  // skipped when the selection reaches the top bit, where its width would be 0.
  if (msb + 1 < w)
    r = fold(BVFold::ZEXT, mgr_->make_bv_zero_extend_symbol(w - msb - 1, msb + 1), {r});
  assign_value(x.term, r);
}

void BVZextAdHocCalculator::operator()(const Term_*, const Term_*) {
  fail(kNeverFree);
}

void BVSextAdHocCalculator::operator()(const Term_*, const Term_*) {
  fail(kNeverFree);
}

// ---- arithmetic ----------------------------------------------------------------------

void BVNegAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  unsigned long w = bv_width(value->get_symbol()->get_output_type());
  Side x = resolve(term->get_child(0));
  if (!x.free) fail(kNotFree);
  // Two's complement negation is its own inverse modulo 2^w, including 0 and 2^(w-1), which map to
  // themselves.
  assign_value(x.term, fold(BVFold::NEG, mgr_->make_bv_neg_symbol(w), {value}));
}

void BVAddAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  auto [w, n, x, y] = resolve_two(term, value);
  if (x.free && y.free) {
    assign_both(x.term, bv(n, w), y.term, bv(QNumber(0), w));
  } else if (x.free) {
    // Subtraction wraps, so every wanted value can be reached: at width 8, y = 10 and value 5 give
    // x = 251, and 251 + 10 = 261 is 5 modulo 256.
    assign_value(x.term, fold(BVFold::SUB, mgr_->make_bv_sub_symbol(w), {value, y.term}));
  } else if (y.free) {
    assign_value(y.term, fold(BVFold::SUB, mgr_->make_bv_sub_symbol(w), {value, x.term}));
  } else {
    fail(kAddNotFree);
  }
}

void BVSubAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  auto [w, n, x, y] = resolve_two(term, value);
  if (x.free && y.free) {
    assign_both(x.term, bv(n, w), y.term, bv(QNumber(0), w));
  } else if (x.free) {
    assign_value(x.term, fold(BVFold::ADD, mgr_->make_bv_add_symbol(w), {y.term, value}));
  } else if (y.free) {
    // The two sides need different formulas: from x - y = v follows y = x - v, while a free x is y
    // + v.
    assign_value(y.term, fold(BVFold::SUB, mgr_->make_bv_sub_symbol(w), {x.term, value}));
  } else {
    fail(kNotFree);
  }
}

void BVMulAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  auto [w, n, x, y] = resolve_two(term, value);
  if (x.free && y.free) {
    assign_both(x.term, bv(n, w), y.term, bv(QNumber(1), w));
    return;
  }
  if (!x.free && !y.free) fail(kNotFree);
  const Side& f = x.free ? x : y;
  QNumber c = number_of(x.free ? y.term : x.term);
  // An even c shares the factor 2 with 2^w and has no inverse, so it is refused before anything is
  // assigned.
  if (mod(c, QNumber(2)) == QNumber(0)) fail(kNoValue);
  QNumber m = pow2(w);
  // Multiplying the wanted value by c's inverse cancels c. At width 8 with c = 3 and n = 5 the
  // inverse is 171, 171 * 5 = 855 reduces to 87, and 3 * 87 = 261 is 5 modulo 256.
  assign_value(f.term, bv(mod(inverse(c, m) * n, m), w));
}

// Divisions: x := v, y := 1 satisfies both quotients; only when both are free.
void BVUdivAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Operands o = resolve_two(term, value);
  assign_both_free(o, bv(o.n, o.w), bv(QNumber(1), o.w));
}

void BVSdivAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Operands o = resolve_two(term, value);
  assign_both_free(o, bv(o.n, o.w), bv(QNumber(1), o.w));
}

void BVUremAdHocCalculator::operator()(const Term_*, const Term_*) {
  fail(kNeverFree);
}

void BVSremAdHocCalculator::operator()(const Term_*, const Term_*) {
  fail(kNeverFree);
}

// ---- shifts and rotations ------------------------------------------------------------

// A shift by zero leaves its operand unchanged: x := v, y := 0.
#define QRX_SHIFT_CALCULATOR(Name)                                                                 \
  void Name::operator()(const Term_* term, const Term_* value) {                                   \
    Operands o = resolve_two(term, value);                                                         \
    assign_both_free(o, bv(o.n, o.w), bv(QNumber(0), o.w));                                        \
  }

QRX_SHIFT_CALCULATOR(BVLslAdHocCalculator)
QRX_SHIFT_CALCULATOR(BVLsrAdHocCalculator)
QRX_SHIFT_CALCULATOR(BVAsrAdHocCalculator)

#undef QRX_SHIFT_CALCULATOR

void BVRolAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Side x = resolve(term->get_child(0));
  if (!x.free) fail(kNotFree);
  unsigned long k = 0, w = 0;
  mgr_->is_bv_rotate_left(term->get_symbol(), &k, &w);
  // Rotating the value back by the same k undoes the operator: for k = 1 at width 4, the value
  // 0011 gives x = 1001, which rotated left is 0011 again. No bits are lost, so every value has a
  // witness.
  assign_value(x.term, fold(BVFold::ROR, mgr_->make_bv_rotate_right_symbol(k, w), {value}));
}

void BVRorAdHocCalculator::operator()(const Term_* term, const Term_* value) {
  Side x = resolve(term->get_child(0));
  if (!x.free) fail(kNotFree);
  unsigned long k = 0, w = 0;
  mgr_->is_bv_rotate_right(term->get_symbol(), &k, &w);
  // The mirror case: for k = 1 at width 4, the value 0011 gives x = 0110.
  assign_value(x.term, fold(BVFold::ROL, mgr_->make_bv_rotate_left_symbol(k, w), {value}));
}

} // namespace qrx::adhoccalculator
