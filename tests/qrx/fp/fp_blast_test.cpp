// Floating-point encodings over variables, bit-blasted into the CDCL engine:
// what the circuits admit for all values at once.
#include "fp_support.h"
#include "qrx/bv/bv_support.h"

#include "qrx/bv/AigWordClausifier.h"
#include "qrx/bv/WordClausifier.h"

#include <gtest/gtest.h>

#include <functional>

namespace qrx_test {
namespace {

// Encodes into the rig's manager, asserts every side constraint, and reads
// terms' bits from the engine's model.
struct FpBlastRig : BlastRig {
  explicit FpBlastRig(int blast_mode) {
    config.theory.bv.bit_blast_mode = blast_mode;
    if (blast_mode == 0)
      bb = std::make_unique<qrx::bv::WordClausifier>(&tm, &config.theory.bv);
    else
      bb = std::make_unique<qrx::bv::AigWordClausifier>(&tm, &config.theory.bv, false);
  }

  const Term_* encode(const Term_* t) {
    std::vector<const Term_*> side;
    const Term_* r = enc.get_bv_encoding(t, &side);
    for (const Term_* c : side)
      assert_true(c);
    return r;
  }
  void assert_true(const Term_* b) {
    const BvLit l = bb->bit_blast(b, &sink);
    sink.clause.push_back(l);
    sink.add_clause();
  }
  std::vector<BvLit> bits(const Term_* t) {
    bb->notify_interface_term(t, &sink);
    std::vector<BvLit> out;
    EXPECT_TRUE(bb->make_bits(t, out, &sink));
    return out;
  }
  const Term_* fp_var(const std::string& name, Fmt f) {
    return fp.make_constant(
        fp.make_symbol(name, fp.get_fp_type(f.exponent_width, f.mantissa_width)));
  }
  const Term_* pattern(const QNumber& bits, Fmt f) {
    return tm.make_bv_number(bits, 1 + f.exponent_width + f.mantissa_width);
  }

