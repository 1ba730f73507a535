// The bit-blasters against arithmetic modulo 2^w: with the inputs fixed,
// the clauses admit exactly the operator's output.
#include "bv_support.h"

#include "qrx/bv/AigWordClausifier.h"
#include "qrx/bv/WordClausifier.h"
#include "qrx/infrastructure/TerminationTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace qrx_test {
namespace {

using qrx::Term_;
using qrx::TermManager;
using Value = std::optional<std::uint64_t>;

// The width of 64 has its own case because shifting a 64-bit value by 64 is undefined in C++.
// Narrower widths give w ones, so mask(4) is 15.
std::uint64_t mask(unsigned w) {
  return w >= 64 ? ~0ULL : (1ULL << w) - 1;
}
// Reads the low w bits as a two's complement number. The input must already be reduced to w bits,
// and w must lie between 1 and 63 so that both shifts are defined. With w = 4, the pattern 9 has
// its top bit set and becomes 9 - 16 = -7, while 7 stays 7.
std::int64_t sval(std::uint64_t a, unsigned w) {
  return (a >> (w - 1)) & 1 ? std::int64_t(a) - std::int64_t(1ULL << w) : std::int64_t(a);
}

// Pairs a term constructor with its reference computation. Both receive the operand width, not the
// result width. A reference must return a value already reduced to the result's width, because
// check_values compares it with the model value without masking. Operators of one argument ignore
// the second.
struct Op {
  std::string name;
  std::function<const Term_*(TermManager&, const Term_*, const Term_*, unsigned)> make;
  // The expected output; none when any output is allowed.
  std::function<Value(std::uint64_t, std::uint64_t, unsigned, int div_mode)> ref;
};

// Mode 0 defines division by zero as all ones; any other mode returns no value, which check_values
// takes as permission for any output. The operands must be reduced to w bits, as the quotient is
// not masked.
Value udiv(std::uint64_t a, std::uint64_t b, unsigned w, int mode) {
  if (b == 0) return mode == 0 ? Value(mask(w)) : std::nullopt;
  return a / b;
}
// A zero divisor gives back the dividend in mode 0 and leaves the result open otherwise. The width
// is not needed, since a remainder cannot exceed the dividend.
Value urem(std::uint64_t a, std::uint64_t b, unsigned, int mode) {
  if (b == 0) return mode == 0 ? Value(a) : std::nullopt;
  return a % b;
}
// SMT-LIB: signed division and remainder through the magnitudes.
Value sdiv(std::uint64_t a, std::uint64_t b, unsigned w, int mode) {
  // The signs are taken from the w-bit reading, since the operands arrive as unsigned patterns.
  const bool na = sval(a, w) < 0, nb = sval(b, w) < 0;
  // Negation followed by the mask yields the magnitude within w bits. The minimum maps to itself:
  // for w = 4, -8 is the pattern 8, and (-8) & 15 is 8 again, which is the right magnitude when
  // read as unsigned.
  const std::uint64_t ma = na ? (-a) & mask(w) : a, mb = nb ? (-b) & mask(w) : b;
  const Value q = udiv(ma, mb, w, mode);
  // An open result has to be passed on before the sign correction below dereferences it.
  if (!q) return q;
  // The quotient is negated when the signs differ, also after a division by zero. For 9 / 0 at w =
  // 4 the magnitude 7 gives 15, and negating that gives 1; the non-negative dividend 7 keeps 15.
  return na != nb ? (-*q) & mask(w) : *q;
}
// Works like sdiv, but only the dividend's sign decides the final negation. At w = 4, 9 and 2
// stand for -7 and 2: the magnitudes leave 1, which is negated to 15. With divisor 0 the two
// negations cancel and the dividend comes back.
Value srem(std::uint64_t a, std::uint64_t b, unsigned w, int mode) {
  const bool na = sval(a, w) < 0, nb = sval(b, w) < 0;
  const std::uint64_t ma = na ? (-a) & mask(w) : a, mb = nb ? (-b) & mask(w) : b;
  const Value r = urem(ma, mb, w, mode);
  if (!r) return r;
  return na ? (-*r) & mask(w) : *r;
}

// The names do more than label failures: the tests look for "div" and "rem" in them to choose
// which operators run in division mode 1 and at the wider widths. A new operator whose name
// contains either text joins those runs.
std::vector<Op> operators() {
  using A = std::uint64_t;
  // Results may be wider or narrower than w: concat has 2w bits, the extensions w + 3, and
  // comparisons yield the single bit 0 or 1.
  std::vector<Op> ops = {
      {"bvnot", [](TermManager& tm, auto x, auto, unsigned) { return tm.make_bv_not(x); },
       [](A a, A, unsigned w, int) { return Value(~a & mask(w)); }},
      {"bvand", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_and(x, y); },
       [](A a, A b, unsigned, int) { return Value(a & b); }},
      {"bvor", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_or(x, y); },
       [](A a, A b, unsigned, int) { return Value(a | b); }},
      {"bvxor", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_xor(x, y); },
       [](A a, A b, unsigned, int) { return Value(a ^ b); }},
      {"concat", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_concat(x, y); },
       [](A a, A b, unsigned w, int) { return Value(a << w | b); }},
      {"extract-high",
       [](TermManager& tm, auto x, auto, unsigned w) {
         // The upper part runs from bit w / 2 to the top. At w = 3 that is bits 2 to 1, matching a
         // shift by 1; at w = 1 it is the whole operand.
         return tm.make_bv_extract(w - 1, w / 2, x);
       },
       [](A a, A, unsigned w, int) { return Value(a >> (w / 2)); }},
      {"extract-low",
       [](TermManager& tm, auto x, auto, unsigned) { return tm.make_bv_extract(0, 0, x); },
       [](A a, A, unsigned, int) { return Value(a & 1); }},
      {"zero_extend",
       [](TermManager& tm, auto x, auto, unsigned) { return tm.make_bv_zero_extend(3, x); },
       [](A a, A, unsigned, int) { return Value(a); }},
      {"sign_extend",
       [](TermManager& tm, auto x, auto, unsigned) { return tm.make_bv_sign_extend(3, x); },
       [](A a, A, unsigned w, int) { return Value(A(sval(a, w)) & mask(w + 3)); }},
      {"bvneg", [](TermManager& tm, auto x, auto, unsigned) { return tm.make_bv_neg(x); },
       [](A a, A, unsigned w, int) { return Value(-a & mask(w)); }},
      {"bvadd", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_add(x, y); },
       [](A a, A b, unsigned w, int) { return Value((a + b) & mask(w)); }},
      {"bvsub", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_sub(x, y); },
       [](A a, A b, unsigned w, int) { return Value((a - b) & mask(w)); }},
      {"bvmul", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_mul(x, y); },
       [](A a, A b, unsigned w, int) { return Value((a * b) & mask(w)); }},
      {"bvudiv", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_udiv(x, y); },
       udiv},
      {"bvurem", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_urem(x, y); },
       urem},
      {"bvsdiv", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_sdiv(x, y); },
       sdiv},
      {"bvsrem", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_srem(x, y); },
       srem},
      {"bvshl", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_lshl(x, y); },
       [](A a, A b, unsigned w, int) { return Value(b >= w ? 0 : (a << b) & mask(w)); }},
      {"bvlshr", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_lshr(x, y); },
       [](A a, A b, unsigned w, int) { return Value(b >= w ? 0 : a >> b); }},
      {"bvashr", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_ashr(x, y); },
       [](A a, A b, unsigned w, int) {
         // The shift is capped at w - 1, which already fills the result with the sign bit, and
         // this keeps the C++ shift count in range for large b. At w = 4, a = 8 and b = 9 give -8
         // >> 3 = -1, masked to 15.
         return Value(A(sval(a, w) >> (b >= w ? w - 1 : b)) & mask(w));
       }},
      {"bvult", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_ult(x, y); },
       [](A a, A b, unsigned, int) { return Value(a < b); }},
      {"bvule", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_ule(x, y); },
       [](A a, A b, unsigned, int) { return Value(a <= b); }},
      {"bvslt", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_slt(x, y); },
       [](A a, A b, unsigned w, int) { return Value(sval(a, w) < sval(b, w)); }},
      {"bvsle", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_sle(x, y); },
       [](A a, A b, unsigned w, int) { return Value(sval(a, w) <= sval(b, w)); }},
      {"bvcomp", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_bv_comp(x, y); },
       [](A a, A b, unsigned, int) { return Value(a == b); }},
      {"=", [](TermManager& tm, auto x, auto y, unsigned) { return tm.make_equal(x, y); },
       [](A a, A b, unsigned, int) { return Value(a == b); }},
  };
  // Rotations, with amounts up to twice the width and beyond.
  for (unsigned k : {0u, 1u, 3u, 5u, 9u}) {
    // Each lambda captures k by value, because the stored functions are called after the loop
    // variable is gone.
    ops.push_back(
        {"rotate_left " + std::to_string(k),
         [k](TermManager& tm, auto x, auto, unsigned) { return tm.make_bv_rotate_left(k, x); },
         [k](A a, A, unsigned w, int) {
           // Amounts beyond the width wrap around, so a rotation by 5 at w = 4 is one by 1.
           const unsigned r = k % w;
           // The high bits that leave on the left re-enter on the right: at w = 4 and r = 1, 9
           // gives (18 | 1) & 15 = 3. When r is 0 the second shift is by w, which clears an
           // operand of w bits and leaves a unchanged.
           return Value(((a << r) | (a >> (w - r))) & mask(w));
         }});
    // The mirror image of the left rotation, under the same modulo rule.
    ops.push_back(
        {"rotate_right " + std::to_string(k),
         [k](TermManager& tm, auto x, auto, unsigned) { return tm.make_bv_rotate_right(k, x); },
         [k](A a, A, unsigned w, int) {
           const unsigned r = k % w;
           // Here the left shift produces bits above the width, which the mask removes: at w = 4
           // and r = 1, 9 gives (4 | 72) & 15 = 12. When r is 0 the whole left-shifted copy lies
           // above the mask.
           return Value(((a >> r) | (a << (w - r))) & mask(w));
         }});
  }
  return ops;
}

