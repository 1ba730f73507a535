// The conversions between integers and bit-vectors and bit-vector division
// by zero against z3: random formulas are encoded, and z3 judges the
// original with the conversions interpreted and division by zero a function
// of the dividend, and the encoded formula with the conversions turned into
// fresh constants and division by zero left open, so that the side
// constraints alone must define them.
#include "qrx/encoders/ConstraintEncoder.h"

#include "qrx/preprocessing/random_formulas.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;

class IntBvFormulaMaker : qrx_test::RandomTerms {
public:
  IntBvFormulaMaker(qrx::TermManager& tm, unsigned seed) : RandomTerms(tm, seed) {
    for (int k = 0; k < 3; ++k) {
      ints_.push_back(var("i" + std::to_string(k), tm.get_int_type()));
      bvs_.push_back(
          tm.make_constant(tm.make_symbol("v" + std::to_string(k), tm.get_bv_type(kWidth))));
    }
  }
  const Term_* formula() {
    return combine([&] { return atom(); });
  }

private:
  static constexpr unsigned long kWidth = 4;
  const Term_* int_term(int depth) {
    if (depth <= 0 || pick(3) == 0)
      return pick(3) == 0 ? tm_.make_number(pick(41) - 20) : ints_[pick(3)];
    switch (pick(4)) {
    case 0:
      return tm_.make_plus(int_term(depth - 1), int_term(depth - 1));
    case 1:
      return tm_.make_int_from_ubv(bv_term(depth - 1));
    case 2:
      return tm_.make_int_from_sbv(bv_term(depth - 1));
    default:
      return tm_.make_times(tm_.make_number(pick(5) - 2), int_term(depth - 1));
    }
  }
  const Term_* bv_term(int depth) {
    if (depth <= 0 || pick(3) == 0)
      return pick(3) == 0 ? tm_.make_bv_number(pick(16), kWidth) : bvs_[pick(3)];
    const Term_* divisor = pick(3) == 0 ? tm_.make_bv_number(0, kWidth) : bv_term(depth - 1);
    switch (pick(6)) {
    case 0:
      return tm_.make_int_to_bv(kWidth, int_term(depth - 1));
    case 1:
      return tm_.make_bv_add(bv_term(depth - 1), bv_term(depth - 1));
    case 2:
      return tm_.make_bv_udiv(bv_term(depth - 1), divisor);
    case 3:
      return tm_.make_bv_urem(bv_term(depth - 1), divisor);
    case 4:
      return tm_.make_bv_sdiv(bv_term(depth - 1), divisor);
    default:
      return tm_.make_bv_srem(bv_term(depth - 1), divisor);
    }
  }
  const Term_* atom() {
    switch (pick(4)) {
    case 0:
      return tm_.make_leq(int_term(2), int_term(2));
    case 1:
      return tm_.make_equal(int_term(2), int_term(1));
    case 2:
      return tm_.make_equal(bv_term(2), bv_term(1));
    default:
      return tm_.make_bv_ult(bv_term(2), bv_term(2));
    }
  }

  std::vector<const Term_*> ints_, bvs_;
};

TEST(IntBvEncoderZ3, EncodedConversionsAndDivisionsAreEquisatisfiable) {
  using qrx::SymbolTag;
  using BvByZero = qrx_test::Z3Terms::BvByZero;
  qrx::TermManager tm;
  IntBvFormulaMaker maker(tm, 2026);
  // Without the division encoders, division by zero stays as z3 has it.
  qrx_test::Z3Terms original(tm), encoded(tm), original_native(tm), encoded_native(tm);
  original.bv_division_by_zero = BvByZero::function;
  encoded.bv_division_by_zero = BvByZero::open;
  for (qrx_test::Z3Terms* z : {&encoded, &encoded_native})
    z->abstracted = {SymbolTag::INT_TO_BV, SymbolTag::INT_FROM_UBV, SymbolTag::INT_FROM_SBV};
  qrx_test::Tally tally;
  int changed = 0;
  for (int n = 0; n < 1000; ++n) {
    qrx::ConstraintEncoder::config cfg;
    cfg.bv_div_by_zero_uf = n % 4 != 0;
    qrx::RewriteStack stack;
    qrx::ConstraintEncoder enc(tm, cfg, &stack);
    const Term_* f = maker.formula();
    const Term_* g = enc(f);
    changed += g != f;
    const Z3_lbool want = (cfg.bv_div_by_zero_uf ? original : original_native).check(f);
    const Z3_lbool got = (cfg.bv_div_by_zero_uf ? encoded : encoded_native).check(g);
    ASSERT_TRUE(tally.agree(want, got)) << n << ": " << f->to_str() << "\nencoded " << g->to_str();
  }
  EXPECT_GT(tally.sat, 300);
  EXPECT_GT(tally.unsat, 100);
  EXPECT_GT(changed, 700);
}

} // namespace