  TermManager fp;
  FpBvEncoder enc{&fp, &tm, &config.theory.fp};
  std::unique_ptr<qrx::bv::WordClausifierInterface> bb;
};

bool bit_of(const QNumber& v, std::size_t k) {
  QNumber shifted, q, r;
  qrx::BVNumber::lshr(v, k, shifted);
  QNumber::floor_divmod(shifted, QNumber(2), q, r);
  return !r.is_zero();
}

class Blasters : public ::testing::TestWithParam<int> {};

// An unsigned 32-bit value near the top converted to the 16-bit format
// rounds past the largest finite value: +infinity under nearest-even.
TEST_P(Blasters, LargeUnsignedToHalfIsInfinity) {
  FpBlastRig rig(GetParam());
  const Fmt half(5, 10);
  const Term_* b = rig.fp.make_constant(rig.fp.make_symbol("b", rig.fp.get_bv_type(32)));
  const Term_* conv = rig.fp.make_fp_from_ubv(5, 10, rig.fp.make_fprounding_even(), b);
  const Term_* r = rig.encode(conv);
  const Term_* bp = rig.enc.get_cached(b);
  ASSERT_NE(bp, nullptr);
  const Term_* not_inf =
      rig.tm.make_not(rig.tm.make_equal(r, rig.pattern(inf_bits(half, false), half)));
  rig.assert_true(not_inf);
  // Values that stay finite exist.
  ASSERT_TRUE(rig.engine.solve());
  rig.assert_true(rig.tm.make_bv_ule(rig.tm.make_bv_number(qbits("4294967040"), 32), bp));
  EXPECT_FALSE(rig.engine.solve());
}

// A positive value of format (11, 11) below 1e-20 lies far below half the
// smallest 16-bit subnormal: zero toward zero and to nearest, the smallest
// subnormal toward positive.
TEST_P(Blasters, TinyValueNarrowedToHalfRoundsWithStickyBits) {
  const Fmt wide(11, 11), half(5, 10);
  QNumber bound(1);
  for (int i = 0; i < 20; ++i)
    bound = bound / QNumber(10);
  struct Case {
    Mode mode;
    QNumber want;
  };
  for (const Case& c : {Case{IEEEFloat::ROUND_NEAREST_EVEN, zero_bits(half, false)},
                        Case{IEEEFloat::ROUND_ZERO, zero_bits(half, false)},
                        Case{IEEEFloat::ROUND_PLUS_INF, QNumber(1)}}) {
    SCOPED_TRACE(int(c.mode));
    FpBlastRig rig(GetParam());
    const Term_* x = rig.fp_var("x", wide);
    const Term_* limit =
        rig.fp.make_fp_bits_number(round_q(bound, wide, IEEEFloat::ROUND_ZERO), 11, 11);
    const Term_* zero = rig.fp.make_fp_bits_number(zero_bits(wide, false), 11, 11);
    rig.assert_true(rig.encode(rig.fp.make_fp_lt(zero, x)));
    rig.assert_true(rig.encode(rig.fp.make_fp_lt(x, limit)));
    const Term_* r = rig.encode(rig.fp.make_fp_cast(5, 10, rounding_term(rig.fp, c.mode), x));
    ASSERT_TRUE(rig.engine.solve());
    rig.assert_true(rig.tm.make_not(rig.tm.make_equal(r, rig.pattern(c.want, half))));
    EXPECT_FALSE(rig.engine.solve());
  }
}

// With a rounding-mode variable, each of its four values gives the result of
// the constant mode.
TEST_P(Blasters, RoundingModeVariableActsAsEachConstantMode) {
  FpBlastRig rig(GetParam());
  const Fmt half(5, 10);
  const Term_* x = rig.fp_var("x", half);
  const Term_* y = rig.fp_var("y", half);
  const Term_* rm = rig.fp.make_constant(rig.fp.make_symbol("rm", rig.fp.get_fprounding_type()));
  const Term_* ops[] = {rig.fp.make_fp_add(rm, x, y),       rig.fp.make_fp_mul(rm, x, y),
                        rig.fp.make_fp_div(rm, x, y),       rig.fp.make_fp_sqrt(rm, x),
                        rig.fp.make_fp_round_to_int(rm, x), rig.fp.make_fp_cast(3, 4, rm, x)};
  std::vector<std::vector<BvLit>> out;
  for (const Term_* op : ops)
    out.push_back(rig.bits(rig.encode(op)));
  const std::vector<BvLit> xb = rig.bits(rig.enc.get_cached(x));
  const std::vector<BvLit> yb = rig.bits(rig.enc.get_cached(y));
  const std::vector<BvLit> rb = rig.bits(rig.enc.get_cached(rm));
  PatternSource src(half, 3);
  for (int i = 0; i < 25; ++i) {
    const QNumber a = src.next(), b = src.next();
    for (int m = 0; m < 4; ++m) {
      const Mode mode = Mode(m);
      std::vector<int> fixed;
      for (std::size_t k = 0; k < xb.size(); ++k) {
        fixed.push_back(assume(xb[k], bit_of(a, k)));
        fixed.push_back(assume(yb[k], bit_of(b, k)));
      }
      for (std::size_t k = 0; k < 2; ++k)
        fixed.push_back(assume(rb[k], (m >> k) & 1));
      ASSERT_TRUE(rig.engine.solve(fixed));
      const QNumber want[] = {
          ref_binary(Op::ADD, mode, half, a, b), ref_binary(Op::MUL, mode, half, a, b),
          ref_binary(Op::DIV, mode, half, a, b), ref_sqrt(mode, half, a),
          ref_round_to_int(mode, half, a),       ref_cast(mode, half, Fmt(3, 4), a)};
      for (std::size_t j = 0; j < out.size(); ++j)
        EXPECT_EQ(QNumber(long(model_value(rig.engine, out[j]))), want[j])
            << "circuit " << j << " " << describe("", half, mode, a, b);
    }
  }
}

// An operand +-0 of a sum or difference, or +-1 of a product or quotient,
// leaves the other operand's value as it is; the encoding that knows this
// gives for every x the pattern that the full circuit gives over a variable
// operand fixed to the same constant (signed zeros, subnormals, infinities
// and NaN included), in each constant mode and under a rounding-mode
// variable.
TEST_P(Blasters, UnitOperandsGiveTheFullCircuitsResult) {
  const Fmt f(3, 4);
  const QNumber one = f.bias() * QNumber(16);
  const QNumber sign = QNumber(128);
  enum Place { LEFT, RIGHT };
  struct Case {
    const char* name;
    const Term_* (TermManager::*make)(const Term_*, const Term_*, const Term_*);
    QNumber constant;
    Place place;
  };
  const Case cases[] = {
      {"x + +0", &TermManager::make_fp_add, zero_bits(f, false), RIGHT},
      {"x + -0", &TermManager::make_fp_add, zero_bits(f, true), RIGHT},
      {"+0 + x", &TermManager::make_fp_add, zero_bits(f, false), LEFT},
      {"-0 + x", &TermManager::make_fp_add, zero_bits(f, true), LEFT},
      {"x - +0", &TermManager::make_fp_sub, zero_bits(f, false), RIGHT},
      {"x - -0", &TermManager::make_fp_sub, zero_bits(f, true), RIGHT},
      {"+0 - x", &TermManager::make_fp_sub, zero_bits(f, false), LEFT},
      {"x * 1", &TermManager::make_fp_mul, one, RIGHT},
      {"-1 * x", &TermManager::make_fp_mul, one + sign, LEFT},
      {"x / 1", &TermManager::make_fp_div, one, RIGHT},
      {"x / -1", &TermManager::make_fp_div, one + sign, RIGHT},
      {"1 / x", &TermManager::make_fp_div, one, LEFT},
  };
  for (const Case& c : cases)
    for (int m = 0; m <= 4; ++m) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(m));
      FpBlastRig rig(GetParam());
      const Term_* x = rig.fp_var("x", f);
      const Term_* z = rig.fp_var("z", f);
      const Term_* k = rig.fp.make_fp_bits_number(c.constant, 3, 4);
      const Term_* rm =
          m < 4 ? rounding_term(rig.fp, Mode(m))
                : rig.fp.make_constant(rig.fp.make_symbol("rm", rig.fp.get_fprounding_type()));
      const Term_* fast =
          c.place == RIGHT ? (rig.fp.*c.make)(rm, x, k) : (rig.fp.*c.make)(rm, k, x);
      const Term_* full =
          c.place == RIGHT ? (rig.fp.*c.make)(rm, x, z) : (rig.fp.*c.make)(rm, z, x);
      rig.assert_true(rig.encode(rig.fp.make_equal(z, k)));
      rig.assert_true(rig.tm.make_not(rig.encode(rig.fp.make_equal(fast, full))));
      EXPECT_FALSE(rig.engine.solve());
    }
}