using Factory = std::function<std::unique_ptr<qrx::bv::WordClausifierInterface>(
    TermManager*, const qrx::Configuration::Theory::Bv*)>;

// The factory does not apply the mode. A test that passes a configuration writes mode into
// bit_blast_mode first, which is what separates the two entries that share one factory.
struct Blaster {
  std::string name;
  Factory make;
  int mode;
};

std::vector<Blaster> blasters() {
  // One factory serves both graph entries below; they differ only in the mode number.
  const Factory aig = [](TermManager* tm, const qrx::Configuration::Theory::Bv* c) {
    return std::make_unique<qrx::bv::AigWordClausifier>(tm, c, false);
  };
  return {{"cnf",
           [](TermManager* tm, const qrx::Configuration::Theory::Bv* c) {
             return std::make_unique<qrx::bv::WordClausifier>(tm, c);
           },
           0},
          {"aig-tseitin", aig, 1},
          {"aig-mapped", aig, 2}};
}

// Fixes the inputs of op(x, y) at each pair of values (every pair when
// none are given) and checks that the engine finds the expected output
// and no other.
void check_values(const Blaster& blaster, const Op& op, unsigned w, int div_mode,
                  std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs = {}) {
  // A fresh rig for each call keeps the terms, clauses and configuration of one operator and width
  // apart from those of the next.
  BlastRig rig;
  // Both settings are in place before the factory receives the configuration.
  rig.config.theory.bv.bit_blast_mode = blaster.mode;
  rig.config.theory.bv.div_by_zero_mode = div_mode;
  auto bb = blaster.make(&rig.tm, &rig.config.theory.bv);
  const Term_* x = rig.bv_var("x", w);
  const Term_* y = rig.bv_var("y", w);
  const Term_* t = op.make(rig.tm, x, y, w);
  bb->bit_blast(t, &rig.sink);
  // An operator of one argument leaves y out of t, so the operands are announced on their own as
  // well as through t.
  bb->notify_interface_term(x, &rig.sink);
  bb->notify_interface_term(y, &rig.sink);
  // The bits as literals: the graph bit-blaster converts the cones it has
  // not converted yet.
  std::vector<BvLit> xb, yb, tb;
  ASSERT_TRUE(bb->make_bits(x, xb, &rig.sink) && bb->make_bits(y, yb, &rig.sink) &&
              bb->make_bits(t, tb, &rig.sink));
  // An empty list stands for all pairs, 256 of them at w = 4. The count grows as 4^w, so wide
  // operands need an explicit, non-empty list; at w = 64 the loop conditions would hold forever.
  if (pairs.empty())
    for (std::uint64_t a = 0; a <= mask(w); ++a)
      for (std::uint64_t b = 0; b <= mask(w); ++b)
        pairs.emplace_back(a, b);
  for (const auto& [a, b] : pairs) {
    SCOPED_TRACE(blaster.name + " " + op.name + " w=" + std::to_string(w) + " mode=" +
                 std::to_string(div_mode) + " a=" + std::to_string(a) + " b=" + std::to_string(b));
    // The inputs are fixed by assumptions passed to a single solve call, not by added clauses, so
    // one encoding serves all pairs in turn.
    std::vector<int> fixed;
    for (unsigned i = 0; i < w; ++i) {
      fixed.push_back(assume(xb[i], (a >> i) & 1));
      fixed.push_back(assume(yb[i], (b >> i) & 1));
    }
    // This must succeed even where the reference leaves the result open: a zero divisor in mode 1
    // still has to admit some output.
    ASSERT_TRUE(rig.engine.solve(fixed));
    const Value want = op.ref(a, b, w, div_mode);
    if (!want) continue;
    // The value is read before the solve calls below, which work with different assumptions and no
    // longer describe this model.
    const std::uint64_t got = model_value(rig.engine, tb);
    ASSERT_EQ(got, *want);
    for (std::size_t i = 0; i < tb.size(); ++i) {
      // The literals 1 and -1 are the constants true and false. They cannot be flipped, and the
      // comparison above has already checked their values.
      if (tb[i] == 1 || tb[i] == -1) continue;
      std::vector<int> other = fixed;
      // Flips one output bit and keeps the inputs. If got is 5, bit 1 is assumed to be 1. When
      // each flip is unsatisfiable, each bit is forced, so no second output exists for these
      // inputs; the other output bits stay free during the check.
      other.push_back(assume(tb[i], !((got >> i) & 1)));
      ASSERT_FALSE(rig.engine.solve(other)) << "bit " << i << " is not determined";
    }
  }
}

