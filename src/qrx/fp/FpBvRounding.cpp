// The rounding core shared by every circuit that can lose precision:
// normalisation, denormalisation below the normal range, rounding of the
// significand under the rounding mode, overflow detection and packing.
//
// The core sizes its own registers so that it is exact for any caller: the
// significand gets at least two bits beyond the target precision (a guard
// and a sticky position) before the denormalisation, and the exponent a
// register that holds the input exponent lowered by the whole significand
// width and raised by the rounding carry, next to emin, -bias and emax + 1.
#include "qrx/fp/FpBvEncoder.h"

#include <algorithm>

namespace qrx::fp {

using T = FpBvEncoder::T;

// The order of the steps matters. The significand is read as a fraction whose top bit is the
// integer part, so normalising first brings the leading one there. Denormalising can then shift
// right by the distance to the smallest exponent, rounding cuts to the target width and may carry
// into the exponent, and only that final exponent shows an overflow. nan and inf are one-bit flags
// carried through to the packing.
T FpBvEncoder::enc_do_rounding(T rm, IEEEFloat::format f, T nan, T inf, T sign, T exp, T mant,
                               unsigned long shift_bound, bool widen) {
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  unsigned long w = width(mant);
  // Zeros appended at the low end keep the value, since the integer part sits at the top. With s =
  // 23 a 24-bit significand grows to 26 bits: the integer bit, 23 fraction bits, guard and sticky.
  if (w < s + 3) {
    mant = concat(mant, num(0, s + 3 - w));
    w = s + 3;
  }
  const unsigned long ein = width(exp);
  // With e = 8, w = 26 and a 9-bit input exponent this gives max(9, 9, 6) + 1 = 10 bits. Being
  // wider than e, the register also makes enc_round_exponent run its overflow test instead of
  // returning early.
  const unsigned long ereg = std::max({ein, e + 1, bit_length(w) + 1}) + 1;
  exp = resize(exp, ereg, true);
  // The register already has the spare bits that widening asks for.
  enc_normalization_shift(f, &exp, &mant, shift_bound, false);
  (void)widen;
  enc_denormalization_shift(f, &exp, &mant);
  T saturation = nullptr;
  enc_round_mantissa(rm, f, sign, &exp, &mant, &saturation, false);
  enc_round_exponent(f, nan, mant, &exp, &inf, &saturation);
  if (saturation != nullptr) enc_debug_name(saturation, "round_correction_bit");
  const T r = enc_pack_and_bias(f, nan, inf, sign, exp, mant, saturation);
  enc_debug_name(r, "round_ret");
  return r;
}

// A nonzero bound limits how many leading zeros are looked for: a significand with that many or
// more is left as it is. Pass one only if a nonzero significand is known to have fewer; 0 selects
// the circuit without such a limit.
void FpBvEncoder::enc_normalization_shift(IEEEFloat::format f, T* exp, T* mant, unsigned long bound,
                                          bool widen) {
  if (widen) *exp = sext(1, *exp);
  if (is_numeral(*mant))
    enc_normalization_shift_const(f, exp, mant, bound);
  else if (bound != 0)
    enc_normalization_shift_linear(f, exp, mant, bound);
  else
    enc_normalization_shift_log(f, exp, mant);
}

void FpBvEncoder::enc_normalization_shift_const(IEEEFloat::format, T* exp, T* mant,
                                                unsigned long bound) {
  const unsigned long w = width(*mant), ew = width(*exp);
  const unsigned long b = bound != 0 && bound < w ? bound : w;
  QNumber v;
  bv_manager->is_number((*mant)->get_symbol(), &v);
  unsigned long z = 0;
  // Counts the leading zeros of the numeral. For the 8-bit value 00010110 the loop stops at z = 3,
  // so the significand becomes 10110000 and the exponent drops by 3.
  for (; z < b; ++z) {
    QNumber top;
    BVNumber::lshr(v, w - 1 - z, top);
    if (!top.is_zero()) break;
  }
  if (z == b) return;
  *mant = shl(*mant, num(long(z), w));
  *exp = add(*exp, snum(-long(z), ew));
}

void FpBvEncoder::enc_normalization_shift_linear(IEEEFloat::format, T* exp, T* mant,
                                                 unsigned long bound) {
  enc_debug_name(*exp, "norm_shift_exp");
  enc_debug_name(*mant, "norm_shift_mant");
  const unsigned long w = width(*mant), ew = width(*exp);
  const unsigned long b = bound != 0 && bound < w ? bound : w;
  const unsigned long aw = std::max(w, ew);
  T acc = num(0, aw);
  for (unsigned long d = 0; d < b; ++d) {
    const T top = extract(w - 1, w - 1 - d, *mant);
    // The top d + 1 bits equal 1 exactly when d zeros precede the leading one, so at most one d
    // matches and the OR below works as a selector. For 00010110 only d = 3 matches (0001).
    // Without a match acc stays 0 and nothing is shifted.
    const T match = comp(top, num(1, d + 1));
    acc = bor(acc, band(spread(match, aw), num(long(d), aw)));
  }
  *mant = shl(*mant, resize(acc, w, false));
  *exp = sub(*exp, resize(acc, ew, false));
}

void FpBvEncoder::enc_normalization_shift_log(IEEEFloat::format, T* exp, T* mant) {
  enc_debug_name(*exp, "norm_shift_exp");
  enc_debug_name(*mant, "norm_shift_mant");
  const unsigned long w = width(*mant), ew = width(*exp);
  const unsigned long l = bit_length(w);
  const unsigned long c = 1UL << l;
  T cur = zext(c - w, *mant);
  T acc = num(0, c);
  // Binary search for the position of the leading one, gathered in acc. With 24 bits in a 32-bit
  // register and the leading one at bit 13, the windows 31..16 and 3..2 are zero, while 15..8,
  // 7..4 and bit 1 are hit and add 8 + 4 + 1 = 13.
  for (unsigned long k = l; k-- > 0;) {
    const unsigned long fw = 1UL << k;
    QNumber ones, low;
    BVNumber::pow2(2 * fw, ones);
    BVNumber::pow2(fw, low);
    ones -= low; // bits 2f-1 .. f
    const T mask = num(ones, c);
    const T step = band(num(long(fw), c), spread(nonzero(band(cur, mask)), c));
    cur = lshr(cur, step);
    acc = bor(acc, step);
  }
  // For a leading one at bit 13 of 24 the left shift is 23 - 13 = 10. A zero significand leaves
  // acc at 0, so it stays zero while the exponent falls by w - 1, which the exponent register must
  // be able to hold.
  const T shift = sub(num(long(w - 1), c), acc);
  enc_debug_name(shift, "enc_norm_log_shift");
  *mant = shl(*mant, resize(shift, w, false));
  *exp = sub(*exp, resize(shift, ew, false));
  enc_debug_name(*mant, "enc_norm_log_final_mant");
  enc_debug_name(*exp, "enc_norm_log_final_exp");
}

void FpBvEncoder::enc_denormalization_shift(IEEEFloat::format f, T* exp, T* mant) {
  enc_debug_name(*exp, "denorm_shift_exp");
  enc_debug_name(*mant, "denorm_shift_mant");
  const unsigned long w = width(*mant), ew = width(*exp);
  const long bias = f.bias().small_num();
  const T smallexp = snum(1 - bias, ew);
  enc_debug_name(smallexp, "denorm_shift_smallexp");
  T distance = sub(smallexp, *exp);
  enc_debug_name(distance, "denorm_shift_distance");
  // A denormal value gets the exponent -bias, which the packing turns into field 0. If rounding
  // later carries into the integer bit, enc_pack_and_bias makes that field 1, the smallest normal
  // number.
  const T denormal = slt(*exp, smallexp);
  enc_debug_name(denormal, "denorm_shift_denormal");
  *exp = enc_ite(denormal, snum(-bias, ew), *exp);
  const unsigned long rw = std::max(ew, w);
  distance = resize(distance, rw, false);
  // Capping the distance at w - 1 does not change the rounding: a normalised leading one then
  // lands in the lowest bit, which enc_do_rounding's padding keeps below the guard position, so it
  // counts as sticky only.
  const T cap = num(long(w - 1), rw);
  T rshift = enc_ite(ult(distance, cap), distance, cap);
  rshift = resize(rshift, w, false);
  enc_debug_name(rshift, "denorm_shift_rshift");
  const T shifted = enc_ite(denormal, lshr(*mant, rshift), *mant);
  // Shifting back and comparing shows whether ones fell out. For 1011 shifted by 2, 0010 goes back
  // to 1000, which differs from 1011, so the sticky bit appended below the significand becomes 1.
  const T lost = bv_manager->make_bv_xor(shl(shifted, rshift), *mant);
  enc_debug_name(lost, "denorm_shift_shifted");
  const T sticky = band(enc_bool_to_bv(denormal), nonzero(lost));
  enc_debug_name(sticky, "denorm_shift_shifted_nonzero");
  *mant = concat(shifted, sticky);
  enc_debug_name(*mant, "denorm_shift_out_mant");
  enc_debug_name(*exp, "denorm_shift_out_exp");
}

// Cuts the significand to the integer bit plus s fraction bits. When there is nothing to drop it
// returns early and leaves saturation untouched, so callers must start it at null.
void FpBvEncoder::enc_round_mantissa(T rm, IEEEFloat::format f, T sign, T* exp, T* mant,
                                     T* saturation, bool widen) {
  const unsigned long s = f.mantissa_width, k = s + 1;
  const unsigned long w = width(*mant);
  enc_debug_name(*mant, "round_mant_before");
  enc_debug_name(rm, "round_rounding");
  if (w < k) {
    *mant = concat(*mant, num(0, k - w));
    return;
  }
  if (w == k) return;
  const unsigned long d = w - k;
  T sticky = zero1;
  if (d > 1) {
    const T last = extract(d - 2, 0, *mant);
    enc_debug_name(last, "round_mant_lastbits");
    sticky = nonzero(last);
    enc_debug_name(sticky, "round_sticky_bit");
  }
  const T guard = extract(d - 1, d - 1, *mant);
  enc_debug_name(guard, "round_rounding_bit");
  const T chopped = extract(w - 1, d, *mant);
  enc_debug_name(chopped, "round_mant_after_chop");
  const T least = extract(0, 0, chopped);
  enc_debug_name(least, "round_rounding_least");

  const T inexact = bor(guard, sticky);
  // Indexed by rounding mode: nearest-even, toward zero, toward plus infinity, toward minus
  // infinity. Nearest-even rounds up above the half and, on an exact tie (guard 1, sticky 0), only
  // if the last kept bit is odd.
  const T rows_inc[4] = {band(guard, bor(least, sticky)), zero1, band(bnot(sign), inexact),
                         band(sign, inexact)};
  // Tells, in the same mode order, whether an overflow must end at the largest finite number
  // instead of infinity. Rounding toward plus infinity does so for negative values only, toward
  // minus infinity for positive ones only.
  const T rows_sat[4] = {zero1, one1, sign, bnot(sign)};
  T inc, sat;
  const int mode = constant_mode(rm);
  if (mode >= 0) {
    inc = rows_inc[mode];
    sat = rows_sat[mode];
  } else {
    const T is_rne = is1(rm_is(rm, 0)), is_rtz = is1(rm_is(rm, 1)), is_rtp = is1(rm_is(rm, 2));
    inc = enc_ite(is_rne, rows_inc[0],
                  enc_ite(is_rtz, rows_inc[1], enc_ite(is_rtp, rows_inc[2], rows_inc[3])));
    sat = enc_ite(is_rne, rows_sat[0],
                  enc_ite(is_rtz, rows_sat[1], enc_ite(is_rtp, rows_sat[2], rows_sat[3])));
  }
  enc_debug_name(inc, "round_increment");
  enc_debug_name(sat, "out_correction_bit");
  *saturation = sat;
  const T sum = add(zext(1, chopped), zext(k, inc));
  enc_debug_name(sum, "mant_round_before_integer_part");
  const T overflow = extract(k, k, sum);
  enc_debug_name(overflow, "round_overflow");
  if (widen) *exp = sext(1, *exp);
  *exp = add(*exp, zext(width(*exp) - 1, overflow));
  enc_debug_name(*exp, "exp_round_mant");
  // A carry out of the top happens only when the kept bits were all ones, so the fraction is zero
  // then and needs no shift. With s = 3, 1111 + 1 gives 10000: the exponent rises by one and the
  // top two bits 10 collapse to integer part 1.
  const T integer_part = nonzero(extract(k, s, sum));
  enc_debug_name(integer_part, "round_mant_integer_part");
  *mant = concat(integer_part, extract(s - 1, 0, sum));
  enc_debug_name(*mant, "mant_round_mant");
}

void FpBvEncoder::enc_round_exponent(IEEEFloat::format f, T nan, T mant, T* exp, T* inf,
                                     T* saturation) {
  const unsigned long e = f.exponent_width;
  const unsigned long ew = width(*exp);
  if (ew == e) return;
  enc_debug_name(*exp, "exp_old_exp");
  const T low = extract(e - 1, 0, *exp);
  QNumber maxexp;
  // The limit 2^(e-1) is the first exponent above the range, 128 for e = 8. A zero significand
  // does not overflow, whatever its exponent.
  BVNumber::pow2(e - 1, maxexp);
  const T max_exp = num(maxexp, ew);
  enc_debug_name(max_exp, "exp_max_exp");
  const T too_large = enc_bool_to_bv(
      bool_and(bool_not(slt(*exp, max_exp)), bool_not(is1(comp(mant, num(0, width(mant)))))));
  enc_debug_name(too_large, "exp_exponent_too_large");
  // This must come before inf is updated: the mask needs the caller's infinity flag, and with the
  // overflow already merged in, the correction would cancel itself.
  if (*saturation != nullptr) {
    *saturation = enc_mux(band(band(bnot(nan), bnot(*inf)), too_large), *saturation, zero1);
    enc_debug_name(*saturation, "exp_out_correction_bit");
  }
  *inf = bor(*inf, too_large);
  *exp = low;
  enc_debug_name(*exp, "exp_round_exp");
}

T FpBvEncoder::enc_pack_and_bias(IEEEFloat::format f, T nan, T inf, T sign, T exp, T mant,
                                 T saturation) {
  const unsigned long e = f.exponent_width, s = f.mantissa_width;
  enc_debug_name(mant, "pack_input_mant");
  enc_debug_name(nan, "pack_nan");
  enc_debug_name(inf, "pack_inf");
  const T biased = add(exp, num(f.bias(), e));
  enc_debug_name(biased, "biased_exp");
  const T hb = extract(s, s, mant);
  const T denormal = spread(bnot(hb), e);
  enc_debug_name(denormal, "pack_denormal");
  const T t = band(bnot(denormal), biased);
  // Gives field 1 to a value that rounding lifted from the denormal range to the smallest normal:
  // its biased exponent is 0 but its integer bit is set. Without the integer bit the whole field
  // stays 0.
  const T low_bit = bor(extract(0, 0, t), band(comp(t, num(0, e)), hb));
  T exp_field = e > 1 ? concat(extract(e - 1, 1, t), low_bit) : low_bit;
  // NaN has a single encoding here: sign 1, exponent all ones and a fraction of zeros ending in 1.
  const T res_sign = enc_mux(bor(nan, sign), one1, zero1);
  enc_debug_name(res_sign, "pack_res_sign");
  const T special = bor(nan, inf);
  const T frac_low = bor(nan, band(bnot(inf), extract(0, 0, mant)));
  const T frac = s > 1
                     ? concat(band(extract(s - 1, 1, mant), spread(bnot(special), s - 1)), frac_low)
                     : frac_low;
  enc_debug_name(frac, "pack_res_mant");
  exp_field = bor(exp_field, spread(special, e));
  enc_debug_name(exp_field, "pack_res_exp");
  T magnitude = concat(exp_field, frac);
  // Subtracting 1 from the infinity pattern yields the largest finite number; for Float32,
  // 0x7F800000 becomes 0x7F7FFFFF. The saturation bit must therefore already be limited to real
  // overflows, as enc_round_exponent does.
  if (saturation != nullptr && saturation != zero1)
    magnitude = sub(magnitude, zext(e + s - 1, saturation));
  return concat(res_sign, magnitude);
}

} // namespace qrx::fp
