// Tests of the software binary32/binary64 arithmetic: the specified edge
// cases with their flags, and a randomised comparison with the host FPU in
// all four rounding modes (bit-identical on every non-NaN result). This
// file is compiled with -frounding-math so the host side honours fesetround.
#include "qrx/infrastructure/swflt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

using namespace qrx::swflt;

// Checks integer-coded floating-point routines in two ways: fixed bit patterns with known results,
// and random operands run through both the routines and the host. The routines report exceptions
// as bits in the global float_exception_flags, which pile up until cleared, so the fixed tests
// construct this helper to start from zero and call take() to read and clear the bits after the
// calls under test. In the random test, random_pattern makes the operands, the host computes under
// the matching rounding mode, and compare counts the disagreements.
struct Flags {
  Flags() { float_exception_flags = 0; }
  int take() {
    const int f = float_exception_flags;
    float_exception_flags = 0;
    return f;
  }
};

TEST(Swflt, AdditionRoundsByCode) {
  Flags f;
  // Codes 0 to 3 are nearest-even, down, up and toward zero. 0x33800000 is 2^-24, half a unit in
  // the last place of 1.0, so the sum is a tie: code 0 keeps the even 0x3F800000 and only code 2
  // steps to 0x3F800001.
  const std::uint32_t expected[4] = {0x3F800000, 0x3F800000, 0x3F800001, 0x3F800000};
  for (int code = 0; code < 4; ++code) {
    EXPECT_EQ(float32_add(0x3F800000, 0x33800000, code), expected[code]) << code;
    EXPECT_EQ(f.take(), 0x20) << code;
  }
  EXPECT_EQ(float32_sub(0x3F800000, 0x3F800000, 0), 0u);
  EXPECT_EQ(float32_sub(0x3F800000, 0x3F800000, 2), 0u);
  EXPECT_EQ(float32_sub(0x3F800000, 0x3F800000, 3), 0u);
  // An exact zero difference is +0 in the other three modes but -0 when rounding down; being
  // exact, it raises no flag.
  EXPECT_EQ(float32_sub(0x3F800000, 0x3F800000, 1), 0x80000000u);
  EXPECT_EQ(f.take(), 0);
}