// Width 1 is included because the sign bit is then the only bit, and the halves and shifts reach
// their limits.
TEST(BitBlastExhaustive, EveryOperatorAtWidthsOneToFour) {
  for (const Blaster& blaster : blasters())
    for (const Op& op : operators())
      for (unsigned w = 1; w <= 4; ++w)
        for (int mode : {0, 1}) {
          const bool division =
              op.name.find("div") != std::string::npos || op.name.find("rem") != std::string::npos;
          // The division mode changes only the references that divide, so the other operators run
          // once, in mode 0.
          if (mode == 1 && !division) continue;
          check_values(blaster, op, w, mode);
          // A failed ASSERT leaves check_values only, so the caller has to look for it to stop the
          // loops.
          if (::testing::Test::HasFatalFailure()) return;
        }
}

// The arithmetic operators at wider widths on random values and the
// extremes (the dividers' stages narrow with the remainder's width).
TEST(BitBlastRandom, ArithmeticAtWiderWidths) {
  // The constant seed repeats the values from run to run. The generator is shared by all loops, so
  // adding an operator or a width shifts the values drawn after it.
  std::mt19937_64 rng(11);
  for (const Blaster& blaster : blasters())
    for (const Op& op : operators()) {
      // Keeps the four operators found by "div" or "rem" and the four named in full.
      if (op.name.find("div") == std::string::npos && op.name.find("rem") == std::string::npos &&
          op.name != "bvmul" && op.name != "bvadd" && op.name != "bvsub" && op.name != "bvneg")
        continue;
      for (unsigned w : {7u, 13u, 32u}) {
        // In order: the largest value by 1, by itself, the signed minimum by -1, and a zero
        // divisor.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs{
            {mask(w), 1}, {mask(w), mask(w)}, {1ULL << (w - 1), mask(w)}, {mask(w) - 1, 0}};
        // The second operand is shifted right by a random amount below w, which spreads divisors
        // over many magnitudes. Two operands of full width would mostly give very small quotients.
        for (int k = 0; k < 12; ++k)
          pairs.emplace_back(rng() & mask(w), (rng() & mask(w)) >> (rng() % w));
        // Mode 0 gives a definite result for the zero divisor too, so no pair is skipped.
        check_values(blaster, op, w, 0, pairs);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
}

// Spot values of signed division: the minimum divided by -1 stays the
// minimum; -7 / 2 truncates toward zero and the remainder follows the
// dividend's sign.
TEST(BitBlastSpot, SignedDivision) {
  // Operands and results are written as unsigned patterns of w bits: at w = 4, 9 is -7 and the
  // expected 13 is -3. In the rows with divisor 0, a negative dividend yields 1, a non-negative
  // one all ones, and the remainder is the dividend.
  struct Case {
    unsigned w;
    long a, b;
    bool rem;
    std::uint64_t want;
  } cases[] = {
      {4, 8, 15, false, 8}, {8, 128, 255, false, 128}, {4, 9, 2, false, 13},
      {4, 9, 2, true, 15},  {4, 7, 0, false, 15},      {4, 9, 0, false, 1},
      {4, 9, 0, true, 9},   {8, 0xf9, 2, true, 0xff},
  };
  for (const Case& c : cases) {
    for (const Blaster& blaster : blasters()) {
      BlastRig rig;
      // Only the blasting mode is set; the zero-divisor rows count on the rig's initial division
      // mode giving the mode-0 results.
      rig.config.theory.bv.bit_blast_mode = blaster.mode;
      auto bb = blaster.make(&rig.tm, &rig.config.theory.bv);
      const Term_* a = rig.tm.make_bv_number(c.a, c.w);
      const Term_* b = rig.tm.make_bv_number(c.b, c.w);
      const Term_* t = c.rem ? rig.tm.make_bv_srem(a, b) : rig.tm.make_bv_sdiv(a, b);
      bb->bit_blast(t, &rig.sink);
      std::vector<BvLit> tb;
      ASSERT_TRUE(bb->make_bits(t, tb, &rig.sink));
      // Both operands are numbers, so there is nothing to assume and any model shows the result.
      ASSERT_TRUE(rig.engine.solve());
      EXPECT_EQ(model_value(rig.engine, tb), c.want)
          << blaster.name << " " << (c.rem ? "bvsrem " : "bvsdiv ") << c.a << " " << c.b;
    }
  }
}

TEST(WordClausifierFrame, UnsupportedTermNamesItself) {
  for (const Blaster& blaster : blasters()) {
    BlastRig rig;
    // No configuration is passed, so here the mode only selects the expected wording below.
    auto bb = blaster.make(&rig.tm, nullptr);
    const Term_* i = rig.tm.make_constant(rig.tm.make_symbol("i", rig.tm.get_int_type()));
    // The message names the integer variable i and not the equality around it, so the error arises
    // while descending into the arguments.
    const std::string text =
        (blaster.mode == 0 ? "not supported: " : "not supported! ") + i->to_shallow_str();
    try {
      bb->bit_blast(rig.tm.make_equal(i, i), &rig.sink);
      // Reached only if bit_blast returns without throwing.
      ADD_FAILURE() << blaster.name << ": an integer variable was bit-blasted";
    } catch (const qrx::Exception& e) {
      EXPECT_EQ(std::string(e.what()), text) << blaster.name;
    }
  }
}

// Tseitin conversion folds a tree of single-parent AND nodes into one gate.
TEST(AigWordClausifier, AndOfFourInputsIsOneGate) {
  BlastRig rig;
  rig.config.theory.bv.bit_blast_mode = 1;
  qrx::bv::AigWordClausifier bb(&rig.tm, &rig.config.theory.bv, false);
  const Term_* a = rig.bool_var("a");
  const Term_* b = rig.bool_var("b");
  const Term_* c = rig.bool_var("c");
  const Term_* d = rig.bool_var("d");
  bb.bit_blast(rig.tm.make_and(rig.tm.make_and(a, b), rig.tm.make_and(c, d)), &rig.sink);
  // Sorting makes the check independent of the order in which clauses are emitted.
  std::sort(rig.sink.sizes.begin(), rig.sink.sizes.end());
  // One gate over four inputs takes four binary clauses, gate implies input, and one clause of
  // five literals for the converse. Three separate two-input gates would take nine clauses.
  EXPECT_EQ(rig.sink.sizes, (std::vector<int>{2, 2, 2, 2, 5}));
}

// Popping a backtrack point forgets the literals of nodes converted since,
// while the terms keep their graphs.
TEST(AigWordClausifier, PopForgetsLiteralsButKeepsTerms) {
  BlastRig rig;
  qrx::bv::AigWordClausifier bb(&rig.tm, &rig.config.theory.bv, false);
  const Term_* x = rig.bv_var("x", 2);
  const Term_* y = rig.bv_var("y", 2);
  const Term_* eq = rig.tm.make_equal(x, y);
  // The point is pushed before the first encoding, so the literals made by bit_blast fall under
  // it.
  bb.push_backtrack_point();
  bb.bit_blast(eq, &rig.sink);
  std::vector<BvLit> xb;
  ASSERT_TRUE(bb.get_bits(x, xb));
  EXPECT_TRUE(xb[0] != 0 && xb[1] != 0);
  bb.pop_backtrack_point();
  EXPECT_TRUE(bb.has_bits(eq));
  ASSERT_TRUE(bb.get_bits(x, xb));
  // Zero marks a bit that has no literal yet. The call still succeeds because x keeps its graph;
  // only the link to the clauses is gone.
  EXPECT_EQ(xb, (std::vector<BvLit>{0, 0}));
  EXPECT_FALSE(bb.get_bits(eq, xb)) << "an operator term has no literals of its own";
}

// A backtrack point forgets exactly the terms first encoded after it.
TEST(WordClausifierFrame, BacktrackPointsForgetTermsMadeSince) {
  BlastRig rig;
  qrx::bv::WordClausifier bb(&rig.tm, nullptr);
  const Term_* x = rig.bv_var("x", 4);
  const Term_* y = rig.bv_var("y", 4);
  // Encoding this term first places x and y below the backtrack point, so they survive although
  // the later terms use them too.
  const Term_* before = rig.tm.make_bv_ult(x, y);
  const Term_* sum = rig.tm.make_bv_add(x, y);
  const Term_* after = rig.tm.make_equal(sum, rig.tm.make_bv_number(3, 4));
  bb.bit_blast(before, &rig.sink);
  bb.push_backtrack_point();
  bb.bit_blast(after, &rig.sink);
  EXPECT_TRUE(bb.has_bits(sum));
  // A push followed at once by a pop must leave the outer point and its terms alone.
  bb.push_backtrack_point();
  bb.pop_backtrack_point();
  EXPECT_TRUE(bb.has_bits(after)) << "an empty backtrack point removed a term";
  EXPECT_EQ(bb.num_backtrack_points(), 1u);
  bb.pop_backtrack_point();
  EXPECT_EQ(bb.num_backtrack_points(), 0u);
  for (const Term_* t : {x, y, before})
    EXPECT_TRUE(bb.has_bits(t)) << t->to_shallow_str();
  for (const Term_* t : {sum, after, rig.tm.make_bv_number(3, 4)})
    EXPECT_FALSE(bb.has_bits(t)) << t->to_shallow_str();
  // Retracting an atom keeps the bits of its arguments.
  bb.retract_upto(before);
  EXPECT_FALSE(bb.has_bits(before));
  // Encoding the atom twice must not record it twice: the single retraction that follows has to
  // remove it.
  bb.bit_blast(before, &rig.sink);
  bb.bit_blast(before, &rig.sink);
  bb.retract_upto(before);
  EXPECT_FALSE(bb.has_bits(before));
  EXPECT_TRUE(bb.has_bits(x) && bb.has_bits(y));
}

// With a sink that ties atoms to its own variables, an equality's bit is
// the sink's variable, also when the circuit folds to a constant.
TEST(WordClausifierFrame, EqualityTakesTheSinksProxy) {
  BlastRig rig;
  // Proxies are switched on before anything is encoded, so both equalities meet a sink that
  // supplies its own variables.
  rig.sink.proxies = true;
  qrx::bv::WordClausifier bb(&rig.tm, nullptr);
  const Term_* x = rig.bv_var("x", 3);
  const Term_* y = rig.bv_var("y", 3);
  const Term_* eq = rig.tm.make_equal(x, y);
  // The double negation is meant to give x's own bits again, so the comparison folds to true
  // without depending on the values of x.
  const Term_* same = rig.tm.make_equal(x, rig.tm.make_bv_not(rig.tm.make_bv_not(x)));
  BvLit p = 0, q = 0;
  ASSERT_TRUE(rig.sink.get_proxy(eq, &p));
  ASSERT_TRUE(rig.sink.get_proxy(same, &q));
  // The proxies were fetched beforehand, so this shows that bit_blast adopts the sink's literal
  // and does not return a fresh one.
  EXPECT_EQ(bb.bit_blast(eq, &rig.sink), p);
  EXPECT_EQ(bb.bit_blast(same, &rig.sink), q);
  // same folds to true: q must be forced true.
  EXPECT_FALSE(rig.engine.solve(std::vector<int>{assume(q, false)}));
}

TEST(WordClausifierFrame, TheoryEqualityOfComplementaryBitsIsRefused) {
  BlastRig rig;
  qrx::bv::WordClausifier bb(&rig.tm, nullptr);
  const Term_* x = rig.bv_var("x", 2);
  // The second argument of concat supplies the low bits, so a ends in 1 and b in 0 while their
  // upper bits are the same.
  const Term_* a = rig.tm.make_bv_concat(x, rig.tm.make_bv_number(1, 1));
  const Term_* b = rig.tm.make_bv_concat(x, rig.tm.make_bv_number(0, 1));
  const BvLit lit = rig.sink.new_atom();
  // The count is taken after the atom is made, so a refusal can be shown to add no clause.
  const int before = rig.sink.clauses;
  EXPECT_FALSE(bb.bit_blast_theory_eq(lit, a, b, &rig.sink));
  EXPECT_EQ(rig.sink.clauses, before);
  // For identical sides the call succeeds and forces lit true, which is why assuming it false is
  // unsatisfiable next.
  EXPECT_TRUE(bb.bit_blast_theory_eq(lit, a, a, &rig.sink));
  EXPECT_FALSE(rig.engine.solve(std::vector<int>{assume(lit, false)}));
}

} // namespace
} // namespace qrx_test

