// The encoder's non-linear operators: multiplication, division and
// remainder; shifts, bitwise operators and extensions. With a constant
// operand the encoding is linear and its constraints join the main list;
// without one the term gets its slice variable and its bit-level
// definition goes to the refinement list.
#include "qrx/bv/lazy/BvLiaEncoder.h"

#include "qrx/terms/TermManager.h"

namespace qrx::bv::lazy {

namespace {

// Bit 0 is the least significant, so i = w - 1 reads the sign of a w-bit constant.
bool bit_of(const QNumber& v, unsigned long i) {
  QNumber s, q, r;
  BVNumber::lshr(v, i, s);
  QNumber::floor_divmod(s, QNumber(2), q, r);
  return !r.is_zero();
}

} // namespace

// ---------------------------------------------------------------------------
// Multiplication, division, remainder

void BvLiaEncoder::encode_bv_times(const Term_* t) {
  // A constant is looked for among the encodings, not the terms, so an operand whose encoding came
  // out as a number counts too. The product is then linear; otherwise it is spelled out bit by bit
  // as a refinement.
  const unsigned long w = get_width(t);
  const Term_* ex = get(t->get_child(0));
  const Term_* ey = get(t->get_child(1));
  QNumber c;
  const Term_* other = nullptr;
  if (lia_->is_number(ex->get_symbol(), &c))
    other = ey;
  else if (lia_->is_number(ey->get_symbol(), &c))
    other = ex;
  if (other != nullptr) {
    if (c.is_zero()) {
      set(t, num(0));
    } else if (c == QNumber(1)) {
      set(t, other);
    } else {
      // Since x < 2^w, c * x wraps at most c - 1 times. At width 4, 3 * 15 = 45 = 2 * 16 + 13, so
      // the count is 2 and the result 13.
      const Term_* sigma = get_fresh_var(true);
      push_sigma_constr(sigma, c - QNumber(1));
      set(t,
          lia_->make_plus(lia_->make_times(num(c), other), lia_->make_times(num(-pow2(w)), sigma)));
    }
    return;
  }
  // The variable is made before the guard opens, so its range lands in the main list and only the
  // definition is deferred.
  const Term_* v = lia_variable(t, w - 1, 0);
  set(t, v);
  Refining refining(*this);
  const Term_* sum = num(0);
  for (unsigned long i = 0; i < w; ++i) {
    // Each p is y when bit i of x is set and 0 otherwise, so the sum of 2^i * p is the exact
    // product without multiplying two variables. No range for p is needed, because the two clauses
    // fix its value.
    const Term_* p = get_fresh_var(true);
    const Term_* b = get_bit(t->get_child(0), i);
    push_constr(lia_->make_or(lia_->make_not(b), lia_->make_equal(p, ey)));
    push_constr(lia_->make_or(b, lia_->make_equal(p, num(0))));
    sum = lia_->make_plus(sum, lia_->make_times(num(pow2(i)), p));
  }
  // The exact product reaches (2^w - 1)^2, so the wrap count 2^w - 2.
  const Term_* sigma = get_fresh_var(true);
  // At width 2 the largest product is 3 * 3 = 9 = 2 * 4 + 1, which meets the bound 2 exactly.
  push_sigma_constr(sigma, pow2(w) - QNumber(2));
  push_constr(lia_->make_equal(v, lia_->make_plus(sum, lia_->make_times(num(-pow2(w)), sigma))));
}

// Works on integer terms, which have no slices to look up, so it makes its own 0/1 variables for
// the bits of x. The caller must ensure 0 <= x < 2^n, as the equation for x has no solution
// otherwise. The product is returned exact, without reduction modulo 2^n.
const Term_* BvLiaEncoder::do_encode_bv_times(const Term_* x, const Term_* y, unsigned long n) {
  std::vector<const Term_*> bits;
  const Term_* whole = num(0);
  for (unsigned long i = 0; i < n; ++i) {
    bits.push_back(get_fresh_range_var(QNumber(1)));
    whole = lia_->make_plus(whole, lia_->make_times(num(pow2(i)), bits.back()));
  }
  push_constr(lia_->make_equal(x, whole));
  const Term_* product = num(0);
  for (unsigned long i = 0; i < n; ++i) {
    const Term_* p = get_fresh_var(true);
    const Term_* set_bit = lia_->make_equal(bits[i], num(1));
    push_constr(lia_->make_or(lia_->make_not(set_bit), lia_->make_equal(p, y)));
    push_constr(lia_->make_or(set_bit, lia_->make_equal(p, num(0))));
    product = lia_->make_plus(product, lia_->make_times(num(pow2(i)), p));
  }
  return product;
}

void BvLiaEncoder::do_encode_bv_udiv_rem(const Term_* x, const Term_* y, unsigned long n,
                                         const Term_** q_out, const Term_** r_out) {
  // States x = y * q + r with 0 <= r < y. For x = 13 and y = 4 this leaves q = 3 and r = 1. The
  // product must be exact: modulo 2^n other quotients could satisfy the equation. The divisor is
  // the operand split into bits, so it has to fit in n bits.
  const Term_* q = get_fresh_var(true);
  const Term_* p = do_encode_bv_times(y, q, n);
  const Term_* r = get_fresh_var(true);
  push_constr(lia_->make_leq(q, x));
  push_constr(lia_->make_equal(x, lia_->make_plus(p, r)));
  push_constr(
      lia_->make_and(lia_->make_leq(num(0), r), lia_->make_leq(r, lia_->make_plus(y, num(-1)))));
  // Either output may be null when the caller wants just the other one; the constraints are the
  // same.
  if (q_out != nullptr) *q_out = q;
  if (r_out != nullptr) *r_out = r;
}

// For v from 1 to 2^n - 1 this is the unsigned reading of the two's complement negation: at n = 4,
// 3 becomes 13.
const Term_* BvLiaEncoder::do_get_bv_neg(const Term_* v, unsigned long n) {
  return lia_->make_plus(lia_->make_times(num(-1), v), num(pow2(n)));
}

void BvLiaEncoder::encode_bv_div(const Term_* t) {
  const unsigned long w = get_width(t);
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const bool is_signed = bv_->is_bv_sdiv(t->get_symbol());
  QNumber c;
  const bool constant = is_bv_numeral(y, &c);
  if (!is_signed) {
    // Division by a nonzero constant needs no new variable: the quotient is the floor of x / c,
    // and make_bv can turn that form back into a division.
    if (constant && !c.is_zero()) {
      set(t, lia_->make_floor(lia_->make_times(num(QNumber::inv(c)), get(x))));
      return;
    }
    const Term_* v = lia_variable(t, w - 1, 0);
    set(t, v);
    // With a zero numeral as divisor the result keeps its variable and range, and no definition is
    // added.
    if (constant) return;
    Refining refining(*this);
    const Term_* q = nullptr;
    do_encode_bv_udiv_rem(get(x), get(y), w, &q, nullptr);
    push_constr(lia_->make_equal(v, q));
    return;
  }
  const Term_* v = lia_variable(t, w - 1, 0);
  set(t, v);
  if (constant && c.is_zero()) return;
  const Term_* sx = get_sign_bit(x);
  if (constant) {
    const bool neg_c = bit_of(c, w - 1);
    // The divisor is replaced by its magnitude: at width 4 the constant 13 has its sign bit set
    // and stands for -3, so d is 3.
    const QNumber d = neg_c ? pow2(w) - c : c;
    const Term_* m = get_fresh_var(true);
    push_constr(lia_->make_leq(num(0), m));
    push_constr(lia_->make_leq(m, num(pow2(w) - QNumber(1))));
    const Term_* q = lia_->make_floor(lia_->make_times(num(QNumber::inv(d)), m));
    // m becomes the magnitude of the dividend: at width 4, x = 10 has the sign set and gives 16 -
    // 10 = 6, while x = 5 is taken as it is.
    either(sx, lia_->make_equal(m, do_get_bv_neg(get(x), w)), lia_->make_equal(m, get(x)));
    const Term_* negated = lia_->make_equal(v, do_get_bv_neg(q, w));
    const Term_* kept = lia_->make_equal(v, q);
    if (neg_c)
      either(sx, kept, negated);
    else
      either(sx, negated, kept);
    return;
  }
  encode_signed_by_term(t, v, sx, true);
}

void BvLiaEncoder::encode_bv_rem(const Term_* t) {
  const unsigned long w = get_width(t);
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const bool is_signed = bv_->is_bv_srem(t->get_symbol());
  QNumber c;
  const bool constant = is_bv_numeral(y, &c);
  const Term_* v = lia_variable(t, w - 1, 0);
  set(t, v);
  if (constant && c.is_zero()) return;
  if (!is_signed) {
    if (constant) {
      // The congruence alone would admit several values: for x = 13 and c = 5 both 3 and 8 fit.
      // The bound v <= c - 1, with the lower bound from the range of v, leaves only 3.
      push_constr(lia_->make_int_modular_congruence(c, v, get(x)));
      push_constr(lia_->make_leq(v, num(c - QNumber(1))));
      return;
    }
    Refining refining(*this);
    const Term_* r = nullptr;
    do_encode_bv_udiv_rem(get(x), get(y), w, nullptr, &r);
    push_constr(lia_->make_equal(v, r));
    return;
  }
  const Term_* sx = get_sign_bit(x);
  if (constant) {
    const bool neg_c = bit_of(c, w - 1);
    const QNumber d = neg_c ? pow2(w) - c : c;
    const Term_* m = get_fresh_var(true);
    push_constr(lia_->make_leq(num(0), m));
    push_constr(lia_->make_leq(m, num(pow2(w) - QNumber(1))));
    const Term_* r = get_fresh_var(true);
    push_constr(lia_->make_leq(num(0), r));
    push_constr(lia_->make_leq(r, num(pow2(w) - QNumber(1))));
    either(sx, lia_->make_equal(m, do_get_bv_neg(get(x), w)), lia_->make_equal(m, get(x)));
    // As in the unsigned case, the congruence and the bound d - 1 together fix r as the remainder
    // of the magnitude m.
    push_constr(lia_->make_int_modular_congruence(d, r, m));
    push_constr(lia_->make_leq(r, num(d - QNumber(1))));
    either(sx, lia_->make_equal(v, do_get_bv_neg(r, w)), lia_->make_equal(v, r));
    return;
  }
  encode_signed_by_term(t, v, sx, false);
}

void BvLiaEncoder::either(const Term_* cond, const Term_* yes, const Term_* no) {
  push_constr(lia_->make_or(lia_->make_not(cond), yes));
  push_constr(lia_->make_or(cond, no));
}

void BvLiaEncoder::encode_signed_by_term(const Term_* t, const Term_* v, const Term_* sx,
                                         bool quotient) {
  const unsigned long w = get_width(t);
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  // Both sign atoms are comparisons on the encoded values, so the case split below needs no bits
  // of the operands.
  const Term_* sy = get_sign_bit(y);
  Refining refining(*this);
  // The magnitudes of both operands, then their unsigned quotient or
  // remainder, negated by the signs: a quotient when they differ, a
  // remainder when the dividend is negative.
  const Term_* a = get_fresh_range_var(pow2(w) - QNumber(1));
  const Term_* b = get_fresh_range_var(pow2(w) - QNumber(1));
  either(sx, lia_->make_equal(a, do_get_bv_neg(get(x), w)), lia_->make_equal(a, get(x)));
  either(sy, lia_->make_equal(b, do_get_bv_neg(get(y), w)), lia_->make_equal(b, get(y)));
  const Term_* u = nullptr;
  // The helper sees only magnitudes and returns one of its two results in u, chosen by quotient.
  do_encode_bv_udiv_rem(a, b, w, quotient ? &u : nullptr, quotient ? nullptr : &u);
  const Term_* nsx = lia_->make_not(sx);
  const Term_* nsy = lia_->make_not(sy);
  const Term_* same = lia_->make_equal(v, u);
  const Term_* negated = lia_->make_equal(v, do_get_bv_neg(u, w));
  auto implies = [&](const Term_* p1, const Term_* p2, const Term_* e) {
    push_constr(lia_->make_or(lia_->make_not(lia_->make_and(p1, p2)), e));
  };
  implies(nsx, nsy, same);
  implies(sx, nsy, negated);
  implies(nsx, sy, quotient ? negated : same);
  implies(sx, sy, quotient ? same : negated);
}

// ---------------------------------------------------------------------------
// Shifts

void BvLiaEncoder::encode_bv_shift(const Term_* t) {
  const unsigned long w = get_width(t);
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const SymbolTag::tag kind = bv_->get_tag(t->get_symbol());
  QNumber k;
  if (is_bv_numeral(y, &k)) {
    // Amounts of w or more all shift every bit out. They are caught while still exact, so that the
    // conversion to a machine integer happens only for values below w.
    const bool all = !(k < QNumber(static_cast<long>(w)));
    const unsigned long amount = all ? w : static_cast<unsigned long>(k.small_num());
    if (kind == SymbolTag::BV_LSHL) {
      // The bits shifted out are dropped: as the product by 2^k, up to a
      // multiple of 2^w below 2^k of them. (The plain product would
      // exclude every value whose high bits are shifted out.)
      if (all) {
        set(t, num(0));
      } else if (amount == 0) {
        set(t, get(x));
      } else {
        // At width 4, 0111 shifted left by 2 gives 7 * 4 = 28 = 16 + 12, so the count is 1 and the
        // result 1100.
        const Term_* sigma = get_fresh_var(true);
        push_sigma_constr(sigma, pow2(amount) - QNumber(1));
        set(t, lia_->make_plus(lia_->make_times(num(pow2(amount)), get(x)),
                               lia_->make_times(num(-pow2(w)), sigma)));
      }
      return;
    }
    // A logical right shift is the floor of x / 2^k and needs neither a variable nor a constraint.
    if (kind == SymbolTag::BV_LSHR) {
      set(t, all ? num(0)
                 : lia_->make_floor(lia_->make_times(num(QNumber::inv(pow2(amount))), get(x))));
      return;
    }
    const Term_* v = lia_variable(t, w - 1, 0);
    set(t, v);
    const Term_* s = get_sign_bit(x);
    const Term_* if_neg = nullptr;
    const Term_* if_pos = nullptr;
    if (!all) {
      const Term_* q = lia_->make_floor(lia_->make_times(num(QNumber::inv(pow2(amount))), get(x)));
      // The added constant sets the top bits that the division leaves at zero. At width 4, 1010
      // shifted by 1 has the quotient 5, and 5 + (16 - 8) = 13 is 1101. An amount of 0 adds
      // nothing.
      if_neg = lia_->make_equal(v, lia_->make_plus(num(pow2(w) - pow2(w - amount)), q));
      if_pos = lia_->make_equal(v, q);
    } else {
      // Once every bit is shifted out, only copies of the sign remain: all ones or zero.
      if_neg = lia_->make_equal(v, num(pow2(w) - QNumber(1)));
      if_pos = lia_->make_equal(v, num(0));
    }
    push_constr(lia_->make_or(lia_->make_not(s), if_neg));
    push_constr(lia_->make_or(s, if_pos));
    return;
  }
  const Term_* v = lia_variable(t, w - 1, 0);
  set(t, v);
  // The shift by a variable amount is a chain of stages, one per bit of the amount, each choosing
  // between the shifted and the unshifted bits.
  Refining refining(*this);
  bitblast(x);
  bitblast(y);
  std::vector<const Term_*> bits, amount;
  for (unsigned long i = 0; i < w; ++i) {
    bits.push_back(get_bit(x, i));
    amount.push_back(get_bit(y, i));
  }
  // The sign is taken before the loop, because the stages overwrite bits.
  const Term_* fill = kind == SymbolTag::BV_ASHR ? bits[w - 1] : lia_->get_false_term();
  const bool left = kind == SymbolTag::BV_LSHL;
  for (unsigned long i = 0; i < w; ++i) {
    // Stage i shifts by 2^i; a stage of at least the width fills every bit.
    const bool full = i >= 64 || pow2(i) >= QNumber(static_cast<long>(w));
    const unsigned long step = full ? w : (1UL << i);
    for (unsigned long n = 0; n < w; ++n) {
      // The stage updates bits in place. A left shift reads lower positions and so runs from the
      // top down, a right shift reads higher ones and runs upwards. In the other direction it
      // would read bits already replaced by this stage.
      const unsigned long j = left ? w - 1 - n : n;
      const Term_* b = get_fresh_bool_var();
      const Term_* p = nullptr;
      if (left)
        p = full || j < step ? fill : bits[j - step];
      else
        p = full || j + step >= w ? fill : bits[j + step];
      add_ite_constr(b, amount[i], p, bits[j]);
      bits[j] = b;
    }
  }
  // Connects the outcome of the last stage to t, whose own bits are tied to its variable by the
  // same equation.
  bitblast(t);
  for (unsigned long i = 0; i < w; ++i)
    push_constr(lia_->make_iff(get_bit(t, i), bits[i]));
}

// ---------------------------------------------------------------------------
// Bitwise operators and extensions

enum { OP_AND, OP_OR, OP_XOR };

void BvLiaEncoder::encode_bv_and(const Term_* t) {
  bitwise(t, OP_AND);
}

void BvLiaEncoder::encode_bv_or(const Term_* t) {
  bitwise(t, OP_OR);
}

void BvLiaEncoder::encode_bv_xor(const Term_* t) {
  bitwise(t, OP_XOR);
}

void BvLiaEncoder::bitwise(const Term_* t, int op) {
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  std::vector<BvChunk> chunks;
  const Term_* o = nullptr;
  // The operators are commutative, so it does not matter on which side the numeral stands.
  if (get_bv_number_chunks(x, chunks))
    o = y;
  else if (get_bv_number_chunks(y, chunks))
    o = x;
  if (o != nullptr) {
    const Term_* r = num(0);
    const Term_* s = num(0);
    for (const BvChunk& ch : chunks) {
      // One variable per run of equal mask bits is enough, which keeps the encoding coarser than
      // single bits.
      const Term_* u = lia_variable(o, ch.lsb + ch.size - 1, ch.lsb);
      const Term_* scale = num(pow2(ch.lsb));
      // s rebuilds the whole operand from its slices, whether or not they enter the result.
      s = lia_->make_plus(s, lia_->make_times(scale, u));
      // For the operand 1011 and the mask 0110 the slices are 1, 01 and 1. A run of ones keeps the
      // slice for and, sets it for or, and complements it for exclusive or: the results are 2
      // (0010), 1 + 6 + 8 = 15 (1111) and 1 + 2 * (3 - 1) + 8 = 13 (1101).
      if (ch.value) {
        if (op == OP_AND)
          r = lia_->make_plus(r, lia_->make_times(scale, u));
        else if (op == OP_OR)
          r = lia_->make_plus(r, num(pow2(ch.lsb) * (pow2(ch.size) - QNumber(1))));
        else
          r = lia_->make_plus(
              r, lia_->make_times(scale, lia_->make_plus(num(pow2(ch.size) - QNumber(1)),
                                                         lia_->make_times(num(-1), u))));
      } else if (op != OP_AND) {
        // On a run of zeros the slice passes through or and exclusive or unchanged, while and
        // contributes nothing.
        r = lia_->make_plus(r, lia_->make_times(scale, u));
      }
    }
    // Without this equation the slices would be free variables and the result unrelated to the
    // operand.
    push_constr(lia_->make_equal(get(o), s));
    set(t, r);
    return;
  }
  const unsigned long w = get_width(t);
  const Term_* v = lia_variable(t, w - 1, 0);
  set(t, v);
  Refining refining(*this);
  bitblast(x);
  bitblast(y);
  bitblast(t);
  // Without a numeral operand each bit of the result is defined by a Boolean equivalence over the
  // operand bits, all in the refinement list.
  for (unsigned long i = 0; i < w; ++i) {
    const Term_* a = get_bit(x, i);
    const Term_* b = get_bit(y, i);
    const Term_* f = op == OP_AND  ? lia_->make_and(a, b)
                     : op == OP_OR ? lia_->make_or(a, b)
                                   : lia_->make_not(lia_->make_iff(a, b));
    push_constr(lia_->make_iff(f, lia_->make_equal(lia_variable(t, i, i), num(1))));
  }
}

// Complementing each bit is subtraction from all ones, which never borrows: at width 4, 5 becomes
// 15 - 5 = 10. So no wrap-around count appears.
void BvLiaEncoder::encode_bv_not(const Term_* t) {
  const unsigned long w = get_width(t);
  set(t,
      lia_->make_plus(num(pow2(w) - QNumber(1)), lia_->make_times(num(-1), get(t->get_child(0)))));
}

// Leading zeros do not change the unsigned value, so the operand's encoding is reused as it is.
void BvLiaEncoder::encode_bv_zext(const Term_* t) {
  set(t, get(t->get_child(0)));
}

void BvLiaEncoder::encode_bv_sext(const Term_* t) {
  const Term_* x = t->get_child(0);
  const unsigned long u = get_width(x);
  const unsigned long w = get_width(t);
  const Term_* s = get_sign_bit(x);
  const Term_* v = lia_variable(t, w - 1, 0);
  set(t, v);
  // m is the value of the added high bits when all are ones. From width 4 to 8, 1010 gives 10 +
  // (256 - 16) = 250, which is 11111010. With equal widths m is 0 and both cases reduce to v = x.
  const QNumber m = u < w ? pow2(w) - pow2(u) : QNumber(0);
  push_constr(
      lia_->make_or(lia_->make_not(s), lia_->make_equal(v, lia_->make_plus(get(x), num(m)))));
  push_constr(lia_->make_or(s, lia_->make_equal(v, get(x))));
}

} // namespace qrx::bv::lazy
