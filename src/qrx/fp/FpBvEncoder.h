// The encoder of floating-point terms into bit-vector terms of the same
// meaning, bit-exact with IEEE-754.
//
// A value of sort (e, s) becomes the bit-vector of width e + s + 1 holding its
// interchange pattern (sign, biased exponent, fraction); the only NaN pattern
// is the canonical one (sign 1, exponent all ones, fraction 0...01), so
// floating-point equality is bit-vector equality. A rounding mode becomes a
// 2-bit vector: #b00 nearest-even, #b01 toward zero, #b10 toward positive,
// #b11 toward negative.
//
//   qrx::fp::FpBvEncoder enc(&fp_tm, &bv_tm, &config.theory.fp);
//   std::vector<const qrx::Term_*> side;
//   const qrx::Term_* b = enc.get_bv_encoding(atom, &side);   // Boolean term of bv_tm
//   // assert b's equivalence and every side constraint, bit-blast
//
// With two managers (the engines' mode) leaves of the input get fresh proxy
// constants ".fp.f<n>", ".fp.bv<n>", ".fp.r<n>"; with one manager the whole
// formula is rewritten in place and floating-point leaves are viewed through
// fp.as_ieee_bv. Circuits name their key intermediate terms; with the debug
// flag each name becomes a fresh constant tied to its term.
//
// Formats: every (e, s) with e, s >= 2 is encoded exactly; the registers of
// the circuits are widened where a format's exponent range and significand
// need it.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <sstream>
#include <vector>

namespace qrx {
class Logger;
class TerminationTest;
} // namespace qrx

namespace qrx::fp {

// The number of binary digits of x (1 for 0 and 1).
inline unsigned long bit_length(unsigned long x) {
  unsigned long n = 1;
  while (x > 1) {
    ++n;
    x >>= 1;
  }
  return n;
}

class FpBvEncoder {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  // The kinds of comparison circuit.
  enum FpComp { FP_LT = 0, FP_LE = 1, FP_EQ = 2 };

  // Separate-manager mode: inputs in fp, encodings in bv. config may be null
  // (fp.min/fp.max of zeros then follow mode 0).
  FpBvEncoder(TermManager* fp, TermManager* bv, const Configuration::Theory::Fp* config);
  // Single-manager mode: the encoding rewrites whole formulas of tm.
  FpBvEncoder(TermManager* tm, const Configuration::Theory::Fp* config);
  ~FpBvEncoder();
  FpBvEncoder(const FpBvEncoder&) = delete;
  FpBvEncoder& operator=(const FpBvEncoder&) = delete;

  // The encoding of t; *side receives exactly the side constraints made by
  // this call (Boolean terms of the bit-vector manager to assert).
  const Term_* get_bv_encoding(const Term_* t, std::vector<const Term_*>* side);
  // Forgets the encodings of the terms entered since t was last entered, t
  // included. Fresh names are never reused.
  void retract_upto(const Term_* t);
  // Moves the bit-vector input terms that got a proxy since the last call
  // into out; false (out untouched) when there are none.
  bool get_new_bv_terms(std::vector<const Term_*>& out);
  const Term_* get_cached(const Term_* t) const;

  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  void set_debug_flag(bool on) { debug_flag = on; }

  using T = const Term_*;

private:
  using EncodeFn = T (FpBvEncoder::*)(T);

  void init(bool full);

  // ---- frame: leaves and structure ----
  T encode_rounding(T t);
  T encode_bv_constant(T t);
  T encode_bool_constant(T t) { return t; }
  T encode_array_constant(T t);
  T encode_number(T t);
  T encode_constant(T t);
  T encode_equality(T t);
  T encode_generic(T t);
  T encode_term_ite(T t);
  T encode_array_read(T t);
  T encode_array_write(T t);
  T encode_array_const(T t);
  T encode_unsupported(T t);

  // ---- predicates, sign operations, selection, conversions ----
  T encode_fp_equal(T t) { return enc_fp_comparison(t, FP_EQ); }
  T encode_lt(T t) { return enc_fp_comparison(t, FP_LT); }
  T encode_le(T t) { return enc_fp_comparison(t, FP_LE); }
  T encode_add(T t) { return enc_add_sub(t, false); }
  T encode_sub(T t) { return enc_add_sub(t, true); }
  T encode_to_sbv(T t) { return enc_to_bv(t, true); }
  T encode_to_ubv(T t) { return enc_to_bv(t, false); }
  T encode_neg(T t);
  T encode_abs(T t);
  T encode_isnan(T t);
  T encode_isinf(T t);
  T encode_iszero(T t);
  T encode_issubnormal(T t);
  T encode_isnormal(T t);
  T encode_isneg(T t);
  T encode_ispos(T t);
  T encode_min(T t) { return enc_min_max(t, true); }
  T encode_max(T t) { return enc_min_max(t, false); }
  T enc_min_max(T t, bool min);
  T encode_cast(T t);
  T encode_round_to_int(T t);
  T encode_from_sbv(T t) { return enc_from_bv(t, true); }
  T encode_from_ubv(T t) { return enc_from_bv(t, false); }
  T enc_from_bv(T t, bool is_signed);
  T encode_from_ieeebv(T t);