namespace qrx_test {
namespace {

// In division mode 1 a zero divisor leaves each division term free on its
// own: two quotients of the same operands can take any pair of values.
// Without a configuration record the mode-0 results hold.
TEST(BitBlastDivision, ZeroDivisorResultsPerTermAndWithoutConfiguration) {
  for (const Blaster& blaster : blasters()) {
    SCOPED_TRACE(blaster.name);
    {
      BlastRig rig;
      rig.config.theory.bv.bit_blast_mode = blaster.mode;
      rig.config.theory.bv.div_by_zero_mode = 1;
      auto bb = blaster.make(&rig.tm, &rig.config.theory.bv);
      const Term_* x = rig.bv_var("x", 2);
      const Term_* y = rig.bv_var("y", 2);
      const Term_* q = rig.tm.make_bv_udiv(x, y);
      const Term_* r = rig.tm.make_bv_srem(x, y);
      // The equality only brings both division terms into one encoding. Its literal is ignored and
      // so not asserted, which leaves q and r free to differ.
      bb->bit_blast(rig.tm.make_equal(q, r), &rig.sink);
      std::vector<BvLit> xb, yb, qb, rb;
      ASSERT_TRUE(bb->make_bits(x, xb, &rig.sink) && bb->make_bits(y, yb, &rig.sink) &&
                  bb->make_bits(q, qb, &rig.sink) && bb->make_bits(r, rb, &rig.sink));
      for (unsigned a = 0; a < 4; ++a)
        for (unsigned b = 0; b < 4; ++b) {
          // The dividend is held at 3 and the divisor at 0 while q and r run through all 16 pairs.
          // Each must be satisfiable, which would fail if the two results were tied together.
          std::vector<int> fixed;
          for (unsigned i = 0; i < 2; ++i)
            fixed.insert(fixed.end(), {assume(xb[i], (3 >> i) & 1), assume(yb[i], false),
                                       assume(qb[i], (a >> i) & 1), assume(rb[i], (b >> i) & 1)});
          EXPECT_TRUE(rig.engine.solve(fixed)) << "q=" << a << " r=" << b;
        }
    }
    BlastRig rig;
    auto bb = blaster.make(&rig.tm, nullptr);
    const Term_* x = rig.tm.make_bv_number(9, 4);
    const Term_* zero = rig.tm.make_bv_number(0, 4);
    // Joining the results checks both in one value: the quotient fills the upper four bits and the
    // remainder the lower four, so 1 and 9 read as 1 * 16 + 9 = 25, or 0x19.
    const Term_* t =
        rig.tm.make_bv_concat(rig.tm.make_bv_sdiv(x, zero), rig.tm.make_bv_urem(x, zero));
    bb->bit_blast(t, &rig.sink);
    std::vector<BvLit> tb;
    ASSERT_TRUE(bb->make_bits(t, tb, &rig.sink));
    ASSERT_TRUE(rig.engine.solve());
    EXPECT_EQ(model_value(rig.engine, tb), 0x19u) << "bvsdiv 9 0 = 1 and bvurem 9 0 = 9";
  }
}

} // namespace
} // namespace qrx_test

