// Differential test of the Boolean, arithmetic, congruence and
// uninterpreted-function simplifications: random formulas and terms are
// made plain and then rebuilt with the standard simplifier switched on, and
// both are evaluated exactly under random assignments. A simplification
// that changes the meaning of a term shows as a different value.
#include "qrx/simplification/simplifier_env.h"
#include "qrx/simplification/term_eval.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qrx::QNumber;
using qrx::SymbolTag;
using qrx::Term_;
using qrx::TermManager;

// Grows random terms from three mutually recursive generators, one per sort, then compares each
// term with its simplified rebuild under random assignments. Variables come from the lists ints,
// reals and bools, and the test gives values to those same lists, so each variable in a term has a
// value when eval runs. Shapes and values all draw from the one seeded rng. A build therefore
// repeats its own run, but C++ leaves the order of argument evaluation open, so another compiler
// may see other terms.
struct ArithDifferentialTest : qrx_test::SimplifiedTermTest {
  std::mt19937 rng{20260417};
  std::vector<const Term_*> ints{var("x", Int), var("y", Int), var("z", Int)};
  std::vector<const Term_*> reals{var("r", Real), var("s", Real)};
  std::vector<const Term_*> bools{var("p", Bool), var("q", Bool)};
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({Int}, Int));
  qrx_test::TermEval eval{tm}; // a uninterpreted f(a) is a * a - 1

  // Both ends of the distribution are included, hence n - 1; n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  // Each recursive call lowers depth, and a quarter of the calls stop early, so terms stay finite
  // and vary in size.
  const Term_* gen_int(int depth) {
    if (depth == 0 || pick(4) == 0)
      return pick(3) == 0 ? num(pick(7) - 3) : ints[pick(static_cast<int>(ints.size()))];
    switch (pick(7)) {
    case 0:
    case 1:
      return tm.make_plus(gen_int(depth - 1), gen_int(depth - 1));
    case 2:
      // Factors run from -2 to 2, so 0 and 1, which have simplifications of their own, come up
      // often.
      return tm.make_times(num(pick(5) - 2), gen_int(depth - 1));
    case 3:
      return tm.make_times(gen_int(depth - 1), gen_int(depth - 1));
    case 4:
      return tm.make_floor(gen_real(depth - 1));
    case 5:
      return tm.make_term_ite(gen_bool(depth - 1), gen_int(depth - 1), gen_int(depth - 1));
    default:
      return tm.make_uninterpreted_function(f, {gen_int(depth - 1)});
    }
  }
  const Term_* gen_real(int depth) {
    if (depth == 0 || pick(4) == 0) {
      // The numerator is -4 to 4 over 1 to 3, so whole values such as 4/2 mix with true fractions.
      if (pick(3) == 0) return num(pick(9) - 4, pick(3) + 1);
      return pick(2) == 0 ? reals[pick(2)] : gen_int(0);
    }
    switch (pick(5)) {
    case 0:
      return tm.make_plus(gen_real(depth - 1), gen_real(depth - 1));
    case 1:
      return tm.make_times(num(pick(7) - 3, pick(2) + 1), gen_real(depth - 1));
    case 2:
      // The divisor is 2 or -3, never 0; undefined values come from the exponent -1 in the next
      // case.
      return tm.make_divide(gen_real(depth - 1), num(pick(2) == 0 ? 2 : -3));
    case 3:
      return tm.make_pow(gen_real(depth - 1), num(pick(5) - 1));
    default:
      return gen_int(depth - 1);
    }
  }
  const Term_* gen_bool(int depth) {
    if (depth == 0 || pick(5) == 0) {
      if (pick(6) == 0) return pick(2) == 0 ? T : F;
      return bools[pick(2)];
    }
    switch (pick(9)) {
    case 0:
      return tm.make_and(gen_bool(depth - 1), gen_bool(depth - 1));
    case 1:
      return tm.make_or(gen_bool(depth - 1), gen_bool(depth - 1));
    case 2:
      return tm.make_not(gen_bool(depth - 1));
    case 3:
      return tm.make_iff(gen_bool(depth - 1), gen_bool(depth - 1));
    case 4:
      return tm.make_leq(gen_int(depth - 1), gen_int(depth - 1));
    case 5:
      return tm.make_leq(gen_real(depth - 1), gen_real(depth - 1));
    case 6:
      return tm.make_equal(gen_int(depth - 1), gen_int(depth - 1));
    case 7:
      return tm.make_equal(gen_real(depth - 1), gen_real(depth - 1));
    default:
      return tm.make_int_modular_congruence(QNumber(pick(3) + 2), gen_int(depth - 1),
                                            gen_int(depth - 1));
    }
  }
};

TEST_F(ArithDifferentialTest, SimplifiedAndPlainTermsAgreeOnRandomAssignments) {
  int checked = 0, changed = 0;
  for (int round = 0; round < 3000; ++round) {
    // The makers simplify while they build, so the switch must be off here or the plain term would
    // already be rewritten.
    tm.set_simplification(false);
    const Term_* plain_term = round % 3 == 0 ? gen_int(4) : gen_bool(4);
    tm.set_simplification(true);
    const Term_* simplified = rebuild(plain_term);
    // Compares pointers: a term counts as unchanged when the rebuild gives back the same object.
    changed += simplified != plain_term;
    for (int k = 0; k < 8; ++k) {
      eval.values.clear();
      for (const Term_* x : ints)
        eval.values.insert({x, QNumber(pick(9) - 4)});
      for (const Term_* r : reals)
        eval.values.insert({r, QNumber(pick(13) - 6) / QNumber(pick(4) + 1)});
      for (const Term_* p : bools)
        eval.values.insert({p, QNumber(pick(2))});
      // A division by zero (a power of 0 with a negative exponent) has no
      // value to compare.
      eval.undefined = false;
      // Both sides are evaluated before the flag is read, so a division by zero in either one
      // skips this assignment.
      const QNumber a = eval(plain_term);
      const QNumber b = eval(simplified);
      if (eval.undefined) continue;
      ASSERT_EQ(a, b) << plain_term->to_str() << "\nsimplified to\n" << simplified->to_str();
      ++checked;
    }
  }
  // Guards against an empty success: of 3000 terms over 1000 must change, and of at most 24000
  // assignments over 10000 must be compared.
  EXPECT_GT(changed, 1000);
  EXPECT_GT(checked, 10000);
}

} // namespace