TEST(Swflt, SpecialResultsAndFlags) {
  Flags f;
  struct Case {
    std::uint32_t got;
    std::uint32_t want;
    int flags;
  };
  // The calls run while the array is built, so their flags mix. The remainder rounds its quotient
  // to nearest even: 5 rem 2 turns 2.5 into 2 and leaves 1, while 7 rem 2 turns 3.5 into 4 and
  // leaves -1.
  const Case cases[] = {
      {float32_mul(0x7F7FFFFF, 0x40000000, 0), 0x7F800000, 0x28},
      {float32_mul(0x7F7FFFFF, 0x40000000, 3), 0x7F7FFFFF, 0x28},
      {float32_div(0x3F800000, 0, 0), 0x7F800000, 0x04},
      {float32_div(0, 0, 0), 0xFF800001, 0x01},
      {float32_sqrt(0xBF800000, 0), 0xFF800001, 0x01},
      {float32_sqrt(0x80000000, 0), 0x80000000, 0},
      {float32_add(0x7FC00001, 0x3F800000, 0), 0x7FC00001, 0},
      {float32_add(0xFF800001, 0x3F800000, 0), 0xFFC00001, 0x01},
      {float32_add(0x7FC00001, 0x7FC00002, 0), 0x7FC00002, 0},
      {float64_to_float32(0x3FF0000000000001ULL, 0), 0x3F800000, 0x20},
      {float64_to_float32(0x3FF0000000000001ULL, 2), 0x3F800001, 0x20},
      {float32_round_to_int(0x40200000, 0), 0x40000000, 0x20},
      {float32_round_to_int(0x40200000, 2), 0x40400000, 0x20},
      {float32_round_to_int(0xBF000000, 0), 0x80000000, 0x20},
      {float32_round_to_int(0xBF000000, 1), 0xBF800000, 0x20},
      {float32_rem(0x40A00000, 0x40000000, 0), 0x3F800000, 0},
      {float32_rem(0x40E00000, 0x40000000, 0), 0xBF800000, 0},
      {float32_rem(0x3F800000, 0, 0), 0xFF800001, 0x01},
      {float32_mul(0x00800000, 0x3F000000, 0), 0x00400000, 0},
      {float32_mul(0x00800000, 0x3F400000, 0), 0x00600000, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want) << "case " << i;
    ++i;
  }
  // Flags of each case, recomputed one at a time.
  const std::pair<std::uint32_t (*)(), int> flagged[] = {
      {[] { return float32_mul(0x7F7FFFFF, 0x40000000, 0); }, 0x28},
      {[] { return float32_div(0x3F800000, 0, 0); }, 0x04},
      {[] { return float32_div(0, 0, 0); }, 0x01},
      {[] { return float32_add(0x7FC00001, 0x3F800000, 0); }, 0},
      {[] { return float32_add(0xFF800001, 0x3F800000, 0); }, 0x01},
      {[] { return float32_mul(0x00800000, 0x3EAAAAAB, 0); }, 0x30},
      {[] { return float32_mul(0x00800000, 0x3F400000, 0); }, 0},
  };
  // Discards the bits gathered while building the cases, which would otherwise show up in the
  // first entry. The entries are functions so that each runs alone between two takes. The smallest
  // normal times about 1/3 is subnormal and inexact (0x30); times 0.75 it is subnormal but exact,
  // so 0 is expected.
  f.take();
  for (const auto& [op, flags] : flagged) {
    op();
    EXPECT_EQ(f.take(), flags);
  }
  // A signaling NaN is widened and made quiet: fraction bit 21 moves to bit 50, and the quiet bit
  // 51 is added.
  EXPECT_EQ(float32_to_float64(0x7FA00000), 0x7FFC000000000000ULL);
  EXPECT_EQ(f.take(), 0x01);
  // Both comparisons with a quiet NaN are false; they differ in that the plain one raises 0x01 and
  // the quiet one raises nothing.
  EXPECT_EQ(float32_lt(0x7FC00000, 0x3F800000), 0);
  EXPECT_EQ(f.take(), 0x01);
  EXPECT_EQ(float32_lt_quiet(0x7FC00000, 0x3F800000), 0);
  EXPECT_EQ(f.take(), 0);
  EXPECT_EQ(float32_le(0x80000000, 0), 1);
  EXPECT_EQ(float32_lt(0x80000000, 0), 0);
  EXPECT_EQ(float32_eq(0x80000000, 0), 1);
}

// Random patterns that reach every region: subnormals, near overflow, near
// one another's exponents (cancellation), and short fractions (ties).
template <class W> W random_pattern(std::mt19937_64& rng, W near) {
  constexpr int N = sizeof(W) * 8, M = N == 32 ? 23 : 52, E = N == 32 ? 8 : 11;
  // The all-ones exponent is reserved for infinities and NaNs. Each case below stays under it, so
  // operands are finite, and NaN results come only from the operations, such as 0/0.
  const W emax = (W(1) << E) - 1;
  W frac = static_cast<W>(rng()) & ((W(1) << M) - 1);
  // For about a quarter of the patterns, clears up to M - 1 low bits, which makes exact results
  // and rounding ties far more likely than with full fractions.
  if (rng() % 4 == 0) frac &= ~((W(1) << (rng() % M)) - 1);
  W exp;
  switch (rng() % 6) {
  case 0:
    exp = 0;
    break;
  case 1:
    exp = emax - 1 - rng() % 3;
    break;
  case 2:
    exp = 1 + rng() % 3;
    break;
  case 3: {
    // Lands within two of the exponent of near. The sum is signed because near may be subnormal: 0
    // - 2 gives -2, which the clamp turns into 0, where an unsigned W would wrap to a huge value.
    const long ne = static_cast<long>((near >> M) & emax) + static_cast<long>(rng() % 5) - 2;
    exp = static_cast<W>(std::clamp(ne, 0L, static_cast<long>(emax) - 1));
    break;
  }
  default:
    exp = static_cast<W>(rng() % emax);
    break;
  }
  const W sign = static_cast<W>(rng() & 1) << (N - 1);
  return sign | (exp << M) | frac;
}

// Copies the bytes because reading through a cast pointer would break the aliasing rules. T and W
// must have the same size.
template <class T, class W> T as_float(W w) {
  T t;
  std::memcpy(&t, &w, sizeof t);
  return t;
}
template <class W, class T> W as_bits(T t) {
  W w;
  std::memcpy(&w, &t, sizeof w);
  return w;
}

