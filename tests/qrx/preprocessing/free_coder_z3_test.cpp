// The free coder against z3: random bit-vector and Boolean formulas are
// asserted in sessions (one at the base level, one inside a backtrack point
// that is then popped, one after the pop), and at each stage z3 must give
// the coded assertions, with the definitions the coder restored, the answer
// of the original assertions.
#include "qrx/preprocessing/FreeCoder.h"

#include "qrx/preprocessing/random_formulas.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;

class BvFormulaMaker : qrx_test::RandomTerms {
public:
  BvFormulaMaker(qrx::TermManager& tm, unsigned seed) : RandomTerms(tm, seed) {
    for (int k = 0; k < 8; ++k)
      bvs_.push_back(
          tm.make_constant(tm.make_symbol("v" + std::to_string(k), tm.get_bv_type(kWidth))));
    for (int k = 0; k < 4; ++k)
      bools_.push_back(
          tm.make_constant(tm.make_symbol("p" + std::to_string(k), tm.get_bool_type())));
  }

  const Term_* formula() {
    const Term_* f = atom(2);
    for (int k = pick(3); k > 0; --k)
      f = tm_.make_and(f, atom(2));
    return f;
  }

private:
  static constexpr unsigned long kWidth = 4;
  const Term_* numeral() {
    static const int extremes[] = {0, 15, 7, 8};
    return tm_.make_bv_number(pick(2) == 0 ? extremes[pick(4)] : pick(16), kWidth);
  }
  const Term_* term(int depth) {
    if (depth <= 0 || pick(4) == 0) return pick(4) == 0 ? numeral() : bvs_[pick(8)];
    const Term_* a = term(depth - 1);
    const Term_* b = pick(5) == 0 ? a : term(depth - 1);
    switch (pick(11)) {
    case 0:
      return tm_.make_bv_add(a, b);
    case 1:
      return tm_.make_bv_mul(a, pick(2) == 0 ? numeral() : b);
    case 2:
      return tm_.make_bv_and(a, b);
    case 3:
      return tm_.make_bv_xor(a, b);
    case 4:
      return tm_.make_bv_neg(a);
    case 5:
      return tm_.make_bv_not(a);
    case 6:
      return tm_.make_bv_sub(a, b);
    case 7:
      return tm_.make_bv_udiv(a, b);
    case 8:
      return tm_.make_bv_lshl(a, b);
    case 9:
      return tm_.make_bv_concat(tm_.make_bv_extract(3, 2, a), tm_.make_bv_extract(1, 0, b));
    default:
      return tm_.make_term_ite(atom(depth - 1), a, b);
    }
  }
  const Term_* atom(int depth) {
    const Term_* a = term(depth);
    const Term_* b = pick(3) == 0 ? numeral() : pick(6) == 0 ? a : term(depth);
    if (pick(2) == 0) std::swap(a, b);
    switch (pick(9)) {
    case 0:
      return tm_.make_bv_ult(a, b);
    case 1:
      return tm_.make_bv_ule(a, b);
    case 2:
      return tm_.make_bv_slt(a, b);
    case 3:
      return tm_.make_bv_sle(a, b);
    case 4:
      return tm_.make_equal(a, b);
    case 5:
      return tm_.make_not(tm_.make_equal(a, b));
    case 6:
      return pick(2) == 0 ? bools_[pick(4)] : tm_.make_not(bools_[pick(4)]);
    case 7:
      return depth > 0 ? tm_.make_or(atom(depth - 1), atom(depth - 1)) : bools_[pick(4)];
    default:
      return tm_.make_and(bools_[pick(4)], depth > 0 ? atom(depth - 1) : bools_[pick(4)]);
    }
  }

  std::vector<const Term_*> bvs_, bools_;
};

TEST(FreeCoderZ3, CodedAssertionsKeepTheirAnswerAcrossSessionsAndPops) {
  qrx::TermManager tm;
  qrx_test::Z3Terms z3(tm);
  BvFormulaMaker maker(tm, 52);
  int replaced = 0, restorations = 0, sat = 0, unsat = 0;
  for (int n = 0; n < 1000; ++n) {
    qrx::RewriteStack stack;
    qrx::FreeCoder coder(tm, &stack);
    const Term_* original = tm.get_true_term();
    const Term_* coded = tm.get_true_term();
    auto assert_one = [&](const Term_* f) {
      coder.open_session();
      const Term_* g = coder(f);
      const Term_* r = nullptr;
      coder.close_session(r);
      replaced += g != f;
      restorations += r != tm.get_true_term();
      original = tm.make_and(original, f);
      coded = tm.make_and(coded, tm.make_and(g, r));
      const Z3_lbool want = z3.check(original);
      const Z3_lbool got = z3.check(coded);
      (want == Z3_L_TRUE ? sat : unsat) += 1;
      return want == got;
    };
    const Term_* f1 = maker.formula();
    ASSERT_TRUE(assert_one(f1)) << n << ": " << original->to_str() << "\ncoded " << coded->to_str();
    const Term_* base_original = original;
    const Term_* base_coded = coded;
    stack.push_backtrack_point();
    coder.push_backtrack_point();
    ASSERT_TRUE(assert_one(maker.formula()))
        << n << ": " << original->to_str() << "\ncoded " << coded->to_str();
    stack.pop_backtrack_point();
    coder.pop_backtrack_point();
    original = base_original;
    coded = base_coded;
    ASSERT_TRUE(assert_one(maker.formula()))
        << n << ": " << original->to_str() << "\ncoded " << coded->to_str();
  }
  EXPECT_GT(replaced, 1000);
  EXPECT_GT(restorations, 100);
  EXPECT_GT(sat, 300);
  EXPECT_GT(unsat, 300);
}

} // namespace
