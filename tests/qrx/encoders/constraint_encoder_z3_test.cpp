// The constraint encoder against z3: random formulas mixing term
// if-then-else, modular congruences, floor, division and products with
// if-then-else factors are encoded; z3 judges the original with every
// operator interpreted, and the encoded formula with the encoded operators
// (if-then-else, congruence, floor, division) turned into fresh constants,
// so that the side constraints alone must define them. Both must get the
// same answer, under each setting of the encoder and with and without the
// standard simplifier.
#include "qrx/encoders/ConstraintEncoder.h"
#include "qrx/simplification/simplifier_env.h"

#include "qrx/preprocessing/random_formulas.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;

// Builds random formulas by mutual recursion between integer terms, real terms and atoms. The
// depth falls on the way down and bounds the size; at depth zero a term is a numeral or a
// variable, and an atom is a Boolean variable or its negation.
class ArithFormulaMaker : qrx_test::RandomTerms {
public:
  ArithFormulaMaker(qrx::TermManager& tm, unsigned seed) : RandomTerms(tm, seed) {
    for (int k = 0; k < 3; ++k) {
      ints_.push_back(var("i" + std::to_string(k), tm.get_int_type()));
      reals_.push_back(var("r" + std::to_string(k), tm.get_real_type()));
      bools_.push_back(var("p" + std::to_string(k), tm.get_bool_type()));
    }
  }
  // Joins one to three atoms, each new one by a disjunction one time in four and by a conjunction
  // otherwise.
  const Term_* formula() {
    const Term_* f = atom(2);
    for (int k = pick(3); k > 0; --k)
      f = pick(4) == 0 ? tm_.make_or(f, atom(2)) : tm_.make_and(f, atom(2));
    return f;
  }

private:
  // Both ends are included: num(-2, 3) picks one of six values from -2 to 3.
  const Term_* num(int lo, int hi) { return tm_.make_number(lo + pick(hi - lo + 1)); }
  // A tree whose leaves are all numerals, the shape of factor for which the product encoder has
  // clauses. It may also be a plain numeral.
  const Term_* numeral_ite(int depth) {
    if (depth <= 0 || pick(2) == 0) return num(-2, 3);
    return tm_.make_term_ite(atom(0), numeral_ite(depth - 1), numeral_ite(depth - 1));
  }
  const Term_* int_term(int depth) {
    if (depth <= 0 || pick(3) == 0) return pick(3) == 0 ? num(-3, 3) : ints_[pick(3)];
    switch (pick(6)) {
    case 0:
      return tm_.make_plus(int_term(depth - 1), int_term(depth - 1));
    case 1:
      return tm_.make_times(num(-2, 3), int_term(depth - 1));
    case 2:
      return tm_.make_term_ite(atom(depth - 1), int_term(depth - 1), int_term(depth - 1));
    case 3:
      return tm_.make_times(numeral_ite(2), ints_[pick(3)]);
    case 4:
      return tm_.make_floor(real_term(depth - 1));
    default:
      return ints_[pick(3)];
    }
  }
  const Term_* real_term(int depth) {
    if (depth <= 0 || pick(3) == 0) return pick(3) == 0 ? num(-2, 2) : reals_[pick(3)];
    switch (pick(4)) {
    case 0:
      return tm_.make_plus(real_term(depth - 1), real_term(depth - 1));
    case 1:
      // One divisor in eight is a variable. The others are numerals from -1 to 2, so one in four
      // of those is zero and division by zero comes up often.
      return tm_.make_divide(real_term(depth - 1), pick(8) == 0 ? reals_[pick(3)] : num(-1, 2));
    case 2:
      return tm_.make_term_ite(atom(depth - 1), real_term(depth - 1), int_term(depth - 1));
    default:
      return tm_.make_times(num(-2, 2), real_term(depth - 1));
    }
  }
  const Term_* atom(int depth) {
    // At depth zero just the first two cases can be drawn, so the cases that pass depth - 1 on
    // start from a depth of at least one.
    switch (pick(depth > 0 ? 7 : 2)) {
    case 0:
      return bools_[pick(3)];
    case 1:
      return tm_.make_not(bools_[pick(3)]);
    case 2:
      return tm_.make_leq(int_term(depth), int_term(depth));
    case 3:
      return tm_.make_equal(int_term(depth), int_term(depth));
    case 4:
      return tm_.make_int_modular_congruence(qrx::QNumber(2 + pick(3)), int_term(depth),
                                             int_term(depth - 1));
    case 5:
      return tm_.make_leq(real_term(depth), real_term(depth - 1));
    default:
      return tm_.make_equal(real_term(depth), num(-1, 1));
    }
  }

  std::vector<const Term_*> ints_, reals_, bools_;
};

TEST(ConstraintEncoderZ3, EncodedFormulasAreEquisatisfiable) {
  using qrx::SymbolTag;
  qrx_test::Tally tally;
  int changed = 0;
  for (bool simplified : {false, true}) {
    // Each round has its own term manager, because the simplifier environment changes how that
    // manager builds terms.
    qrx::TermManager tm;
    std::unique_ptr<qrx_test::SimplifierEnv> env;
    if (simplified) env = std::make_unique<qrx_test::SimplifierEnv>(tm);
    ArithFormulaMaker maker(tm, simplified ? 7 : 11);
    // Division by zero is a function of the dividend, or zero.
    qrx_test::Z3Terms original_uf(tm), original_zero(tm), encoded(tm);
    original_zero.division_by_zero_is_zero = true;
    // These operators become fresh constants for z3, so a missing or weak side constraint shows up
    // as an encoded formula that is satisfiable when the original is not.
    encoded.abstracted = {SymbolTag::ITE, SymbolTag::INT_MOD_CONGR, SymbolTag::FLOOR,
                          SymbolTag::DIVIDE};
    for (int n = 0; n < 700; ++n) {
      qrx::ConstraintEncoder::config cfg;
      // The switches follow the remainders of n by 2, 3, 5, 4 and 7, which repeat together after
      // 420 formulas. The 700 formulas of a round therefore meet every combination of the
      // settings, with the if-then-else simplification varied in the simplified round alone.
      cfg.div_by_zero_uf = n % 2 == 0;
      cfg.times_zero_line = n % 3 == 0;
      cfg.ite_minimization = n % 5 < 2;
      cfg.ite_simplification = simplified && n % 4 < 2;
      cfg.interpolation_ite_elimination = n % 7 == 0;
      qrx::RewriteStack stack;
      qrx::ConstraintEncoder enc(tm, cfg, &stack);
      const Term_* f = maker.formula();
      const Term_* g = enc(f);
      changed += g != f;
      // The original must be judged with the same meaning of division by zero that the encoder was
      // told to use; the other one could give a different answer for a correct encoding.
      const Z3_lbool want = (cfg.div_by_zero_uf ? original_uf : original_zero).check(f);
      const Z3_lbool got = encoded.check(g);
      ASSERT_TRUE(tally.agree(want, got)) << (simplified ? "simplified " : "") << n << ": "
                                          << f->to_str() << "\nencoded " << g->to_str();
    }
  }
  // Out of 1400 formulas, both answers must be frequent and more than half must be changed by the
  // encoder. Otherwise the agreement above would say little.
  EXPECT_GT(tally.sat, 300);
  EXPECT_GT(tally.unsat, 100);
  EXPECT_GT(changed, 700);
}

} // namespace
