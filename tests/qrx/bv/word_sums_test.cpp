// Sums built from their normal form (leaves in term order with their
// coefficients, a carry-save adder tree) against the same terms built as
// written, one two-operand circuit per operator: the outputs agree on
// every input at small widths and on random inputs at wide ones, in every
// bit-blast mode; sums equal up to order and constant folding are one
// circuit.
#include "bv_support.h"

#include "qrx/bv/AigWordClausifier.h"
#include "qrx/bv/WordClausifier.h"
#include "qrx/bv/WordSums.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace qrx_test {
namespace {

using qrx::Term_;
using qrx::TermManager;
using qrx::bv::BitBlasterBase;

// Each shape is blasted twice into one solving engine, once with sum normalisation and once
// without, and both outputs are read from the same model while assumptions fix x, y and z. The
// first test drives this comparison over a table of shapes, with every input at widths 1 to 3 and
// sampled inputs at 8, 17 and 64. The second needs no solving: it asks whether an equality blasts
// straight to the constant true. The last looks at the signed digits of single coefficients.
std::uint64_t mask(unsigned long w) {
  // Shifting a 64-bit value by 64 is undefined, so full width is handled apart; w = 3 gives 8 - 1
  // = 7.
  return w >= 64 ? ~0ULL : (1ULL << w) - 1;
}

// The mode is written into the rig's own configuration, to which the blasters point, so blasters
// of one rig should share a mode. The rig must outlive the result.
std::unique_ptr<BitBlasterBase> blaster(BlastRig& rig, int mode) {
  rig.config.theory.bv.bit_blast_mode = mode;
  if (mode == 0) return std::make_unique<qrx::bv::WordClausifier>(&rig.tm, &rig.config.theory.bv);
  return std::make_unique<qrx::bv::AigWordClausifier>(&rig.tm, &rig.config.theory.bv, false);
}

struct Vars {
  TermManager& tm;
  const Term_ *x, *y, *z;
  unsigned long w;
  // The numeral k modulo 2^w.
  const Term_* num(std::uint64_t k) const {
    // Reducing first lets callers write ~0ULL for -1 at any width: at w = 8 it becomes 255. A
    // numeral that is too large wraps, so 5 at width 2 is 1.
    k &= mask(w);
    // A value with bit 63 set would turn negative as a signed long, so it is passed in two 32-bit
    // halves and put together again as high * 2^32 + low.
    const qrx::QNumber high(long(k >> 32)), low(long(k & 0xffffffffULL));
    return tm.make_bv_number(high * qrx::QNumber(4294967296L) + low, w);
  }
};

// A shape holds no terms, only the recipe, so one entry serves every width and every term manager;
// the name is used for the failure trace.
struct Shape {
  std::string name;
  std::function<const Term_*(const Vars&)> make;
};

std::vector<Shape> shapes() {
  return {
      {"((x + y) + z)",
       [](const Vars& v) { return v.tm.make_bv_add(v.tm.make_bv_add(v.x, v.y), v.z); }},
      {"x - y", [](const Vars& v) { return v.tm.make_bv_sub(v.x, v.y); }},
      {"-x", [](const Vars& v) { return v.tm.make_bv_neg(v.x); }},
      {"-(-(x))", [](const Vars& v) { return v.tm.make_bv_neg(v.tm.make_bv_neg(v.x)); }},
      {"-(x + y) + z",
       [](const Vars& v) {
         // The outer minus has to reach both inner leaves, giving z - x - y.
         return v.tm.make_bv_add(v.tm.make_bv_neg(v.tm.make_bv_add(v.x, v.y)), v.z);
       }},
      {"(x + y) - x (cancels)",
       [](const Vars& v) { return v.tm.make_bv_sub(v.tm.make_bv_add(v.x, v.y), v.x); }},
      {"x - x (zero)", [](const Vars& v) { return v.tm.make_bv_sub(v.x, v.x); }},
      {"((z + 3) + y) + (x - 5)",
       [](const Vars& v) {
         // The two constants fold to 3 - 5 = -2, which is 254 at width 8 and 0 at width 1.
         auto& tm = v.tm;
         return tm.make_bv_add(tm.make_bv_add(tm.make_bv_add(v.z, v.num(3)), v.y),
                               tm.make_bv_sub(v.x, v.num(5)));
       }},
      {"3 * x + y * -1 + 7 * z",
       [](const Vars& v) {
         // The factor ~0ULL is -1 at every width, so this is 3x - y + 7z, with a numeral on either
         // side of the product.
         auto& tm = v.tm;
         return tm.make_bv_add(
             tm.make_bv_add(tm.make_bv_mul(v.num(3), v.x), tm.make_bv_mul(v.y, v.num(~0ULL))),
             tm.make_bv_mul(v.num(7), v.z));
       }},
      {"(x + y) * 5 - z * 6 + 3 * 5",
       [](const Vars& v) {
         // The factor 5 spreads over the inner sum: 5x + 5y - 6z + 15. At width 1 the 6 reduces to
         // 0 and z drops out.
         auto& tm = v.tm;
         return tm.make_bv_add(tm.make_bv_sub(tm.make_bv_mul(tm.make_bv_add(v.x, v.y), v.num(5)),
                                              tm.make_bv_mul(v.z, v.num(6))),
                               tm.make_bv_mul(v.num(3), v.num(5)));
       }},
      {"s = x + y; (s + s) + (s - z)",
       [](const Vars& v) {
         // The shared term s is reached three times and its coefficients add up to 3x + 3y - z.
         auto& tm = v.tm;
         const Term_* s = tm.make_bv_add(v.x, v.y);
         return tm.make_bv_add(tm.make_bv_add(s, s), tm.make_bv_sub(s, v.z));
       }},
      {"y * x - x * y (zero)",
       [](const Vars& v) {
         // The two products cancel in the normal form only if both factor orders count as the same
         // leaf.
         return v.tm.make_bv_sub(v.tm.make_bv_mul(v.y, v.x), v.tm.make_bv_mul(v.x, v.y));
       }},
      {"x * y + (x * y) * 0x55 + 1 (products of terms are leaves)",
       [](const Vars& v) {
         // The product p is one unknown here, with coefficient 1 + 85 = 86, and the constant 1 is
         // added.
         auto& tm = v.tm;
         const Term_* p = tm.make_bv_mul(v.x, v.y);
         return tm.make_bv_add(tm.make_bv_add(p, tm.make_bv_mul(p, v.num(0x55))), v.num(1));
       }},
      {"(x << 2) + (y + z) << 1 - x * 4 + (z << w)",
       [](const Vars& v) {
         auto& tm = v.tm;
         // Shifts by a constant act as factors: from width 2 on, x << 2 cancels against x * 4 and
         // 2y + 2z is left. At width 1 the amount 2 reduces to 0, so x itself stays.
         const Term_* a = tm.make_bv_add(tm.make_bv_lshl(v.x, v.num(2)),
                                         tm.make_bv_lshl(tm.make_bv_add(v.y, v.z), v.num(1)));
         // The amount w is less than 2^w, so it survives the reduction in num, and shifting by the
         // full width must add nothing.
         return tm.make_bv_add(tm.make_bv_sub(a, tm.make_bv_mul(v.x, v.num(4))),
                               tm.make_bv_lshl(v.z, v.num(v.w)));
       }},
      {"x + 0 and x * 1",
       [](const Vars& v) {
         auto& tm = v.tm;
         return tm.make_bv_mul(tm.make_bv_add(v.x, v.num(0)), v.num(1));
       }},
      {"a chain of 300 sums and differences (past the node bound)",
       [](const Vars& v) {
         auto& tm = v.tm;
         const Term_* s = v.x;
         // The steps rotate through s + y, z - s and 3s + i, so signs flip and coefficients grow.
         // From x the first three give x + y, then z - x - y, then 3z - 3x - 3y + 2.
         for (int i = 0; i < 300; ++i)
           s = i % 3 == 0   ? tm.make_bv_add(s, v.y)
               : i % 3 == 1 ? tm.make_bv_sub(v.z, s)
                            : tm.make_bv_add(tm.make_bv_mul(s, v.num(3)), v.num(i));
         return s;
       }},
  };
}

// Builds the shape with normalised sums and as written in one engine and
// compares the outputs under the given inputs.
void compare(int mode, const Shape& shape, unsigned long w,
             const std::vector<std::array<std::uint64_t, 3>>& inputs) {
  BlastRig rig;
  auto normal = blaster(rig, mode);
  auto plain = blaster(rig, mode);
  // Set before any term reaches this blaster, so that nothing it builds is normalised.
  plain->set_sum_normalisation(false);
  const Vars v{rig.tm, rig.bv_var("x", w), rig.bv_var("y", w), rig.bv_var("z", w), w};
  const Term_* t = shape.make(v);
  // Leaf bits are kept per side, since each blaster is asked for its own literals of x, y and z.
  std::vector<BvLit> in[2][3], out[2];
  BitBlasterBase* sides[2] = {normal.get(), plain.get()};
  for (int s = 0; s < 2; ++s) {
    sides[s]->notify_interface_term(t, &rig.sink);
    for (int i = 0; i < 3; ++i) {
      const Term_* leaf = i == 0 ? v.x : i == 1 ? v.y : v.z;
      sides[s]->notify_interface_term(leaf, &rig.sink);
      ASSERT_TRUE(sides[s]->make_bits(leaf, in[s][i], &rig.sink));
    }
    ASSERT_TRUE(sides[s]->make_bits(t, out[s], &rig.sink));
  }
  for (const auto& values : inputs) {
    SCOPED_TRACE("mode " + std::to_string(mode) + " " + shape.name + " w=" + std::to_string(w) +
                 " x=" + std::to_string(values[0]) + " y=" + std::to_string(values[1]) +
                 " z=" + std::to_string(values[2]));
    // Both sides get the same value for each leaf, 6 * w literals in all. They are assumptions of
    // one solve call, so the circuits are built once and reused for the next input.
    std::vector<int> fixed;
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < 3; ++i)
        for (unsigned long b = 0; b < w; ++b)
          fixed.push_back(assume(in[s][i][b], (values[i] >> b) & 1));
    // Unsat here would mean that a circuit restricts its inputs, which an adder must not do.
    ASSERT_TRUE(rig.engine.solve(fixed));
    ASSERT_EQ(model_value(rig.engine, out[0]), model_value(rig.engine, out[1]));
  }
}