  // ---- arithmetic ----
  T enc_fp_comparison(T t, FpComp kind);
  T enc_fp_comparison(T x, T y, unsigned long e, unsigned long s, FpComp kind);
  T enc_add_sub(T t, bool subtract);
  // The encoding of an operation with a constant operand that leaves the
  // other operand's value as it is: x + 0, 0 + x and x - 0 (every value
  // keeps its pattern but a zero, which takes the sign of the exact zero
  // sum), x * 1, 1 * x and x / 1 (the pattern itself) and the same with -1
  // (the negated pattern). Null when t has no such operand. No rounding
  // circuit is built: the result is exact in every rounding mode.
  T enc_identity_operand(T t);
  // The operand x with its sign bit replaced by the 1-bit sign.
  T with_sign(T x, unsigned long e, unsigned long s, T sign);
  T enc_add_sub_res_zero_sign(T rm, IEEEFloat::format f, bool subtract, T x, T y);
  // Rounding keeps the order of exact sums: of two sums rm(c + a) and
  // rm(c + b) with one rounding mode and a shared operand c, a <= b gives
  // rm(c + a) <= rm(c + b) wherever neither sum is NaN. Records the sum t
  // (effective operands x and y, encoding r) and adds that implication in
  // both directions, as side constraints, for the earlier sums that share
  // an operand with it (the latest few per operand), so that the search
  // need not derive the order of two roundings through their circuits.
  void enc_sum_order(T t, T rm, T x, T y, T r, unsigned long e, unsigned long s);
  T encode_mul(T t);
  T encode_div(T t);
  T encode_sqrt(T t);

  // ---- integral rounding ----
  // Outputs may be null. The exponent is unbiased and never negative, on
  // the width the circuit needs (at least e bits); *overflow (1 bit) tells
  // that the rounded value exceeds the format's largest finite value.
  void enc_round_to_int(IEEEFloat::format f, T rm, T x, T* nan, T* inf, T* sign, T* exp, T* mant,
                        T* overflow);
  T enc_to_bv(T t, bool is_signed);

  // ---- rounding core ----
  T enc_do_rounding(T rm, IEEEFloat::format f, T nan, T inf, T sign, T exp, T mant,
                    unsigned long shift_bound, bool widen);
  void enc_normalization_shift(IEEEFloat::format f, T* exp, T* mant, unsigned long bound,
                               bool widen);
  void enc_normalization_shift_const(IEEEFloat::format f, T* exp, T* mant, unsigned long bound);
  void enc_normalization_shift_linear(IEEEFloat::format f, T* exp, T* mant, unsigned long bound);
  void enc_normalization_shift_log(IEEEFloat::format f, T* exp, T* mant);
  void enc_denormalization_shift(IEEEFloat::format f, T* exp, T* mant);
  void enc_round_mantissa(T rm, IEEEFloat::format f, T sign, T* exp, T* mant, T* saturation,
                          bool widen);
  void enc_round_exponent(IEEEFloat::format f, T nan, T mant, T* exp, T* inf, T* saturation);
  T enc_pack_and_bias(IEEEFloat::format f, T nan, T inf, T sign, T exp, T mant, T saturation);
  T enc_ite_chain(const std::vector<T>& conds, const std::vector<T>& values);

  // ---- shared circuit blocks ----
  // An operand taken apart: unbiased exponent (e bits), sign, significand
  // with the hidden bit (s + 1 bits) and the 1-bit class flags.
  struct Unpacked {
    T exp, sign, mant, inf, nan, zero;
  };
  // The rounding mode and the operands of an arithmetic term (rounding mode
  // first), named "<prefix>_arg0", "<prefix>_arg1", ...; f is the format of
  // the first operand.
  struct Operands {
    IEEEFloat::format f;
    T rm, x, y;
  };
  Operands operands(T t, const char* prefix);
  // Names the parts "<prefix>_exp<index>", "<prefix>_sign<index>", ...
  Unpacked unpack(T x, unsigned long e, unsigned long s, const char* prefix, const char* index);
  // The proxy of the if-then-else term r from this request's cache, or a
  // fresh ".fp.i" constant (then *fresh is set and the caller constrains it).
  T ite_proxy(T r, bool* fresh);
  T enc_isnan(T x, unsigned long e, unsigned long s);
  T enc_isinf(T x, unsigned long e, unsigned long s);
  T enc_iszero(T x, unsigned long e, unsigned long s);
  T enc_unpack_exponent(T x, unsigned long e, unsigned long s, bool unbiased);
  T enc_unpack_significand(T x, unsigned long e, unsigned long s, bool with_hidden);
  T enc_mux(T c, T a, T b);
  T enc_ite(T c, T a, T b);
  T enc_bool_to_bv(T c);
  void enc_debug_name(T x, const char* name);

