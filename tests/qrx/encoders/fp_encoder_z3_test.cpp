// The floating-point encoders against z3: random formulas over a small
// format mix minimum and maximum (zeros of both signs included) with
// conversions to bit-vectors (values outside the target range included);
// encoded with the SMT-LIB semantics switches on or off, they must get
// z3's answer for the original, where z3 leaves those cases unspecified.
#include "qrx/encoders/ConstraintEncoder.h"

#include "qrx/preprocessing/random_formulas.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qrx::Term_;

class FpFormulaMaker : qrx_test::RandomTerms {
public:
  FpFormulaMaker(qrx::TermManager& tm, unsigned seed) : RandomTerms(tm, seed) {
    for (int k = 0; k < 3; ++k)
      fps_.push_back(var("f" + std::to_string(k), tm.get_fp_type(kE, kM)));
    modes_ = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
              tm.make_fprounding_minus_inf()};
  }
  const Term_* formula() {
    return combine([&] { return atom(); });
  }

private:
  static constexpr unsigned long kE = 3, kM = 3, kW = 4;
  const Term_* mode() { return modes_[pick(4)]; }
  const Term_* fp(int depth) {
    if (depth <= 0 || pick(3) == 0)
      return pick(2) == 0 ? fps_[pick(3)] : tm_.make_fp_bits_number(pick(128), kE, kM);
    switch (pick(3)) {
    case 0:
      return tm_.make_fp_min(fp(depth - 1), fp(depth - 1));
    case 1:
      return tm_.make_fp_max(fp(depth - 1), fp(depth - 1));
    default:
      return tm_.make_fp_add(mode(), fp(depth - 1), fp(depth - 1));
    }
  }
  const Term_* bv() {
    return pick(2) == 0 ? tm_.make_fp_to_ubv(kW, mode(), fp(2))
                        : tm_.make_fp_to_sbv(kW, mode(), fp(2));
  }
  // Zeros of both signs, so that min and max meet them.
  const Term_* zero() { return tm_.make_fp_bits_number(pick(2) == 0 ? 0 : 64, kE, kM); }
  const Term_* atom() {
    switch (pick(7)) {
    case 5:
      return tm_.make_equal(fps_[pick(3)], zero());
    case 6: {
      // The minimum or maximum of +0 and -0.
      const Term_* signs =
          tm_.make_and(tm_.make_equal(fps_[0], tm_.make_fp_bits_number(0, kE, kM)),
                       tm_.make_equal(fps_[1], tm_.make_fp_bits_number(64, kE, kM)));
      const Term_* m =
          pick(2) == 0 ? tm_.make_fp_min(fps_[0], fps_[1]) : tm_.make_fp_max(fps_[1], fps_[0]);
      return tm_.make_and(signs, pick(2) == 0 ? tm_.make_fp_iszero(m) : tm_.make_equal(m, fps_[2]));
    }
    case 0:
      return tm_.make_fp_le(fp(2), fp(2));
    case 1:
      return tm_.make_equal(fp(2), fp(1));
    case 2:
      return tm_.make_fp_iszero(fp(2));
    case 3:
      return tm_.make_equal(bv(), tm_.make_bv_number(pick(16), kW));
    default:
      return tm_.make_bv_ult(bv(), bv());
    }
  }

  std::vector<const Term_*> fps_, modes_;
};

TEST(FpEncoderZ3, EncodedMinMaxAndConversionsKeepTheirAnswer) {
  qrx::TermManager tm;
  FpFormulaMaker maker(tm, 754);
  qrx_test::Z3Terms original(tm), encoded(tm);
  original.full_solver = encoded.full_solver = true;
  qrx_test::Tally tally;
  int changed = 0;
  for (int n = 0; n < 400; ++n) {
    qrx::ConstraintEncoder::config cfg;
    cfg.fp_minmax_zero_uf = n % 3 != 0;
    cfg.fp_to_bv_overflow_uf = n % 3 != 1;
    qrx::ConstraintEncoder enc(tm, cfg, nullptr);
    const Term_* f = maker.formula();
    const Term_* g = enc(f);
    changed += g != f;
    const Z3_lbool want = original.check(f);
    const Z3_lbool got = encoded.check(g);
    ASSERT_TRUE(tally.agree(want, got)) << n << ": " << f->to_str() << "\nencoded " << g->to_str();
  }
  EXPECT_GT(tally.sat, 100);
  EXPECT_GT(tally.unsat, 50);
  EXPECT_GT(changed, 200);
}

} // namespace
