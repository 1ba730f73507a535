// The arithmetic circuits: comparisons, addition and subtraction,
// multiplication, division and square root. Each computes an exact or
// sticky-extended result and hands it to the rounding core.
#include "qrx/fp/FpBvEncoder.h"
#include "qrx/terms/TermOrder.h"

#include <algorithm>
#include <utility>

namespace qrx::fp {

using T = FpBvEncoder::T;

namespace {

// The exponent register of products, quotients and roots: it holds the sum
// or difference of two exponents of normalised operands (subnormals
// included, which reach emin - s) with room to spare.
unsigned long wide_exp_width(unsigned long e, unsigned long s) {
  // For e = 8 and s = 23, bit_length(48) is 6, so the width is max(8, 6) + 2 = 10 bits, signed
  // -512 to 511. Normalised exponents lie between -149 and 127, so a sum reaches down to -298 and
  // a difference up to 276; both fit.
  return std::max(e, bit_length(2 * s + 2)) + 2;
}

} // namespace

// ---- comparisons -------------------------------------------------------------------------

T FpBvEncoder::enc_fp_comparison(T t, FpComp kind) {
  // The recognisers are called for the widths they write into e and s; the relation that gets
  // built comes from kind alone. Both children must have been encoded already, since their
  // circuits are read from the cache.
  unsigned long e = 0, s = 0;
  const Symbol* f = t->get_symbol();
  if (!fp_manager->is_fp_lt(f, &e, &s) && !fp_manager->is_fp_le(f, &e, &s))
    fp_manager->is_fp_equal(f, &e, &s);
  return enc_fp_comparison(cached(t->get_child(0)), cached(t->get_child(1)), e, s, kind);
}

// Compares the patterns as sign and magnitude, with two corrections that each kind must apply: the
// zeros of both signs are equal although their bits differ, and a NaN makes every relation false
// although its pattern equals itself.
T FpBvEncoder::enc_fp_comparison(T x, T y, unsigned long e, unsigned long s, FpComp kind) {
  const T anynan = is1(bor(enc_isnan(x, e, s), enc_isnan(y, e, s)));
  const T bothzero = is1(band(enc_iszero(x, e, s), enc_iszero(y, e, s)));
  const T same = eq(x, y);
  if (kind == FP_EQ) return bool_and(bool_or(same, bothzero), bool_not(anynan));
  const T sx = extract(e + s, e + s, x), sy = extract(e + s, e + s, y);
  const T xneg = is1(sx);
  const T differ = bool_not(eq(sx, sy));
  const T unsigned_lt = ult(x, y);
  const T bothneg = is1(band(sx, sy));
  // With different signs x is below y just when x is negative. With equal signs the unsigned order
  // decides, reversed for negatives: for x = -2 and y = -1, ult is false and bothneg true, so core
  // is true. For equal patterns core is true if they are negative and false if positive, which is
  // why both returns below treat same explicitly.
  const T core = enc_mux(differ, xneg, bool_not(bv_manager->make_iff(unsigned_lt, bothneg)));
  if (kind == FP_LE) return bool_and(bool_or(core, bool_or(bothzero, same)), bool_not(anynan));
  return bool_and(core, bool_and(bool_not(same), bool_and(bool_not(bothzero), bool_not(anynan))));
}

// ---- addition and subtraction ---------------------------------------------------------------

T FpBvEncoder::enc_add_sub_res_zero_sign(T rm, IEEEFloat::format f, bool subtract, T x, T y) {
  // Gives the sign bit for a sum that is exactly zero. Two zero operands keep their common
  // effective sign, and with opposite effective signs the result is -0 toward negative and +0
  // otherwise; when nonzero operands cancel, only the rounding mode counts. So (+0) - (-0) has
  // eff_same = 1 and stays +0 in every mode.
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  const T bothzero = band(enc_iszero(x, e, s), enc_iszero(y, e, s));
  const T sx = extract(e + s, e + s, x), sy = extract(e + s, e + s, y);
  const T rtn = rm_is(rm, IEEEFloat::ROUND_MINUS_INF);
  const T xpos = comp(sx, zero1);
  const T same = comp(sx, sy);
  const T eff_same = subtract ? bnot(same) : same;
  const T pos = enc_mux(rtn, band(xpos, eff_same), bnot(band(bnot(xpos), eff_same)));
  return bnot(enc_mux(bothzero, pos, bnot(rtn)));
}

// Of the earlier sums sharing one operand, the latest this many get the
// order constraints of a new sum: enough for the sums a problem compares,
// without a quadratic number of constraints over long chains of sums.
constexpr std::size_t max_ordered_sums = 8;

// Adds redundant facts for the solver: of two sums with the same rounding mode and one shared
// operand, the one with the smaller other operand is not the larger. The circuits imply this
// already, so the constraints exclude no solution. Operands are matched by term identity, and a
// subtraction arrives here with the sign of y already flipped.
void FpBvEncoder::enc_sum_order(T t, T rm, T x, T y, T r, unsigned long e, unsigned long s) {
  const std::size_t self = sums.size();
  for (T shared : {x, y}) {
    if (shared == y && y == x) break;
    const T mine = shared == x ? y : x;
    auto it = sums_by_operand.find(shared);
    if (it == sums_by_operand.end()) continue;
    const std::vector<std::size_t>& earlier = it->second;
    std::size_t taken = 0;
    // The walk goes from the newest sum to the oldest, and only sums that really get constraints
    // count towards the limit; those with another mode, format or the same operand pair are passed
    // over for free.
    for (std::size_t k = earlier.size(); k-- > 0 && taken < max_ordered_sums;) {
      const Sum& o = sums[earlier[k]];
      if (o.rm != rm || o.e != e || o.s != s) continue;
      const T theirs = o.x == shared ? o.y : o.x;
      if (theirs == mine) continue;
      ++taken;
      // Without this guard the constraint would be wrong at infinities: with the shared operand
      // +oo, -oo <= 1 holds, but +oo + -oo is NaN and no comparison with it is true.
      const T defined = bool_not(is1(bor(enc_isnan(r, e, s), enc_isnan(o.r, e, s))));
      // Over constants the constraint folds to true: nothing to assert.
      auto implied = [&](T a, T b, T ra, T rb) {
        const T c = bool_or(bool_not(bool_and(enc_fp_comparison(a, b, e, s, FP_LE), defined)),
                            enc_fp_comparison(ra, rb, e, s, FP_LE));
        if (c != bv_manager->get_true_term()) side_constraints.push_back(c);
      };
      // Which of the two operands is smaller is not known when encoding, so both directions are
      // asserted; for equal operands they together make the sums equal in value.
      implied(mine, theirs, r, o.r);
      implied(theirs, mine, o.r, r);
    }
  }
  // The sum is recorded only after the loop, at the index self read before it. A sum of one term
  // with itself is filed once, so a later walk does not meet it twice.
  sums.push_back({t, rm, x, y, r, e, s});
  sums_by_operand[x].push_back(self);
  if (y != x) sums_by_operand[y].push_back(self);
}

// ---- operands that change nothing ---------------------------------------------------------

namespace {

// What a constant operand pattern is to the identities: a zero or a one,
// and its sign.
enum class Unit { NONE, ZERO, ONE };

} // namespace

// Replaces the top bit of x and leaves its e + s magnitude bits as they are.
T FpBvEncoder::with_sign(T x, unsigned long e, unsigned long s, T sign) {
  return concat(sign, extract(e + s - 1, 0, x));
}

// Looks for a constant operand that makes the result equal to the other operand up to its sign,
// and returns that operand without any arithmetic circuit. A null result means that no identity
// applies, and the caller then builds the full circuit.
T FpBvEncoder::enc_identity_operand(T t) {
  const Symbol* f = t->get_symbol();
  unsigned long e = 0, s = 0;
  const bool is_add = fp_manager->is_fp_add(f, &e, &s), is_sub = fp_manager->is_fp_sub(f, &e, &s);
  const bool is_mul = fp_manager->is_fp_mul(f, &e, &s), is_div = fp_manager->is_fp_div(f, &e, &s);
  // The pattern of 1.0 is the bias in the exponent field above an empty fraction: for e = 8 and s
  // = 23 it is 127 * 2^23 = 0x3F800000. Minus one has the same pattern once the sign bit is
  // subtracted.
  QNumber sign_bit, one;
  BVNumber::pow2(e + s, sign_bit);
  BVNumber::pow2(s, one);
  one *= IEEEFloat::format(e, s).bias();
  // The kind and the sign of the operand pattern of child i.
  auto classify = [&](std::size_t i, bool* negative) {
    QNumber v;
    if (!bv_manager->is_number(cached(t->get_child(i))->get_symbol(), &v)) return Unit::NONE;
    *negative = !(v < sign_bit);
    if (*negative) v -= sign_bit;
    return v.is_zero() ? Unit::ZERO : v == one ? Unit::ONE : Unit::NONE;
  };
  const T rm = cached(t->get_child(0));
  // Child 0 is the rounding mode, so the operands are children 1 and 2, and 3 - i names the other
  // one.
  for (std::size_t i : {2u, 1u}) {
    // The constant's place: the divisor, the subtrahend, either factor or addend.
    if ((is_div || is_sub) && i == 1) break;
    bool negative = false;
    const Unit u = classify(i, &negative);
    const T x = cached(t->get_child(3 - i));
    if ((is_mul || is_div) && u == Unit::ONE) {
      // Multiplying or dividing by one is exact, so the rounding mode plays no part and x keeps
      // its pattern, NaN included.
      if (!negative) return x;
      // The negated pattern; the canonical NaN keeps its sign bit 1.
      return with_sign(x, e, s, bor(enc_isnan(x, e, s), bnot(extract(e + s, e + s, x))));
    }
    if ((is_add || is_sub) && u == Unit::ZERO) {
      // A zero x meets a zero of the other sign only where the signs
      // differ: the exact zero sum is -0 toward negative, +0 otherwise.
      const bool zero_negative = negative != is_sub;
      const T sx = extract(e + s, e + s, x), xzero = enc_iszero(x, e, s);
      const T rtn = rm_is(rm, IEEEFloat::ROUND_MINUS_INF);
      // A nonzero x and a NaN keep their sign in both branches. For x = -0 plus +0 the second form
      // leaves the sign 1 only toward negative; for x = +0 plus -0 the first form sets it only
      // there. Subtracting +0 counts as adding -0, so -0 - (+0) stays -0.
      return with_sign(x, e, s,
                       zero_negative ? bor(sx, band(xzero, rtn)) : band(sx, bor(bnot(xzero), rtn)));
    }
  }
  return nullptr;
}

T FpBvEncoder::enc_add_sub(T t, bool subtract) {
  unsigned long e = 0, s = 0;
  if (subtract)
    fp_manager->is_fp_sub(t->get_symbol(), &e, &s);
  else
    fp_manager->is_fp_add(t->get_symbol(), &e, &s);
  if (const T r = enc_identity_operand(t)) return r;
  const IEEEFloat::format f(e, s);
  const T rm = cached(t->get_child(0));
  T x = cached(t->get_child(1));
  T y = cached(t->get_child(2));
  // Addition is commutative to the last bit (one NaN pattern, a symmetric
  // zero sign): both orders of the operands get one circuit.
  if (!subtract && term_lt(y, x)) std::swap(x, y);
  // The zero sign must be taken before the next line flips the sign of y: the helper applies the
  // subtraction itself, and a flipped y would have it counted twice.
  const T zsign = enc_add_sub_res_zero_sign(rm, f, subtract, x, y);
  if (subtract) y = concat(bnot(extract(e + s, e + s, y)), extract(e + s - 1, 0, y));
  enc_debug_name(rm, "add_sub_arg0");
  enc_debug_name(x, "add_sub_arg1");
  enc_debug_name(y, "add_sub_arg2");

  enc_debug_name(enc_unpack_exponent(x, e, s, false), "add_exp1_biased");
  enc_debug_name(enc_unpack_exponent(y, e, s, false), "add_exp2_biased");
  const T exp1 = enc_unpack_exponent(x, e, s, true), exp2 = enc_unpack_exponent(y, e, s, true);
  enc_debug_name(exp1, "add_exp1");
  enc_debug_name(exp2, "add_exp2");
  const T sign1 = extract(e + s, e + s, x), sign2 = extract(e + s, e + s, y);
  const T mant1 = enc_unpack_significand(x, e, s, true);
  const T mant2 = enc_unpack_significand(y, e, s, true);
  enc_debug_name(mant1, "add_mant1");
  enc_debug_name(mant2, "add_mant2");
  const T inf1 = enc_isinf(x, e, s), inf2 = enc_isinf(y, e, s);
  const T nan1 = enc_isnan(x, e, s), nan2 = enc_isnan(y, e, s);

  const T samesign = comp(sign1, sign2);
  enc_debug_name(samesign, "add_samesign");
  // From here on the operand with the larger exponent leads, and x leads on a tie.
  const T xbig = sle(exp2, exp1);
  const T expbig = enc_ite(xbig, exp1, exp2);
  enc_debug_name(expbig, "add_exp_bigger");
  // The difference may leave the signed range but is right when read as unsigned: for e = 8, 127 -
  // (-126) = 253 still fits 8 bits. This is why the distance is zero-extended below.
  const T d12 = sub(exp1, exp2);
  const T diff = enc_ite(xbig, d12, neg(d12));
  const T mbig = enc_ite(xbig, mant1, mant2);
  const T msmall = enc_ite(xbig, mant2, mant1);

  // Alignment with guard, round and sticky positions. The distance is held
  // in enough bits for both the exponent difference and the cap s + 3.
  const T big = concat(mbig, num(0, 3));
  const T smallpad = concat(msmall, num(0, 2));
  const unsigned long dw = std::max(e, s + 1);
  const T d = resize(diff, dw, false);
  // At distance s + 3 every bit of the padded smaller significand has been shifted out and only
  // the sticky bit can remain, so larger distances give the same result.
  const T cap = num(long(s + 3), dw);
  const T dist = enc_ite(ult(d, cap), d, cap);
  enc_debug_name(dist, "add_distance");
  // Collects exactly the bits that the right shift loses. With s = 23 and dist = 5, the shift left
  // by 21 in 24 bits keeps the low 3 bits of msmall; the other two places of the shift are taken
  // up by the zero padding.
  const T sticky = nonzero(shl(msmall, resize(sub(cap, dist), s + 1, false)));
  enc_debug_name(sticky, "add_sticky_bit");
  const T small = concat(lshr(smallpad, resize(dist, s + 3, false)), sticky);

  // The first extra bit takes the carry of an addition and the second the sign of a subtraction.
  const T a = zext(2, big), b = zext(2, small);
  enc_debug_name(a, "add_mant1_ext");
  enc_debug_name(b, "add_mant2_ext");
  const T r = enc_ite(is1(samesign), add(a, b), sub(a, b));
  enc_debug_name(r, "add_addres");
  const T rsign = extract(s + 5, s + 5, r);
  enc_debug_name(rsign, "add_mant_res_sign");
  // The difference is negative only when the exponents are equal and the second significand is
  // larger; its absolute value goes to rounding and rsign then flips the sign of the result.
  const T magnitude = enc_ite(eq(rsign, zero1), r, neg(r));
  enc_debug_name(magnitude, "add_mant_res");
  // The exponent belongs to the top bit of magnitude, position s + 5. The hidden bit of the larger
  // operand sits at s + 3, two places lower, hence the 2.
  const T exponent = add(sext(1, expbig), num(2, e + 1));
  enc_debug_name(exponent, "add_res_exp");

  const T nan = bor(bor(band(band(inf1, inf2), bnot(samesign)), nan1), nan2);
  enc_debug_name(nan, "add_nan");
  const T inf = band(bnot(nan), bor(inf1, inf2));
  enc_debug_name(inf, "add_inf");
  const T fin_sign = bnot(comp(enc_ite(xbig, sign1, sign2), rsign));
  enc_debug_name(fin_sign, "add_add_sub_sign");
  // If both operands are infinite and the result is not NaN, their signs agree, so taking the
  // first is enough.
  const T sign = enc_mux(inf, enc_mux(inf1, sign1, sign2), fin_sign);

  const T res = enc_do_rounding(rm, f, nan, inf, sign, exponent, magnitude, 0, false);
  const T mag = extract(e + s - 1, 0, res);
  enc_debug_name(mag, "add_absres");
  // A zero magnitude can only come from an exactly zero sum: sums are multiples of the least
  // subnormal, so a nonzero one is never rounded to zero. The sign from the rounding core is then
  // replaced by zsign.
  const T result = enc_ite_chain({eq(mag, num(0, e + s)), bv_manager->get_true_term()},
                                 {concat(zsign, num(0, e + s)), res});
  enc_debug_name(result, "add_sub_result");
  enc_sum_order(t, rm, x, y, result, e, s);
  return result;
}

// ---- multiplication ------------------------------------------------------------------------

T FpBvEncoder::encode_mul(T t) {
  if (const T r = enc_identity_operand(t)) return r;
  auto [f, rm, x, y] = operands(t, "mul");
  // Both orders of the factors get one circuit, as for addition.
  if (term_lt(y, x)) std::swap(x, y);
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  const unsigned long xw = wide_exp_width(e, s);
  const Unpacked a = unpack(x, e, s, "mul", "1"), b = unpack(y, e, s, "mul", "2");
  // Both significands are widened to 2s + 2 bits, which hold the exact product, so no sticky bit
  // is needed. The hidden bits multiply to position 2s, one below the top, which gives the 1 added
  // to the exponent.
  const T product = bv_manager->make_bv_mul(zext(s + 1, a.mant), zext(s + 1, b.mant));
  enc_debug_name(product, "mul_mant");
  const T exponent = add(add(resize(a.exp, xw, true), resize(b.exp, xw, true)), num(1, xw));
  enc_debug_name(exponent, "mul_exp");
  const T sign = bnot(comp(a.sign, b.sign));
  const T inf = bor(a.inf, b.inf);
  // Besides NaN operands, zero times infinity in either order is NaN.
  const T nan = bor(a.nan, bor(b.nan, bor(band(a.zero, b.inf), band(a.inf, b.zero))));
  const T r = enc_do_rounding(rm, f, nan, inf, sign, exponent, product, 0, false);
  enc_debug_name(r, "mul_result");
  return r;
}

// ---- division ------------------------------------------------------------------------------

T FpBvEncoder::encode_div(T t) {
  if (const T r = enc_identity_operand(t)) return r;
  const auto [f, rm, x, y] = operands(t, "div");
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  const unsigned long xw = wide_exp_width(e, s);
  const Unpacked a = unpack(x, e, s, "div", "1"), b = unpack(y, e, s, "div", "2");
  T exp1 = a.exp, exp2 = b.exp, mant1 = a.mant, mant2 = b.mant;
  exp1 = resize(exp1, xw, true);
  exp2 = resize(exp2, xw, true);
  // Both significands need their leading bit set, since the position of the quotient's leading bit
  // depends on it. The exponents were widened first because normalising a subnormal takes them
  // below the least normal exponent.
  for (auto [ex, m] : {std::pair{&exp1, &mant1}, std::pair{&exp2, &mant2}}) {
    if (is_numeral(*m))
      enc_normalization_shift_const(f, ex, m, 0);
    else
      enc_normalization_shift_log(f, ex, m);
  }
  enc_debug_name(exp1, "div_exp1_norm");
  enc_debug_name(exp2, "div_exp2_norm");
  enc_debug_name(mant1, "div_mant1_norm");
  enc_debug_name(mant2, "div_mant2_norm");
  // The s + 4 added zeros put the quotient of two normalised significands between 2^(s+3) and
  // 2^(s+5), so its low s + 5 bits hold all of it. With s = 2, 4 / 7 becomes 256 / 7 = 36,
  // remainder 4, and the remainder sets the sticky bit.
  const T dividend = concat(mant1, num(0, s + 4));
  // A zero divisor significand (zeros, infinities) is replaced by one: its
  // quotient is masked below, and the circuit stays free of division by zero.
  const T divisor = zext(s + 4, bor(mant2, zext(s, bnot(nonzero(mant2)))));
  enc_debug_name(dividend, "div_mant1_pad");
  enc_debug_name(divisor, "div_mant2_pad");
  const T quotient = bv_manager->make_bv_udiv(dividend, divisor);
  const T remainder = bv_manager->make_bv_urem(dividend, divisor);
  enc_debug_name(quotient, "div_div");
  enc_debug_name(remainder, "div_rem");
  const T mant = concat(extract(s + 4, 0, quotient), nonzero(remainder));
  enc_debug_name(mant, "div_mant");
  enc_debug_name(exp1, "div_exp1_ext");
  enc_debug_name(exp2, "div_exp2_ext");
  const T exponent = sub(exp1, exp2);
  enc_debug_name(exponent, "div_exp");
  const T sign = bnot(comp(a.sign, b.sign));
  enc_debug_name(sign, "div_sign");
  const T nan = bor(a.nan, bor(b.nan, bor(band(a.zero, b.zero), band(a.inf, b.inf))));
  enc_debug_name(nan, "div_nan");
  // A nonzero value over zero and an infinity over anything finite are infinite; 0 / 0 and oo / oo
  // were taken out as NaN.
  const T inf = band(bnot(nan), bor(band(bnot(a.zero), b.zero), a.inf));
  enc_debug_name(inf, "div_inf");
  const T res = enc_do_rounding(rm, f, nan, inf, sign, exponent, mant, 2, false);
  // Zero over a nonzero divisor and a finite value over infinity give zero. The quotient circuit
  // means nothing for these operands, so its rounded result is masked out and a zero with the sign
  // of the quotient put in its place.
  const T zero = band(bnot(nan), bor(band(bnot(inf), b.inf), band(a.zero, bnot(b.zero))));
  enc_debug_name(zero, "div_zero_cond");
  const T r = bor(band(res, spread(bnot(zero), e + s + 1)),
                  concat(band(band(bnot(nan), sign), zero), num(0, e + s)));
  enc_debug_name(r, "div_result");
  return r;
}

// ---- square root ---------------------------------------------------------------------------

T FpBvEncoder::encode_sqrt(T t) {
  const auto [f, rm, x, unused] = operands(t, "sqrt");
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  const unsigned long xw = wide_exp_width(e, s);
  const Unpacked a = unpack(x, e, s, "sqrt", "");
  T exp = a.exp, mant = a.mant;
  const T sign = a.sign, inf = a.inf, nan = a.nan, zero = a.zero;
  exp = resize(exp, xw, true);
  if (is_numeral(mant))
    enc_normalization_shift_const(f, &exp, &mant, 0);
  else
    enc_normalization_shift_log(f, &exp, &mant);
  enc_debug_name(exp, "sqrt_exp_norm");
  enc_debug_name(mant, "sqrt_mant_norm");
  // The root needs an even exponent, so an odd one is lowered by one and the radicand doubled. For
  // exp = -3 the low bit is 1 and half = (-3 - 1) / 2 = -2; as the dividend is even, the division
  // is exact for negative exponents too.
  const T odd = extract(0, 0, exp);
  enc_debug_name(odd, "sqrt_exp_odd_bit");
  const T half = bv_manager->make_bv_sdiv(sub(exp, zext(xw - 1, odd)), num(2, xw));
  enc_debug_name(half, "sqrt_exp_divided");
  const unsigned long rw = s + 5;
  const T radicand = shl(zext(4, mant), zext(rw - 1, odd));
  enc_debug_name(radicand, "sqrt_mant_shifted");

  // Digit-by-digit square root: q holds the root found so far at full
  // scale, r the scaled remainder.
  QNumber top;
  BVNumber::pow2(s + 2, top);
  // The radicand lies in [1, 4), so the root starts with the digit 1, which is 2^(s+2) at this
  // scale. The radicand is shifted by 2 to the same scale before that first square is taken off.
  T q = num(top, rw);
  enc_debug_name(q, "sqrt_q0");
  T r = sub(shl(radicand, num(2, rw)), q);
  enc_debug_name(r, "sqrt_r0");
  const T two = num(2, rw);
  // After step i, r is 2^i times the radicand minus the square of q. The step tries the digit b:
  // if 2r - (2q + b) is not negative, b joins q and the difference becomes r, otherwise r is just
  // doubled. For s = 2 and radicand 2, q goes 16, 16, 20, 22, 22, that is 22 / 16 = 1.375, and r
  // ends at 28, so the root is inexact.
  for (unsigned long i = 1; i <= s + 2; ++i) {
    QNumber bv;
    BVNumber::pow2(s + 2 - i, bv);
    const T b = num(bv, rw);
    const T ri = bv_manager->make_bv_mul(r, two);
    const T qi = bv_manager->make_bv_mul(q, two);
    enc_debug_name(ri, "sqrt_ri");
    enc_debug_name(qi, "sqrt_qi");
    const T tt = sub(ri, add(qi, b));
    enc_debug_name(tt, "sqrt_t");
    const T negative = extract(rw - 1, rw - 1, tt);
    enc_debug_name(negative, "sqrt_t_neg");
    const T m = spread(negative, rw);
    q = enc_mux(m, q, add(q, b));
    r = enc_mux(m, ri, tt);
    enc_debug_name(q, "sqrt_q_new");
    enc_debug_name(r, "sqrt_r_new");
  }
  enc_debug_name(q, "sqrt_q_end");
  enc_debug_name(r, "sqrt_r_end");
  const T sig = concat(q, nonzero(r));
  enc_debug_name(sig, "sqrt_mant_result");
  // The leading digit of q is at bit s + 2 of s + 5, two places below the top bit that the
  // exponent belongs to.
  const T exponent = add(half, num(2, xw));
  enc_debug_name(exponent, "sqrt_exp_result");
  // A negative operand other than -0 has no root and gives NaN, -oo included, so only +oo is
  // passed on as infinite.
  const T res = enc_do_rounding(rm, f, bor(nan, band(sign, bnot(zero))), band(inf, bnot(sign)),
                                sign, exponent, sig, 0, false);
  // Zeros bypass the circuit, as a zero significand cannot be normalised; returning x itself keeps
  // the sign, so the root of -0 is -0.
  const T result = enc_mux(spread(zero, e + s + 1), x, res);
  enc_debug_name(result, "sqrt_result");
  return result;
}

} // namespace qrx::fp