  // ---- small builders over bv_manager ----
  T num(const QNumber& v, unsigned long w);
  // The w-bit two's complement of a possibly negative integer.
  T snum(long v, unsigned long w);
  T bit(bool b) { return b ? one1 : zero1; }
  T is1(T b1); // the Boolean b1 = #b1
  T zext(unsigned long n, T x) { return n == 0 ? x : bv_manager->make_bv_zero_extend(n, x); }
  T sext(unsigned long n, T x) { return n == 0 ? x : bv_manager->make_bv_sign_extend(n, x); }
  // x brought to width w: extended (zero or sign) or cut to its low bits.
  T resize(T x, unsigned long w, bool sign);
  T extract(unsigned long hi, unsigned long lo, T x) {
    return bv_manager->make_bv_extract(hi, lo, x);
  }
  T concat(T hi, T lo) { return bv_manager->make_bv_concat(hi, lo); }
  T bnot(T a) { return bv_manager->make_bv_not(a); }
  T band(T a, T b) { return bv_manager->make_bv_and(a, b); }
  T bor(T a, T b) { return bv_manager->make_bv_or(a, b); }
  T comp(T a, T b) { return bv_manager->make_bv_comp(a, b); }
  T add(T a, T b) { return bv_manager->make_bv_add(a, b); }
  T sub(T a, T b) { return bv_manager->make_bv_sub(a, b); }
  T neg(T a) { return bv_manager->make_bv_neg(a); }
  T shl(T a, T b) { return bv_manager->make_bv_lshl(a, b); }
  T lshr(T a, T b) { return bv_manager->make_bv_lshr(a, b); }
  T eq(T a, T b) { return bv_manager->make_equal(a, b); }
  T ult(T a, T b) { return bv_manager->make_bv_ult(a, b); }
  T slt(T a, T b) { return bv_manager->make_bv_slt(a, b); }
  T sle(T a, T b) { return bv_manager->make_bv_sle(a, b); }
  T bool_and(T a, T b) { return bv_manager->make_and(a, b); }
  T bool_or(T a, T b) { return bv_manager->make_or(a, b); }
  T bool_not(T a) { return bv_manager->make_not(a); }
  // x with its width-1 selector c spread to x's width.
  T spread(T c1, unsigned long w) { return sext(w - 1, c1); }
  T nonzero(T x); // 1-bit: x != 0
  unsigned long width(T x) const;
  bool is_numeral(T x) const;
  T cached(T t) const { return get_cached(t); }
  T fresh_constant(const std::string& name, const Type* type);
  T canonical_nan(unsigned long e, unsigned long s);
  // The 1-bit test that the rounding-mode term rm is the mode's constant.
  T rm_is(T rm, int mode);
  // The constant mode of rm, or -1 when rm is not one of the four constants.
  int constant_mode(T rm) const;

  TermManager* fp_manager;
  TermManager* bv_manager;
  bool separate_managers;
  Logger* logger = nullptr;
  bool owns_logger = true;
  bool debug_flag = false;
  const TerminationTest* termination_test = nullptr;
  const Configuration::Theory::Fp* config;
  hsh::HashMap<std::int32_t, EncodeFn> encoders;
  T rounding_bits[4] = {};
  hsh::HashMap<T, T> cache;
  std::vector<T> side_constraints;
  hsh::HashMap<T, T> ite_cache;
  std::vector<T> work_stack;
  std::vector<T> trail;
  std::ostringstream name_stream;
  std::int32_t rounding_var_count = 1;
  std::int32_t var_count = 1;
  std::int32_t ite_var_count = 1;
  std::vector<T> new_bv_terms;
  // The sums encoded so far (in encoding order) and, for each effective
  // operand encoding, the positions of the sums that have it.
  struct Sum {
    T term, rm, x, y, r;
    unsigned long e, s;
  };
  std::vector<Sum> sums;
  hsh::HashMap<T, std::vector<std::size_t>> sums_by_operand;
  std::vector<T> args;
  T one1 = nullptr;  // #b1
  T zero1 = nullptr; // #b0
};

} // namespace qrx::fp