template <class W, class T>
void compare(const char* op, std::uint64_t a, std::uint64_t b, W ours, T host_value, int code,
             int* failures) {
  // Compares bits, not values, so that +0 against -0 counts as a failure. For NaNs only the fact
  // of being NaN has to agree.
  const W host = as_bits<W>(host_value);
  const bool ours_nan = std::isnan(as_float<T>(ours)), host_nan = std::isnan(host_value);
  if (ours_nan != host_nan || (!host_nan && ours != host)) {
    // Each mismatch is counted, but only the first ten are printed, so a broken routine does not
    // flood the log.
    if (++*failures <= 10)
      ADD_FAILURE() << op << " code " << code << std::hex << " a=0x" << a << " b=0x" << b
                    << " ours=0x" << ours << " host=0x" << host;
  }
}

TEST(Swflt, RandomOperationsMatchTheHostInEveryMode) {
  // The index is the rounding code handed to the software routines, so this order must match
  // theirs.
  const int modes[4] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
  std::mt19937_64 rng(113);
  int failures = 0;
  long operations = 0;
  for (int code = 0; code < 4; ++code) {
    for (int i = 0; i < 30000; ++i) {
      const std::uint32_t a = random_pattern<std::uint32_t>(rng, 0x3F800000);
      const std::uint32_t b = random_pattern<std::uint32_t>(rng, a);
      const std::uint64_t c = random_pattern<std::uint64_t>(rng, 0x3FF0000000000000ULL);
      const std::uint64_t d = random_pattern<std::uint64_t>(rng, c);
      // Volatile operands make the host compute at run time, between the two fesetround calls,
      // rather than fold or reuse a value from another mode.
      volatile float fa = as_float<float>(a), fb = as_float<float>(b);
      volatile double dc = as_float<double>(c), dd = as_float<double>(d);
      std::fesetround(modes[code]);
      const float s32 = fa + fb, d32 = fa - fb, m32 = fa * fb, q32 = fa / fb, r32 = std::sqrt(fa);
      const double s64 = dc + dd, d64 = dc - dd, m64 = dc * dd, q64 = dc / dd, r64 = std::sqrt(dc);
      const float n32 = static_cast<float>(dc);
      const float i32 = std::nearbyint(fa);
      const double i64 = std::nearbyint(dc);
      // The remainder is exact and does not depend on the rounding mode, so one host value serves
      // every code. The software calls and the test framework also run in the default mode.
      std::fesetround(FE_TONEAREST);
      const float rem32 = std::remainder(fa, fb);
      const double rem64 = std::remainder(dc, dd);
      compare("add32", a, b, float32_add(a, b, code), s32, code, &failures);
      compare("sub32", a, b, float32_sub(a, b, code), d32, code, &failures);
      compare("mul32", a, b, float32_mul(a, b, code), m32, code, &failures);
      compare("div32", a, b, float32_div(a, b, code), q32, code, &failures);
      compare("sqrt32", a, b, float32_sqrt(a, code), r32, code, &failures);
      compare("rint32", a, b, float32_round_to_int(a, static_cast<std::int8_t>(code)), i32, code,
              &failures);
      compare("rem32", a, b, float32_rem(a, b, code), rem32, code, &failures);
      compare("add64", c, d, float64_add(c, d, code), s64, code, &failures);
      compare("sub64", c, d, float64_sub(c, d, code), d64, code, &failures);
      compare("mul64", c, d, float64_mul(c, d, code), m64, code, &failures);
      compare("div64", c, d, float64_div(c, d, code), q64, code, &failures);
      compare("sqrt64", c, d, float64_sqrt(c, code), r64, code, &failures);
      compare("rint64", c, d, float64_round_to_int(c, static_cast<std::int8_t>(code)), i64, code,
              &failures);
      compare("rem64", c, d, float64_rem(c, d, code), rem64, code, &failures);
      compare("narrow", c, d, float64_to_float32(c, code), n32, code, &failures);
      // Must equal the number of compare calls above: 4 codes * 30000 rounds * 15 gives 1800000,
      // which clears the minimum checked at the end.
      operations += 15;
    }
  }
  // The random operations leave bits in the global; clearing them keeps them out of later code.
  float_exception_flags = 0;
  EXPECT_EQ(failures, 0);
  EXPECT_GE(operations, 1000000);
}

} // namespace