// Two sums with one rounding mode and a shared operand carry the order
// constraints of rounding; they must admit every outcome the circuits
// admit. Each outcome of the operands' order, the results' order and the
// results' NaN flags is as satisfiable with the shared operand as with two
// copies of it that an equality ties (which share nothing, so carry no
// order constraint): infinities of opposite signs, zeros of both signs and
// differences whose operand is negated included; sums in two rounding
// modes are not ordered.
TEST_P(Blasters, OrderedSumsAdmitEveryOutcomeOfTheCircuits) {
  const Fmt f(2, 3);
  using Sum = std::function<const Term_*(TermManager&, const Term_*, const Term_*, const Term_*)>;
  const std::pair<const char*, Sum> shapes[] = {
      {"c + v", [](TermManager& m, auto rm, auto v, auto c) { return m.make_fp_add(rm, c, v); }},
      {"v - c", [](TermManager& m, auto rm, auto v, auto c) { return m.make_fp_sub(rm, v, c); }},
      {"c - v", [](TermManager& m, auto rm, auto v, auto c) { return m.make_fp_sub(rm, c, v); }},
  };
  for (const auto& [name, sum] : shapes)
    for (int rms = 0; rms < 3; ++rms) {
      SCOPED_TRACE(std::string(name) + " rounding " + std::to_string(rms));
      // Both rigs' literals of le(x, y), le(y, x), le(a, b), le(b, a),
      // isNaN(a), isNaN(b) for the sums a (of x) and b (of y).
      std::vector<BvLit> lits[2];
      FpBlastRig shared(GetParam()), copied(GetParam());
      for (int k = 0; k < 2; ++k) {
        FpBlastRig& rig = k == 0 ? shared : copied;
        TermManager& m = rig.fp;
        // RTP for both, one rounding variable for both, RTP and RTZ.
        const Term_* rm = rms == 1 ? m.make_constant(m.make_symbol("rm", m.get_fprounding_type()))
                                   : m.make_fprounding_plus_inf();
        const Term_* rm2 = rms == 2 ? m.make_fprounding_zero() : rm;
        const Term_ *x = rig.fp_var("x", f), *y = rig.fp_var("y", f), *c = rig.fp_var("c", f);
        const Term_* c2 = k == 0 ? c : rig.fp_var("c2", f);
        if (k == 1) rig.assert_true(rig.encode(m.make_equal(c, c2)));
        const Term_ *a = sum(m, rm, x, c), *b = sum(m, rm2, y, c2);
        for (const Term_* atom : {m.make_fp_le(x, y), m.make_fp_le(y, x), m.make_fp_le(a, b),
                                  m.make_fp_le(b, a), m.make_fp_isnan(a), m.make_fp_isnan(b)})
          lits[k].push_back(rig.bb->bit_blast(rig.encode(atom), &rig.sink));
      }
      for (int outcome = 0; outcome < 64; ++outcome) {
        std::vector<int> as[2];
        for (int k = 0; k < 2; ++k)
          for (int i = 0; i < 6; ++i)
            as[k].push_back(assume(lits[k][i], (outcome >> i) & 1));
        EXPECT_EQ(shared.engine.solve(as[0]), copied.engine.solve(as[1])) << "outcome " << outcome;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Blasters, ::testing::Values(0, 2),
                         [](const auto& info) { return info.param == 0 ? "cnf" : "aig"; });

// Zero mode 4 leaves fp.min of two zeros of opposite sign open: either zero,
// and nothing else.
TEST(FpMinMaxZeroMode, FreeChoiceAdmitsBothZerosOnly) {
  FpBlastRig rig(0);
  rig.config.theory.fp.minmax_zero_mode = 4;
  const Fmt single(8, 23);
  const Term_* pz = rig.fp.make_fp_bits_number(zero_bits(single, false), 8, 23);
  const Term_* nz = rig.fp.make_fp_bits_number(zero_bits(single, true), 8, 23);
  const Term_* r = rig.encode(rig.fp.make_fp_min(pz, nz));
  for (bool neg : {false, true}) {
    const Term_* is = rig.tm.make_equal(r, rig.pattern(zero_bits(single, neg), single));
    const BvLit l = rig.bb->bit_blast(is, &rig.sink);
    EXPECT_TRUE(rig.engine.solve(std::vector<int>{assume(l, true)})) << neg;
  }
  rig.assert_true(
      rig.tm.make_not(rig.tm.make_equal(r, rig.pattern(zero_bits(single, false), single))));
  rig.assert_true(
      rig.tm.make_not(rig.tm.make_equal(r, rig.pattern(zero_bits(single, true), single))));
  EXPECT_FALSE(rig.engine.solve());
}

// Every NaN pattern reinterpreted as a float reads as the canonical NaN;
// other patterns read as themselves.
TEST(FpFromIeeeBv, NaNPatternsBecomeCanonical) {
  const Fmt single(8, 23);
  for (const char* bits : {"2143289344", "4290772992", "2139095041", "1065353216"}) {
    FpBlastRig rig(0);
    const Term_* r =
        rig.encode(rig.fp.make_fp_from_ieeebv(8, 23, rig.fp.make_bv_number(qbits(bits), 32)));
    const std::vector<BvLit> rb = rig.bits(r);
    ASSERT_TRUE(rig.engine.solve());
    const bool nan = decode(qbits(bits), single).nan;
    EXPECT_EQ(QNumber(long(model_value(rig.engine, rb))), nan ? nan_bits(single) : qbits(bits))
        << bits;
  }
}

} // namespace
} // namespace qrx_test
