// Predicates, sign operations, minimum and maximum, conversions between
// formats and from bit-vectors, rounding to an integral value and the
// conversions to bit-vectors.
#include "qrx/fp/FpBvEncoder.h"

#include <algorithm>

namespace qrx::fp {

using T = FpBvEncoder::T;

namespace {

// The format of a one-argument predicate or sign operation.
IEEEFloat::format unary_format(const TermManager& tm, const Term_* t) {
  // The widths come from the type of the operand, because a predicate itself is Boolean and
  // carries no format.
  unsigned long e = 0, s = 0;
  tm.is_fp_type(TermManager::type_of(t->get_child(0)), &e, &s);
  return IEEEFloat::format(e, s);
}

} // namespace

// ---- sign operations and predicates --------------------------------------------------------

T FpBvEncoder::encode_neg(T t) {
  const IEEEFloat::format f = unary_format(*fp_manager, t);
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  const T x = cached(t->get_child(0));
  // The sign is inverted except for NaN, whose sign bit stays 1. There is a single NaN pattern,
  // and equality of values is tested on the bits, so a second pattern must not arise here.
  const T sign = bor(enc_isnan(x, e, s), bnot(extract(e + s, e + s, x)));
  return concat(sign, extract(e + s - 1, 0, x));
}

T FpBvEncoder::encode_abs(T t) {
  const IEEEFloat::format f = unary_format(*fp_manager, t);
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  const T x = cached(t->get_child(0));
  // The sign bit becomes 0 for everything but NaN, which has to keep its 1.
  return concat(enc_isnan(x, e, s), extract(e + s - 1, 0, x));
}

T FpBvEncoder::encode_isnan(T t) {
  const IEEEFloat::format f = unary_format(*fp_manager, t);
  return is1(enc_isnan(cached(t->get_child(0)), f.exponent_width, f.mantissa_width));
}

T FpBvEncoder::encode_isinf(T t) {
  const IEEEFloat::format f = unary_format(*fp_manager, t);
  return is1(enc_isinf(cached(t->get_child(0)), f.exponent_width, f.mantissa_width));
}

T FpBvEncoder::encode_iszero(T t) {
  const IEEEFloat::format f = unary_format(*fp_manager, t);
  return is1(enc_iszero(cached(t->get_child(0)), f.exponent_width, f.mantissa_width));
}

T FpBvEncoder::encode_issubnormal(T t) {
  const IEEEFloat::format f = unary_format(*fp_manager, t);
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  const T x = cached(t->get_child(0));
  const T field = extract(e + s - 1, s, x);
  // A zero exponent field is shared by zeros and subnormals, so the zeros are excluded.
  return is1(band(comp(field, num(0, e)), bnot(enc_iszero(x, e, s))));
}

T FpBvEncoder::encode_isnormal(T t) {
  const IEEEFloat::format f = unary_format(*fp_manager, t);
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  const T x = cached(t->get_child(0));
  enc_debug_name(x, "isnormal_input");
  const T field = extract(e + s - 1, s, x);
  enc_debug_name(field, "isnormal_exp");
  const T nonzero_field = bnot(comp(field, num(0, e)));
  enc_debug_name(nonzero_field, "isnormal_exp_nonzero");
  const T special = comp(field, num(f.max_exponent(), e));
  enc_debug_name(special, "isnormal_exp_special");
  // Zeros and subnormals have the field 0, infinities and NaN the special one; all other fields
  // are normal numbers.
  const T r = band(nonzero_field, bnot(special));
  enc_debug_name(r, "isnormal_result");
  return is1(r);
}

T FpBvEncoder::encode_isneg(T t) {
  const IEEEFloat::format f = unary_format(*fp_manager, t);
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  const T x = cached(t->get_child(0));
  // NaN carries the sign bit 1 and would count as negative without the test. The zeros follow
  // their sign bit, so -0 is negative.
  return is1(band(bnot(enc_isnan(x, e, s)), extract(e + s, e + s, x)));
}

T FpBvEncoder::encode_ispos(T t) {
  const IEEEFloat::format f = unary_format(*fp_manager, t);
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  const T x = cached(t->get_child(0));
  return is1(band(bnot(enc_isnan(x, e, s)), bnot(extract(e + s, e + s, x))));
}

// ---- minimum and maximum ---------------------------------------------------------------------

T FpBvEncoder::enc_min_max(T t, bool min) {
  // Without a configuration the mode is 0. The mode matters only for two zeros of opposite sign,
  // where the result is not determined by the order of the operands.
  const int mode = config == nullptr ? 0 : config->minmax_zero_mode;
  if (mode < 0 || mode > 4) throw error("unknown semantics for fp.min/fp.max");
  const IEEEFloat::format f = unary_format(*fp_manager, t);
  const unsigned long e = f.exponent_width, s = f.mantissa_width, w = e + s + 1;
  const T xin = t->get_child(0), yin = t->get_child(1);
  const T x = cached(xin), y = cached(yin);
  const T nx = enc_isnan(x, e, s), ny = enc_isnan(y, e, s);
  const T same = comp(x, y);
  // Reuses the literal of the comparison if that atom has been encoded already, so that the
  // minimum and the atom share one circuit; a comparison that simplified to a constant needs none,
  // and otherwise it is built from the encoded operands.
  auto less = [&](T a, T b, T ea, T eb) {
    const T lt = fp_manager->make_fp_lt(a, b);
    if (const T c = cached(lt)) return c;
    if (lt == fp_manager->get_true_term()) return bv_manager->get_true_term();
    if (lt == fp_manager->get_false_term()) return bv_manager->get_false_term();
    return enc_fp_comparison(ea, eb, e, s, FP_LT);
  };
  const T lt_xy = enc_bool_to_bv(less(xin, yin, x, y));
  const T lt_yx = enc_bool_to_bv(less(yin, xin, y, x));
  // An operand is also picked when the other one is NaN. Comparisons with NaN are false, so these
  // terms are what makes min(NaN, 1) and max(NaN, 1) equal 1.
  const T pick_x = bor(min ? lt_xy : lt_yx, ny);
  const T pick_y = bor(min ? lt_yx : lt_xy, nx);
  const T sx = spread(extract(e + s, e + s, x), w);
  T z;
  // z is used only when the patterns differ, neither is less and neither is NaN, which leaves -0
  // against +0. Mode 0 gives -0 for the minimum and +0 for the maximum, mode 1 gives +0 for both,
  // modes 2 and 3 take the first or the second operand.
  switch (mode) {
  case 0:
    z = min ? enc_mux(sx, x, y) : enc_mux(sx, y, x);
    break;
  case 1:
    z = enc_mux(sx, y, x);
    break;
  case 2:
    z = x;
    break;
  case 3:
    z = y;
    break;
  default:
    // In mode 4 the sign is left open: z is an unknown pattern constrained to be a zero of either
    // sign. The constraint is asserted for all operands, which is harmless because z is read in
    // this one case only.
    z = encode_constant(t);
    side_constraints.push_back(is1(enc_iszero(z, e, s)));
    break;
  }
  // Equal patterns are tested first, which also covers two NaN operands: both pick bits are then
  // set and the result is the NaN itself.
  return enc_mux(spread(same, w), x,
                 enc_mux(spread(pick_x, w), x, enc_mux(spread(pick_y, w), y, z)));
}

// ---- conversions into floating point -----------------------------------------------------------

T FpBvEncoder::encode_cast(T t) {
  unsigned long e1 = 0, s1 = 0, e2 = 0, s2 = 0;
  fp_manager->is_fp_cast(t->get_symbol(), &e1, &s1, &e2, &s2);
  const T rm = cached(t->get_child(0)), x = cached(t->get_child(1));
  if (e1 == e2 && s1 == s2) return x;
  const IEEEFloat::format to(e2, s2);
  T exp = enc_unpack_exponent(x, e1, s1, true);
  const T sign = extract(e1 + s1, e1 + s1, x);
  T mant = enc_unpack_significand(x, e1, s1, true);
  const T inf = enc_isinf(x, e1, s1), nan = enc_isnan(x, e1, s1);
  enc_debug_name(exp, "cast_exp1");
  enc_debug_name(sign, "cast_sign1");
  enc_debug_name(mant, "cast_mant1");
  enc_debug_name(inf, "cast_inf1");
  enc_debug_name(nan, "cast_nan1");
  T r;
  // A widening whose target cannot hold every source subnormal as a normal
  // number (a long source significand next to a short target exponent)
  // goes through the rounding core too; nothing is lost there.
  const bool subnormal_in_target =
      e2 > e1 && QNumber(long(s1)) > to.bias() - IEEEFloat::format(e1, s1).bias();
  // For e1 = 8, s1 = 23 and e2 = 11 the biases differ by 1023 - 127 = 896, not below 23, so the
  // least subnormal is normal in the target and no rounding is needed. From e1 = 5, s1 = 20 to e2
  // = 6 the difference is 31 - 15 = 16, and the rounding core is used.
  if (e2 < e1 || s2 < s1 || subnormal_in_target) {
    r = enc_do_rounding(rm, to, nan, inf, sign, exp, mant, 0, true);
  } else {
    // Zeros appended below the fraction do not change the value, so the exponent stays.
    if (s2 > s1) mant = concat(mant, num(0, s2 - s1));
    enc_debug_name(mant, "cast_mant_padded");
    // With a wider exponent the source's subnormals become normal numbers and need their leading
    // bit moved to the top. With equal exponent widths they remain subnormal, so there is nothing
    // to shift.
    if (e2 > e1) {
      exp = sext(e2 - e1, exp);
      if (is_numeral(mant))
        enc_normalization_shift_const(to, &exp, &mant, 0);
      else
        enc_normalization_shift_log(to, &exp, &mant);
    }
    enc_debug_name(exp, "cast_exp_padded");
    r = enc_pack_and_bias(to, nan, inf, sign, exp, mant, nullptr);
  }
  enc_debug_name(rm, "cast_arg0");
  enc_debug_name(x, "cast_arg1");
  enc_debug_name(r, "cast_result");
  return r;
}

T FpBvEncoder::enc_from_bv(T t, bool is_signed) {
  unsigned long w = 0, e = 0, s = 0;
  (void)(is_signed ? fp_manager->is_fp_from_sbv(t->get_symbol(), &w, &e, &s)
                   : fp_manager->is_fp_from_ubv(t->get_symbol(), &w, &e, &s));
  const T rm = cached(t->get_child(0)), v = cached(t->get_child(1));
  T sign = zero1, magnitude = v;
  if (is_signed) {
    sign = extract(w - 1, w - 1, v);
    // The most negative value is its own negation, but the magnitude is read as unsigned from here
    // on: for w = 8, 0x80 stands for 128, which is right.
    magnitude = enc_ite(eq(sign, zero1), v, neg(v));
  }
  // The top bit of the magnitude weighs 2^(w-1), and the exponent register has one bit more than
  // that number needs, for the sign: 31 takes 5 bits, so w = 32 gives 6.
  const T exponent = num(long(w - 1), bit_length(w - 1) + 1);
  return enc_do_rounding(rm, IEEEFloat::format(e, s), zero1, zero1, sign, exponent, magnitude, 0,
                         false);
}

T FpBvEncoder::encode_from_ieeebv(T t) {
  unsigned long e = 0, s = 0;
  fp_manager->is_fp_from_ieeebv(t->get_symbol(), &e, &s);
  const T v = cached(t->get_child(0));
  // The result is a new pattern tied to v by a side constraint: equal to v, except that every NaN
  // pattern is mapped to the canonical one. The bitwise equality tests of the other operations
  // rely on this.
  const T r = encode_constant(t);
  side_constraints.push_back(
      enc_mux(is1(enc_isnan(v, e, s)), eq(r, canonical_nan(e, s)), eq(r, v)));
  return r;
}

// ---- integral rounding -------------------------------------------------------------------------

void FpBvEncoder::enc_round_to_int(IEEEFloat::format f, T rm, T x, T* nan_out, T* inf_out,
                                   T* sign_out, T* exp_out, T* mant_out, T* overflow_out) {
  // Splits the significand at the binary point and offers two candidates, truncated and one unit
  // higher, between which the rounding mode chooses. For 2.5 with s = 23 the exponent is 1, so 22
  // bits are fraction, ipart is 2, and both candidates are equally far; ipart is even, so
  // nearest-even gives 2. Special values are only reported through the outputs and left for the
  // caller to handle.
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  // The distances below are signed numbers up to s + 1 + 2^(e-1).
  const unsigned long y = std::max(e, bit_length(s + 1) + 1) + 1;
  const T uexp = resize(enc_unpack_exponent(x, e, s, true), y, true);
  const T sign = extract(e + s, e + s, x);
  const T mant = enc_unpack_significand(x, e, s, true);
  const T inf = enc_isinf(x, e, s), nan = enc_isnan(x, e, s);
  enc_debug_name(uexp, "round_to_int_unbiased_exp");
  enc_debug_name(sign, "round_to_int_sign");
  enc_debug_name(mant, "round_to_int_mant");
  enc_debug_name(inf, "round_to_int_inf1");
  enc_debug_name(nan, "round_to_int_nan1");

  const T zero_y = num(0, y);
  const T expneg = slt(uexp, zero_y);
  enc_debug_name(expneg, "exp_is_negative");
  const T expnn = enc_ite(expneg, zero_y, uexp);
  enc_debug_name(expnn, "exp_nonneg");
  const T dist = sub(num(long(s), y), uexp);
  const T maxd = num(long(s + 1), y);
  enc_debug_name(maxd, "max_dist");
  // A value below one in magnitude has its whole significand shifted out, giving ipart = 0; one
  // whose exponent exceeds s has no fraction bits and is not shifted.
  const T shift =
      enc_ite_chain({expneg, slt(dist, zero_y), slt(maxd, dist), bv_manager->get_true_term()},
                    {maxd, zero_y, maxd, dist});
  const T distance = resize(shift, s + 1, false);
  const T ipart = lshr(mant, distance);
  enc_debug_name(ipart, "mant_shift_r");
  const T down = zext(1, shl(ipart, distance));
  enc_debug_name(down, "int_mant");
  // Both candidates have s + 2 bits, since the increment can carry out of the significand. For a
  // magnitude below one the upper candidate is 2^(s+1), the carry bit alone.
  const T up = shl(zext(1, add(ipart, num(1, s + 1))), zext(1, distance));
  enc_debug_name(up, "int_mant_round_up");
  const T lost = bool_not(eq(extract(s, 0, down), mant));
  const T mext = zext(1, mant);
  const T dist_up = sub(up, mext);
  const T dist_down = sub(mext, down);
  enc_debug_name(dist_up, "dist_up");
  enc_debug_name(dist_down, "dist_down");
  QNumber half_sig;
  BVNumber::pow2(s, half_sig);
  const T minus_one = snum(-1, y);
  // For magnitudes below one the candidates are not on the scale of mant, so their distances say
  // nothing. There the tie is exactly 0.5, exponent -1 with significand 2^s, and what lies above
  // 0.5 is nearer to one.
  const T tie = enc_mux(expneg, bool_and(eq(uexp, minus_one), eq(mant, num(half_sig, s + 1))),
                        eq(dist_up, dist_down));
  const T nearest_up =
      enc_mux(expneg, bool_and(eq(uexp, minus_one), slt(num(half_sig, s + 1), mant)),
              ult(dist_up, dist_down));
  const T odd = is1(extract(0, 0, ipart));
  const T negative = is1(sign);
  // Rounding up needs a lost fraction in every mode, so integral values pass unchanged. Up means
  // away from zero here, as the candidates are magnitudes: toward positive does so for positive x,
  // toward negative for negative x, and mode 1 never.
  const T rne = bool_and(lost, enc_mux(tie, odd, nearest_up));
  const T rtp = bool_and(lost, bool_not(negative));
  const T rtn = bool_and(lost, negative);
  const T f_ = bv_manager->get_false_term();
  T cond;
  const int mode = constant_mode(rm);
  // A constant mode selects its condition while encoding; otherwise the choice becomes part of the
  // circuit.
  if (mode >= 0) {
    const T rows[4] = {rne, f_, rtp, rtn};
    cond = rows[mode];
  } else {
    cond = enc_mux(is1(rm_is(rm, 0)), rne,
                   enc_mux(is1(rm_is(rm, 1)), f_,
                           enc_mux(is1(rm_is(rm, 2)), rtp, enc_mux(is1(rm_is(rm, 3)), rtn, f_))));
  }
  enc_debug_name(cond, "encode_round_to_int_rounding_cond");
  const T rext = enc_ite(cond, up, down);
  enc_debug_name(rext, "res_mant_ext");
  const T carry = is1(extract(s + 1, s + 1, rext));
  enc_debug_name(carry, "res_mant_overflow");
  const T sig = extract(s, 0, enc_ite(carry, lshr(rext, num(1, s + 2)), rext));
  enc_debug_name(sig, "res_mant");
  // A carry halves the significand and raises the exponent: 3.5 with s = 2 goes from 7 to 8, then
  // to significand 4 with exponent 2. For a magnitude below one the carry is the result 1 itself,
  // whose exponent is already the 0 held in expnn.
  const T exponent = enc_ite(bool_and(carry, bool_not(expneg)), add(expnn, num(1, y)), expnn);
  enc_debug_name(exponent, "res_exp");

  if (nan_out) *nan_out = nan;
  if (inf_out) *inf_out = inf;
  if (sign_out) *sign_out = sign;
  if (exp_out) *exp_out = exponent;
  if (mant_out) *mant_out = sig;
  // With s = 23 and bias 127, only values with an exponent below 23 have a fraction, so rounding
  // up reaches 2^23 at most, far from overflow.
  if (overflow_out) {
    // Only a format whose significand reaches beyond emax can round up past
    // its largest finite value.
    if (QNumber(long(s)) < f.bias())
      *overflow_out = zero1;
    else
      *overflow_out = enc_bool_to_bv(
          bool_and(slt(num(f.bias(), y), exponent), bool_not(eq(sig, num(0, s + 1)))));
  }
  enc_debug_name(x, "encode_round_to_int_t1");
  enc_debug_name(mant, "encode_round_to_int_norm_mant");
  enc_debug_name(down, "encode_round_to_int_int_mant");
  enc_debug_name(nearest_up, "encode_round_to_int_nearest_up");
  enc_debug_name(tie, "encode_round_to_int_tie");
  enc_debug_name(odd, "encode_round_to_int_even");
  enc_debug_name(uexp, "encode_round_to_int_unbiased_exp");
  enc_debug_name(exponent, "encode_round_to_int_res_exp");
  enc_debug_name(sig, "encode_round_to_int_res_mant");
  enc_debug_name(distance, "encode_round_to_int_distance");
  enc_debug_name(lost, "encode_round_to_int_lost_bits");
}

T FpBvEncoder::encode_round_to_int(T t) {
  unsigned long e = 0, s = 0;
  fp_manager->is_fp_round_to_int(t->get_symbol(), &e, &s);
  const IEEEFloat::format f(e, s);
  T nan, inf, sign, exp, mant, overflow;
  enc_round_to_int(f, cached(t->get_child(0)), cached(t->get_child(1)), &nan, &inf, &sign, &exp,
                   &mant, &overflow);
  // Rounding up past the largest finite value gives an infinity. The exponent is never negative,
  // so cutting it to e bits loses only leading zeros, and the sign is that of x even if the
  // significand rounds to zero.
  const T r =
      enc_pack_and_bias(f, nan, bor(inf, overflow), sign, resize(exp, e, false), mant, nullptr);
  enc_debug_name(r, "encode_round_to_int_res");
  return r;
}

T FpBvEncoder::enc_to_bv(T t, bool is_signed) {
  unsigned long e = 0, s = 0, n = 0;
  (void)(is_signed ? fp_manager->is_fp_to_sbv(t->get_symbol(), &e, &s, &n)
                   : fp_manager->is_fp_to_ubv(t->get_symbol(), &e, &s, &n));
  // The unsigned conversion works with one bit more than its result and drops it at the end.
  const unsigned long n1 = is_signed ? n : n + 1;
  T sign, exp, mant;
  // No special-value outputs are requested: NaN, infinities and values out of range have no
  // defined result in SMT-LIB, and here they yield whatever the shifts leave.
  enc_round_to_int(IEEEFloat::format(e, s), cached(t->get_child(0)), cached(t->get_child(1)),
                   nullptr, nullptr, &sign, &exp, &mant, nullptr);
  // The common width has room for the exponent register, the significand and the target, so
  // nothing is cut before the shift. The exponent is not negative, which makes zero extension
  // right for it.
  const unsigned long w = std::max({width(exp), s + 1, n1});
  const T sig = zext(w - (s + 1), mant);
  const T ex = zext(w - width(exp), exp);
  const T left = sub(ex, num(long(s), w));
  enc_debug_name(left, "shift_l_amount");
  const T right = neg(left);
  enc_debug_name(right, "shift_r_amount");
  // The value is sig * 2^(exp - s). For 5.0 with s = 23, sig is 5 * 2^21 and the exponent 2, so
  // left is -21 and the right shift by 21 gives 5. The right shift loses only zeros, because the
  // value is integral by now.
  T magnitude = enc_ite(slt(left, num(0, w)), lshr(sig, right), shl(sig, left));
  enc_debug_name(magnitude, "res_pos_ext");
  if (n1 < w) {
    magnitude = extract(n1 - 1, 0, magnitude);
    enc_debug_name(magnitude, "res_pos");
  }
  // Negation is modulo the register width, so -128 comes out correctly in 8 bits from the
  // magnitude 0x80.
  const T negated = neg(magnitude);
  enc_debug_name(negated, "res_neg");
  const T r = enc_ite(is1(sign), negated, magnitude);
  enc_debug_name(r, "res");
  return is_signed ? r : extract(n - 1, 0, r);
}

} // namespace qrx::fp