TEST(WordSums, NormalisedSumsAgreeWithThePlainCircuits) {
  // The fixed seed makes a failing input come back on the next run.
  std::mt19937_64 rng(7);
  for (int mode : {0, 1, 2})
    for (const Shape& shape : shapes()) {
      for (unsigned long w = 1; w <= 3; ++w) {
        std::vector<std::array<std::uint64_t, 3>> all;
        // The counter packs a triple, x in the lowest w bits, then y, then z. At w = 2, k = 27
        // (binary 01 10 11) gives x = 3, y = 2, z = 1.
        for (std::uint64_t k = 0; k < (1ULL << (3 * w)); ++k)
          all.push_back({k & mask(w), (k >> w) & mask(w), (k >> (2 * w)) & mask(w)});
        compare(mode, shape, w, all);
        // A fatal assertion in compare leaves only compare, so the loop has to ask and stop by
        // itself.
        if (::testing::Test::HasFatalFailure()) return;
      }
      for (unsigned long w : {8ul, 17ul, 64ul}) {
        std::vector<std::array<std::uint64_t, 3>> some;
        for (int k = 0; k < 24; ++k)
          some.push_back({rng() & mask(w), rng() & mask(w), rng() & mask(w)});
        // With all ones everywhere carries run through the whole word, a case that random draws
        // would hardly hit at width 64.
        some.push_back({mask(w), mask(w), mask(w)});
        compare(mode, shape, w, some);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
}

// Sums equal up to associativity, commutativity and constant folding, and
// products of the same two factors, get one circuit, so the equality
// between them is true without search; with the normalisation off they
// are different circuits.
TEST(WordSums, EqualSumsAreOneCircuit) {
  for (int mode : {0, 1, 2}) {
    BlastRig rig;
    auto bb = blaster(rig, mode);
    auto& tm = rig.tm;
    const unsigned long w = 8;
    const Vars v{tm, rig.bv_var("x", w), rig.bv_var("y", w), rig.bv_var("z", w), w};
    // Both terms of a pair have the same value modulo 2^8. In the second pair (x + 3) + (y - 1)
    // and (y + x) + 2 both come to x + y + 2; in the sixth (x + y) << 3 meets 8y + 8x.
    const std::pair<const Term_*, const Term_*> same[] = {
        {tm.make_bv_add(tm.make_bv_add(v.x, v.y), v.z),
         tm.make_bv_add(v.x, tm.make_bv_add(v.z, v.y))},
        {tm.make_bv_add(tm.make_bv_add(v.x, v.num(3)), tm.make_bv_sub(v.y, v.num(1))),
         tm.make_bv_add(tm.make_bv_add(v.y, v.x), v.num(2))},
        {tm.make_bv_mul(v.x, v.num(3)), tm.make_bv_add(tm.make_bv_add(v.x, v.x), v.x)},
        {tm.make_bv_sub(v.x, v.y), tm.make_bv_neg(tm.make_bv_sub(v.y, v.x))},
        {tm.make_bv_mul(v.x, v.y), tm.make_bv_mul(v.y, v.x)},
        {tm.make_bv_lshl(tm.make_bv_add(v.x, v.y), v.num(3)),
         tm.make_bv_add(tm.make_bv_mul(v.y, v.num(8)), tm.make_bv_mul(v.num(8), v.x))},
        {tm.make_bv_add(tm.make_bv_mul(v.z, v.y), v.x),
         tm.make_bv_add(v.x, tm.make_bv_mul(v.y, v.z))},
    };
    for (const auto& [a, b] : same) {
      const Term_* eq = tm.make_equal(a, b);
      // The literal 1 is the constant true; no solve call takes part, so the two sides must
      // already have the same bits.
      EXPECT_EQ(bb->bit_blast(eq, &rig.sink), 1) << "mode " << mode << ": " << eq->to_shallow_str();
    }
    // The control case: without normalisation (x + y) + z against x + (z + y) must not collapse to
    // true, or the expectation above would say nothing about the normal form.
    auto plain = blaster(rig, mode);
    plain->set_sum_normalisation(false);
    EXPECT_NE(plain->bit_blast(tm.make_equal(same[0].first, same[0].second), &rig.sink), 1)
        << "mode " << mode;
  }
}

TEST(WordSums, CoefficientsTakeTheShorterSignedForm) {
  using qrx::bv::coefficient_digits;
  struct Case {
    std::uint64_t c;
    unsigned long w;
    // The digits add up to c modulo 2^w, each as plus or minus 2^shift, lowest shift first; the
    // order counts in the comparison. For 0xF0 = 240 = 256 - 16 the single digit -2^4 replaces
    // four binary ones.
    std::vector<std::pair<unsigned, bool>> digits; // shift, negative
  } cases[] = {
      {1, 8, {{0, false}}},
      {3, 8, {{0, false}, {1, false}}}, // a tie keeps the binary form
      {7, 8, {{0, true}, {3, false}}},  // 8 - 1
      {255, 8, {{0, true}}},            // -1 modulo 2^8
      {~0ULL, 64, {{0, true}}},         // -1 modulo 2^64
      {0xF0, 8, {{4, true}}},           // -16
      {1, 1, {{0, false}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<unsigned, bool>> got;
    for (const auto d : coefficient_digits(c.c, c.w))
      got.emplace_back(d.shift, d.negative);
    EXPECT_EQ(got, c.digits) << c.c << " at width " << c.w;
  }
}

} // namespace
} // namespace qrx_test