namespace qrx_test {
namespace {

// The clause bit-blaster builds one divider for the quotient and the
// remainder of the same operands; another pair of operands gets its own.
TEST(WordClausifierDivision, QuotientAndRemainderShareOneDivider) {
  for (bool is_signed : {false, true}) {
    BlastRig rig;
    qrx::bv::WordClausifier bb(&rig.tm, nullptr);
    const Term_* x = rig.bv_var("x", 6);
    const Term_* y = rig.bv_var("y", 6);
    auto& tm = rig.tm;
    // The operands are encoded before counting starts, so the differences below cover the division
    // alone.
    bb.notify_interface_term(x, &rig.sink);
    bb.notify_interface_term(y, &rig.sink);
    int before = rig.sink.clauses;
    bb.notify_interface_term(is_signed ? tm.make_bv_sdiv(x, y) : tm.make_bv_udiv(x, y), &rig.sink);
    const int divider = rig.sink.clauses - before;
    before = rig.sink.clauses;
    bb.notify_interface_term(is_signed ? tm.make_bv_srem(x, y) : tm.make_bv_urem(x, y), &rig.sink);
    // The remainder has to come entirely from the circuit built for the quotient, without one
    // further clause, in the signed case too.
    EXPECT_EQ(rig.sink.clauses, before) << "signed " << is_signed;
    before = rig.sink.clauses;
    bb.notify_interface_term(is_signed ? tm.make_bv_srem(y, x) : tm.make_bv_urem(y, x), &rig.sink);
    // Swapped operands need a divider of their own. The bound of half the first cost does not
    // require the two counts to match.
    EXPECT_GT(rig.sink.clauses - before, divider / 2) << "signed " << is_signed;
  }
}

// The clause bit-blaster's adder: a position with three variable inputs is
// one sum variable (8 clauses) and one carry variable (6 clauses); fewer
// variables fold into gates or constants.
TEST(WordClausifierAdder, FullAdderClauses) {
  BlastRig rig;
  qrx::bv::WordClausifier bb(&rig.tm, nullptr);
  const Term_* x = rig.bv_var("x", 2);
  const Term_* y = rig.bv_var("y", 2);
  // Encoding the operands first keeps any clauses of theirs out of the count.
  bb.notify_interface_term(x, &rig.sink);
  bb.notify_interface_term(y, &rig.sink);
  const int before = rig.sink.clauses;
  bb.notify_interface_term(rig.tm.make_bv_add(x, y), &rig.sink);
  // Position 0: an exclusive or (4) and a conjunction (3); position 1: 8 + 6.
  EXPECT_EQ(rig.sink.clauses - before, 21);
  // The sink records one size per clause in order, so the clause count doubles as an index to
  // where the adder starts. Only the sum over three variables has clauses of four literals, since
  // two-input gates and the carry use at most three.
  std::vector<int> sizes(rig.sink.sizes.begin() + before, rig.sink.sizes.end());
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 4), 8) << "the sum clauses";

  std::vector<BvLit> twice;
  // Equal inputs cancel at position 0, so the lowest sum bit is the constant false, written -1.
  bb.notify_interface_term(rig.tm.make_bv_add(x, x), &rig.sink);
  ASSERT_TRUE(bb.get_bits(rig.tm.make_bv_add(x, x), twice));
  EXPECT_EQ(twice[0], -1) << "x + x is even without a gate";

  const int mark = rig.sink.clauses;
  std::vector<BvLit> zero;
  // Negating zero is all ones plus one: 15 + 1 = 16, which wraps to 0 in four bits. With constant
  // inputs throughout, the adder folds completely and the clause count must stay at mark.
  const Term_* neg = rig.tm.make_bv_neg(rig.tm.make_bv_number(0, 4));
  bb.notify_interface_term(neg, &rig.sink);
  ASSERT_TRUE(bb.get_bits(neg, zero));
  EXPECT_EQ(zero, (std::vector<BvLit>{-1, -1, -1, -1}));
  EXPECT_EQ(rig.sink.clauses, mark);
}

} // namespace
} // namespace qrx_test
