/*
 * Evaluates bit-vector operations on numerals and registers the bit-vector functors with the
 * standard simplifier. Values are integers from 0 to 2^w - 1; signed operations read the top bit
 * as the sign and work on magnitudes or adjusted results. fold_bv picks the operation, computes
 * with exact integers and brings the result back into range before making the numeral. When an
 * operand is no numeral, a width or parameter cannot be read, or a divisor is zero, it builds the
 * ordinary term instead, so callers get a term either way.
 */
#include "qrx/simplification/BVSimplifications.h"

#include "qrx/simplification/RewriteRuleSupport.h"

#include <string>

namespace qrx::termsimpl {

namespace {

QNumber pow2(unsigned long k) {
  QNumber p;
  BVNumber::pow2(k, p);
  return p;
}

// x mod 2^w, for any integer x.
QNumber wrap(const QNumber& x, unsigned long w) {
  // The floor remainder is not negative even for negative x, which subtraction relies on: -2 at
  // width 4 gives 14.
  QNumber q, r;
  QNumber::floor_divmod(x, pow2(w), q, r);
  return r;
}

QNumber shl(const QNumber& x, unsigned long k) {
  QNumber r;
  BVNumber::shl(x, k, r);
  return r;
}

QNumber lshr(const QNumber& x, unsigned long k) {
  QNumber r;
  BVNumber::lshr(x, k, r);
  return r;
}

// Bit w-1 of a value of width w.
bool sign_bit(const QNumber& x, unsigned long w) {
  // The test on w comes first because w - 1 would wrap around for an unsigned zero.
  return w > 0 && !(x < pow2(w - 1));
}

// Two's complement negation at width w.
QNumber neg(const QNumber& x, unsigned long w) {
  // Zero is kept apart because 2^w - 0 lies outside the range. The smallest signed value maps to
  // itself: 8 at width 4 gives 16 - 8 = 8.
  return x.is_zero() ? x : pow2(w) - x;
}

QNumber floor_div(const QNumber& a, const QNumber& b) {
  QNumber q, r;
  QNumber::floor_divmod(a, b, q, r);
  return q;
}

QNumber floor_mod(const QNumber& a, const QNumber& b) {
  QNumber q, r;
  QNumber::floor_divmod(a, b, q, r);
  return r;
}

// A shift amount: the value of b when it is below w, else w. A small value
// may still be held in the wide form (results of wide arithmetic are).
unsigned long amount(const QNumber& b, unsigned long w) {
  // Returning w stands for any amount that shifts out every bit. It also ensures that the
  // conversion below sees only values that fit.
  if (!(b < QNumber(static_cast<long>(w)))) return w;
  return b.is_small() ? static_cast<unsigned long>(b.small_num()) : std::stoul(b.to_str());
}

QNumber rotate_left(const QNumber& a, unsigned long k, unsigned long w) {
  if (w == 0) return a;
  k %= w;
  if (k == 0) return a;
  // The two parts occupy different bits, so adding joins them. At width 4, 1001 rotated by 1 gives
  // 0010 + 0001 = 0011.
  return wrap(shl(a, k), w) + lshr(a, w - k);
}

const Term_* truth(TermManager& mgr, bool b) {
  return b ? mgr.get_true_term() : mgr.get_false_term();
}

} // namespace

// Takes one or two operands. The width comes from the first, which fits operations with equal
// operand widths; concatenation reads both widths from the symbol instead.
const Term_* fold_bv(BVFold op, TermManager& mgr, const Symbol* s,
                     std::vector<const Term_*>& args) {
  QNumber v[2];
  if (args.empty() || args.size() > 2) return mgr.do_make_term(s, args);
  for (std::size_t i = 0; i < args.size(); ++i)
    if (!mgr.is_number(args[i]->get_symbol(), &v[i])) return mgr.do_make_term(s, args);
  const QNumber& a = v[0];
  const QNumber& b = v[1];
  unsigned long w = 0;
  if (!rules::bv_width(&mgr, args[0], w)) return mgr.do_make_term(s, args);
  // For results of the operand width only. x must already be in range, which is why sums,
  // differences and products go through wrap first.
  auto num = [&](const QNumber& x) { return mgr.make_bv_number(x, w); };
  switch (op) {
  case BVFold::ULT:
    return truth(mgr, a < b);
  case BVFold::ULE:
    return truth(mgr, a == b || a < b);
  case BVFold::SLT:
  case BVFold::SLE: {
    const bool sa = sign_bit(a, w), sb = sign_bit(b, w);
    // With different signs the negative operand is the smaller, so the answer is the sign of a.
    // With equal signs the unsigned order agrees with the signed one: at width 4, 14 < 15 matches
    // -2 < -1.
    if (sa != sb) return truth(mgr, sa);
    return truth(mgr, a < b || (op == BVFold::SLE && a == b));
  }
  case BVFold::COMP:
    // The result is one bit wide whatever the operand width, so num cannot be used.
    return mgr.make_bv_number(QNumber(a == b ? 1 : 0), 1);
  case BVFold::ADD:
    return num(wrap(a + b, w));
  case BVFold::SUB:
    return num(wrap(a - b, w));
  case BVFold::MUL:
    return num(wrap(a * b, w));
  case BVFold::NEG:
    return num(neg(a, w));
  case BVFold::NOT:
    // Subtracting from all ones flips each bit without a borrow: at width 4, 15 - 5 = 10 turns
    // 0101 into 1010.
    return num(pow2(w) - 1 - a);
  case BVFold::AND:
  case BVFold::OR:
  case BVFold::XOR: {
    QNumber r;
    if (op == BVFold::AND)
      BVNumber::bitwise_op(a, b, BVNumber::bit_and_l, mpz_and, r);
    else if (op == BVFold::OR)
      BVNumber::bitwise_op(a, b, BVNumber::bit_or_l, mpz_ior, r);
    else
      BVNumber::bitwise_op(a, b, BVNumber::bit_xor_l, mpz_xor, r);
    return num(r);
  }
  case BVFold::UDIV:
  case BVFold::UREM:
  case BVFold::SDIV:
  case BVFold::SREM: {
    // Division by zero is not evaluated here; the term is kept as it stands.
    if (b.is_zero()) return mgr.do_make_term(s, args);
    const bool sa = (op == BVFold::SDIV || op == BVFold::SREM) && sign_bit(a, w);
    const bool sb = (op == BVFold::SDIV || op == BVFold::SREM) && sign_bit(b, w);
    // Dividing magnitudes and fixing the sign afterwards rounds towards zero, where a floor
    // division of signed values would round down. At width 4, -7 / 2 gives 3, negated to 13, which
    // is -3.
    const QNumber ua = sa ? neg(a, w) : a;
    const QNumber ub = sb ? neg(b, w) : b;
    if (op == BVFold::UDIV || op == BVFold::SDIV) {
      const QNumber q = floor_div(ua, ub);
      return num(sa != sb ? neg(q, w) : q);
    }
    const QNumber r = floor_mod(ua, ub);
    // The remainder takes the sign of the dividend: for -7 and 2 at width 4 it is 1, negated to
    // 15, which is -1.
    return num(sa ? neg(r, w) : r);
  }
  case BVFold::LSHL: {
    const unsigned long k = amount(b, w);
    // Large amounts are answered directly, so a huge shift count does not build a huge number.
    return num(k >= w ? QNumber(0) : wrap(shl(a, k), w));
  }
  case BVFold::LSHR: {
    const unsigned long k = amount(b, w);
    return num(k >= w ? QNumber(0) : lshr(a, k));
  }
  case BVFold::ASHR: {
    const unsigned long k = amount(b, w);
    QNumber r = k >= w ? QNumber(0) : lshr(a, k);
    // Adds ones in the k vacated top bits. At width 4, 1000 shifted by 1 gives 4 + (16 - 8) = 12,
    // that is 1100. With k = w the sum is 2^w - 1, all ones.
    if (sign_bit(a, w)) r += pow2(w) - pow2(w - k);
    return num(r);
  }
  case BVFold::ROL:
  case BVFold::ROR: {
    unsigned long k = 0;
    if (op == BVFold::ROL ? !mgr.is_bv_rotate_left(s, &k, &w) : !mgr.is_bv_rotate_right(s, &k, &w))
      return mgr.do_make_term(s, args);
    // A right rotation by k is a left rotation by w - k. When k is a multiple of w this gives w,
    // which rotate_left reduces to 0.
    if (w > 0 && op == BVFold::ROR) k = w - k % w;
    return num(rotate_left(a, k, w));
  }
  case BVFold::EXTRACT: {
    unsigned long msb = 0, lsb = 0;
    if (!mgr.is_bv_extract(s, &msb, &lsb)) return mgr.do_make_term(s, args);
    // Shifts the lowest wanted bit to position 0 and cuts off the bits above msb. Bits 5 to 2 of
    // 10110110 (182) give 45, and 45 mod 16 = 13, that is 1101.
    return mgr.make_bv_number(wrap(lshr(a, lsb), msb - lsb + 1), msb - lsb + 1);
  }
  case BVFold::CONCAT: {
    unsigned long w1 = 0, w2 = 0;
    if (!mgr.is_bv_concat(s, &w1, &w2)) return mgr.do_make_term(s, args);
    // The first operand forms the high bits: 101 and 01 give 5 * 4 + 1 = 21, five bits wide.
    return mgr.make_bv_number(shl(a, w2) + b, w1 + w2);
  }
  case BVFold::ZEXT:
  case BVFold::SEXT: {
    unsigned long k = 0;
    if (op == BVFold::ZEXT ? !mgr.is_bv_zero_extend(s, &k) : !mgr.is_bv_sign_extend(s, &k))
      return mgr.do_make_term(s, args);
    // k is the number of added bits, not the new width. Extending 1010 by 2 with sign gives 3 * 16
    // + 10 = 58, that is 111010; without sign the fill is 0.
    const QNumber fill = op == BVFold::SEXT && sign_bit(a, w) ? pow2(k) - 1 : QNumber(0);
    return mgr.make_bv_number(shl(fill, w) + a, w + k);
  }
  }
  // Each case above returns, so only a value of op without a case gets here.
  return mgr.do_make_term(s, args);
}

// Each tag appears once with a new functor of its own. The tags correspond to the operations that
// fold_bv has cases for, so a new operation needs an entry in both places.
void register_bv_simplifications(StdTermSimplifier& simpl) {
  simpl.register_simplification(SymbolTag::BV_CONCAT, new BVConcatSimpl);
  simpl.register_simplification(SymbolTag::BV_EXTRACT, new BVSelectSimpl);
  simpl.register_simplification(SymbolTag::BV_NOT, new BVNotSimpl);
  simpl.register_simplification(SymbolTag::BV_AND, new BVAndSimpl);
  simpl.register_simplification(SymbolTag::BV_OR, new BVOrSimpl);
  simpl.register_simplification(SymbolTag::BV_XOR, new BVXorSimpl);
  simpl.register_simplification(SymbolTag::BV_ULT, new BVUltSimpl);
  simpl.register_simplification(SymbolTag::BV_SLT, new BVSltSimpl);
  simpl.register_simplification(SymbolTag::BV_ULE, new BVUleSimpl);
  simpl.register_simplification(SymbolTag::BV_SLE, new BVSleSimpl);
  simpl.register_simplification(SymbolTag::BV_COMP, new BVCompSimpl);
  simpl.register_simplification(SymbolTag::BV_NEG, new BVNegSimpl);
  simpl.register_simplification(SymbolTag::BV_ADD, new BVAddSimpl);
  simpl.register_simplification(SymbolTag::BV_SUB, new BVSubSimpl);
  simpl.register_simplification(SymbolTag::BV_MUL, new BVMulSimpl);
  simpl.register_simplification(SymbolTag::BV_UDIV, new BVUdivSimpl);
  simpl.register_simplification(SymbolTag::BV_SDIV, new BVSdivSimpl);
  simpl.register_simplification(SymbolTag::BV_UREM, new BVUremSimpl);
  simpl.register_simplification(SymbolTag::BV_SREM, new BVSremSimpl);
  simpl.register_simplification(SymbolTag::BV_LSHL, new BVLslSimpl);
  simpl.register_simplification(SymbolTag::BV_LSHR, new BVLsrSimpl);
  simpl.register_simplification(SymbolTag::BV_ASHR, new BVAsrSimpl);
  simpl.register_simplification(SymbolTag::BV_ROL, new BVRolSimpl);
  simpl.register_simplification(SymbolTag::BV_ROR, new BVRorSimpl);
  simpl.register_simplification(SymbolTag::BV_ZEXT, new BVZextSimpl);
  simpl.register_simplification(SymbolTag::BV_SEXT, new BVSextSimpl);
}

} // namespace qrx::termsimpl
