// The encoder's frame: leaves and their proxies, caching and retraction,
// failures; and the table of values that the standard leaves to the solver
// or that are easy to get wrong.
#include "fp_support.h"

#include "qrx/infrastructure/Exception.h"

#include <gtest/gtest.h>

namespace qrx_test {
namespace {

const Fmt kSingle(8, 23);

struct Frame : ::testing::Test {
  FoldRig rig;
  TermManager& fp = rig.fp;
  TermManager& bv = rig.bv;
  FpBvEncoder& enc = *rig.enc;
  std::vector<const Term_*> side;

  const Term_* var(const std::string& name, const qrx::Type* t) {
    return fp.make_constant(fp.make_symbol(name, t));
  }
  const Term_* fvar(const std::string& name) { return var(name, fp.get_fp_type(8, 23)); }
  std::string name_of(const Term_* t) { return t->get_symbol()->get_name(); }
  // The value of a Boolean term of bv with the constant c replaced by v.
  bool holds_with(const Term_* b, const Term_* c, const QNumber& v) {
    const Term_* r = bv.substitute(b, {c}, {bv.make_bv_number(v, 32)});
    EXPECT_TRUE(r == bv.get_true_term() || r == bv.get_false_term()) << r->to_str();
    return r == bv.get_true_term();
  }
};

TEST_F(Frame, LeavesGetNumberedProxiesAndNaNConstraints) {
  const Term_* x = fvar("x");
  const Term_* c = enc.get_bv_encoding(x, &side);
  EXPECT_EQ(name_of(c), ".fp.f1");
  EXPECT_EQ(TermManager::type_of(c), bv.get_bv_type(32));
  ASSERT_EQ(side.size(), 1u);
  // Not a NaN, or the canonical NaN.
  EXPECT_TRUE(holds_with(side[0], c, qbits("1065353216")));  // 1.0
  EXPECT_TRUE(holds_with(side[0], c, qbits("4286578689")));  // #xFF800001
  EXPECT_FALSE(holds_with(side[0], c, qbits("2143289344"))); // #x7FC00000
  // The two prefixes share one counter.
  const Term_* b = var("b", fp.get_bv_type(8));
  const Term_* bp = enc.get_bv_encoding(b, &side);
  EXPECT_EQ(name_of(bp), ".fp.bv2");
  EXPECT_TRUE(side.empty());
  const Term_* r1 = var("r1", fp.get_fprounding_type());
  const Term_* r2 = var("r2", fp.get_fprounding_type());
  EXPECT_EQ(name_of(enc.get_bv_encoding(r1, &side)), ".fp.r1");
  EXPECT_EQ(name_of(enc.get_bv_encoding(r2, &side)), ".fp.r2");
  EXPECT_TRUE(side.empty());
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(enc.get_bv_encoding(rounding_term(fp, Mode(m)), &side), bv.make_bv_number(m, 2));
    EXPECT_TRUE(side.empty());
  }
  EXPECT_EQ(enc.get_bv_encoding(rig.num(qbits("1065353216"), kSingle), &side),
            bv.make_bv_number(qbits("1065353216"), 32));
}

TEST_F(Frame, EncodingTwiceAddsNoSideConstraints) {
  const Term_* r = var("r", fp.get_fprounding_type());
  const Term_* t = fp.make_fp_add(r, fvar("x"), fvar("y"));
  const Term_* first = enc.get_bv_encoding(t, &side);
  EXPECT_GT(side.size(), 2u); // the proxies' and the circuit's if-then-else constants
  side.push_back(first);      // whatever the vector held is dropped
  EXPECT_EQ(enc.get_bv_encoding(t, &side), first);
  EXPECT_TRUE(side.empty());
}

TEST_F(Frame, UninterpretedApplicationsAndConditionalsAreLeaves) {
  const qrx::Type* f32 = fp.get_fp_type(8, 23);
  const Term_* x = fvar("x");
  const Term_* y = fvar("y");
  const Term_* app =
      fp.make_uninterpreted_function(fp.make_symbol("f", fp.get_function_type({f32}, f32)), {x});
  const Term_* ite = fp.make_term_ite(var("p", fp.get_bool_type()), x, y);
  for (const Term_* t : {app, ite}) {
    EXPECT_EQ(name_of(enc.get_bv_encoding(t, &side)).rfind(".fp.f", 0), 0u) << t->to_str();
    EXPECT_EQ(side.size(), 1u);
  }
  EXPECT_EQ(enc.get_cached(x), nullptr);
  EXPECT_EQ(enc.get_cached(y), nullptr);
}

TEST_F(Frame, RetractionForgetsWhatWasEncodedSince) {
  const Term_* x = fvar("x");
  const Term_* y = fvar("y");
  const Term_* sum = fp.make_fp_add(fp.make_fprounding_even(), x, y);
  const Term_* xe = enc.get_bv_encoding(x, &side);
  enc.get_bv_encoding(sum, &side);
  enc.retract_upto(sum);
  EXPECT_EQ(enc.get_cached(sum), nullptr);
  EXPECT_EQ(enc.get_cached(y), nullptr);
  EXPECT_EQ(enc.get_cached(x), xe); // encoded before the call
  // A term never entered: everything goes but the rounding-mode constants.
  enc.retract_upto(fvar("z"));
  EXPECT_EQ(enc.get_cached(x), nullptr);
  EXPECT_EQ(enc.get_cached(fp.make_fprounding_zero()), bv.make_bv_number(1, 2));
  // Names are never reused.
  EXPECT_EQ(name_of(enc.get_bv_encoding(x, &side)), ".fp.f3");
}

// A sum that shares an operand and the rounding mode with an earlier sum
// gets the two order constraints of rounding with it; a retracted sum
// takes no part any more.
TEST_F(Frame, SumsSharingAnOperandGetOrderConstraintsUntilRetracted) {
  const Term_ *x = fvar("x"), *y = fvar("y"), *z = fvar("z"), *c = fvar("c");
  const Term_* rm = fp.make_fprounding_plus_inf();
  auto sum_side = [&](const Term_* v) {
    enc.get_bv_encoding(fp.make_fp_add(rm, v, c), &side);
    return side.size();
  };
  const std::size_t first = sum_side(x) - 2; // less x's and c's own
  EXPECT_EQ(sum_side(y), first + 1 + 2);     // y's own and the two orders
  enc.retract_upto(fp.make_fp_add(rm, y, c));
  enc.retract_upto(fp.make_fp_add(rm, x, c));
  EXPECT_EQ(sum_side(z), first + 1 + 1); // z's and c's own, no order
}

TEST_F(Frame, NewBitVectorTermsAreHandedOutOnce) {
  std::vector<const Term_*> out{fvar("keep")};
  EXPECT_FALSE(enc.get_new_bv_terms(out));
  EXPECT_EQ(out.size(), 1u);
  const Term_* b = var("b", fp.get_bv_type(16));
  const Term_* conv = fp.make_fp_from_sbv(8, 23, fp.make_fprounding_even(), b);
  enc.get_bv_encoding(conv, &side);
  ASSERT_TRUE(enc.get_new_bv_terms(out));
  EXPECT_EQ(out, std::vector<const Term_*>{b});
  EXPECT_NE(enc.get_cached(b), nullptr);
  EXPECT_FALSE(enc.get_new_bv_terms(out));
}

TEST_F(Frame, ConversionToTheSameFormatIsTheArgument) {
  const Term_* x = fvar("x");
  const Term_* cast = fp.make_fp_cast(8, 23, fp.make_fprounding_zero(), x);
  const Term_* r = enc.get_bv_encoding(cast, &side);
  EXPECT_EQ(r, enc.get_cached(x));
  EXPECT_EQ(side.size(), 1u); // x's own
}

// IEEE sums and products do not depend on the order of their operands (one
// NaN pattern, a symmetric zero sign): both orders of an atom encode to one
// circuit, so an equality between them is true. Differences keep their
// order.
TEST_F(Frame, CommutedSumsAndProductsAreOneCircuit) {
  const Term_ *x = fvar("x"), *y = fvar("y"), *rm = fp.make_fprounding_plus_inf();
  using Make = const Term_* (TermManager::*)(const Term_*, const Term_*, const Term_*);
  for (Make make : {&TermManager::make_fp_add, &TermManager::make_fp_mul})
    EXPECT_EQ(enc.get_bv_encoding(fp.make_equal((fp.*make)(rm, y, x), (fp.*make)(rm, x, y)), &side),
              bv.get_true_term());
  EXPECT_NE(
      enc.get_bv_encoding(fp.make_equal(fp.make_fp_sub(rm, y, x), fp.make_fp_sub(rm, x, y)), &side),
      bv.get_true_term());
}

TEST_F(Frame, DebugNamesLabelTheCircuit) {
  enc.set_debug_flag(true);
  enc.get_bv_encoding(fp.make_fp_add(fp.make_fprounding_even(), fvar("x"), fvar("y")), &side);
  for (const char* name : {"add_distance", "add_sticky_bit", "round_ret", "add_sub_result"})
    EXPECT_NE(bv.get_signature()->get_symbol(name), nullptr) << name;
}

TEST_F(Frame, UnsupportedTermsFail) {
  const Term_* real = var("q", fp.get_real_type());
  try {
    enc.get_bv_encoding(real, &side);
    FAIL() << "no failure";
  } catch (const qrx::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "unsupported: q");
  }
  const Term_* arr = var("a", fp.get_array_type(fp.get_fp_type(8, 23), fp.get_bv_type(4)));
  EXPECT_THROW(
      {
        try {
          enc.get_bv_encoding(arr, &side);
        } catch (const FpBvEncoder::error& e) {
          EXPECT_STREQ(e.what(), "arrays with FP indices not supported");
          throw;
        }
      },
      FpBvEncoder::error);
  rig.config.theory.fp.minmax_zero_mode = 5;
  EXPECT_THROW(enc.get_bv_encoding(fp.make_fp_min(fvar("x"), fvar("y")), &side),
               FpBvEncoder::error);
}

// With one manager the whole formula is rewritten: Boolean structure stays,
// floating-point leaves are seen through their bit-vector view, arrays keep
// floating-point elements.
TEST(SingleManager, RewritesWholeFormulas) {
  FoldRig rig(true);
  TermManager& tm = rig.bv;
  FpBvEncoder& enc = *rig.enc;
  const qrx::Type* f32 = tm.get_fp_type(8, 23);
  const Term_* x = tm.make_constant(tm.make_symbol("x", f32));
  const Term_* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  const Term_* a = tm.make_constant(tm.make_symbol("a", tm.get_array_type(tm.get_bv_type(4), f32)));
  const Term_* read = tm.make_array_read(a, tm.make_bv_number(3, 4));
  const Term_* f = tm.make_and(p, tm.make_fp_lt(x, read));
  std::vector<const Term_*> side;
  const Term_* r = enc.get_bv_encoding(f, &side);
  EXPECT_EQ(enc.get_cached(x), tm.make_fp_as_ieeebv(x));
  EXPECT_EQ(enc.get_cached(read), tm.make_fp_as_ieeebv(read));
  EXPECT_EQ(enc.get_cached(p), p);
  EXPECT_EQ(tm.get_tag(r->get_symbol()), qrx::SymbolTag::AND);
  EXPECT_EQ(side.size(), 1u); // x's NaN constraint; the read's element is viewed, not proxied
  // A rounding-mode variable keeps its name across retraction.
  const Term_* rm = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  const Term_* first = enc.get_bv_encoding(rm, &side);
  enc.retract_upto(rm);
  EXPECT_EQ(enc.get_cached(rm), nullptr);
  EXPECT_EQ(enc.get_bv_encoding(rm, &side), first);
}

// ---- the table of specified values ----------------------------------------------------

struct Spec {
  const char* what;
  int zero_mode;
  const Term_* (*make)(FoldRig&);
  const char* want; // the decimal bit pattern
};

const Term_* f32(FoldRig& r, const char* bits) {
  return r.num(qbits(bits), kSingle);
}
// Patterns of the 32-bit format, in decimal.
const char* const kOne = "1065353216";
const char* const kMinusOne = "3212836864";
const char* const kPlusZero = "0";
const char* const kMinusZero = "2147483648";

TEST(FpSpecifiedValues, Table) {
  const Spec table[] = {
      {"fp.add(+0, -0) RNE is +0", 1,
       [](FoldRig& r) {
         return r.in->make_fp_add(r.rm(Mode(0)), f32(r, kPlusZero), f32(r, kMinusZero));
       },
       kPlusZero},
      {"fp.add(+0, -0) RTN is -0", 1,
       [](FoldRig& r) {
         return r.in->make_fp_add(r.rm(Mode(3)), f32(r, kPlusZero), f32(r, kMinusZero));
       },
       kMinusZero},
      {"fp.sub(1, 1) RTN is -0", 1,
       [](FoldRig& r) { return r.in->make_fp_sub(r.rm(Mode(3)), f32(r, kOne), f32(r, kOne)); },
       kMinusZero},
      {"fp.div(1, -0) is -inf", 1,
       [](FoldRig& r) {
         return r.in->make_fp_div(r.rm(Mode(0)), f32(r, kOne), f32(r, kMinusZero));
       },
       "4286578688"},
      {"fp.min(+0, -0) mode 0 is -0", 0,
       [](FoldRig& r) { return r.in->make_fp_min(f32(r, kPlusZero), f32(r, kMinusZero)); },
       kMinusZero},
      {"fp.max(-0, +0) mode 0 is +0", 0,
       [](FoldRig& r) { return r.in->make_fp_max(f32(r, kMinusZero), f32(r, kPlusZero)); },
       kPlusZero},
      {"fp.min(-0, +0) mode 1 is +0", 1,
       [](FoldRig& r) { return r.in->make_fp_min(f32(r, kMinusZero), f32(r, kPlusZero)); },
       kPlusZero},
      {"fp.min(+0, -0) mode 2 is the first", 2,
       [](FoldRig& r) { return r.in->make_fp_min(f32(r, kPlusZero), f32(r, kMinusZero)); },
       kPlusZero},
      {"fp.min(-0, +0) mode 2 is the first", 2,
       [](FoldRig& r) { return r.in->make_fp_min(f32(r, kMinusZero), f32(r, kPlusZero)); },
       kMinusZero},
      {"fp.max(-0, +0) mode 3 is the second", 3,
       [](FoldRig& r) { return r.in->make_fp_max(f32(r, kMinusZero), f32(r, kPlusZero)); },
       kPlusZero},
      {"fp.min(NaN, -1) is -1", 1,
       [](FoldRig& r) {
         return r.in->make_fp_min(r.num(nan_bits(kSingle), kSingle), f32(r, kMinusOne));
       },
       kMinusOne},
      {"fp.neg(NaN) is NaN", 1,
       [](FoldRig& r) { return r.in->make_fp_neg(r.num(nan_bits(kSingle), kSingle)); },
       "4286578689"},
      {"fp.sqrt(-0) is -0", 1,
       [](FoldRig& r) { return r.in->make_fp_sqrt(r.rm(Mode(2)), f32(r, kMinusZero)); },
       kMinusZero},
      {"fp.roundToIntegral(2.5) RNE is 2", 1,
       [](FoldRig& r) { return r.in->make_fp_round_to_int(r.rm(Mode(0)), f32(r, "1075838976")); },
       "1073741824"},
      {"fp.roundToIntegral(-0.5) RNE is -0", 1,
       [](FoldRig& r) { return r.in->make_fp_round_to_int(r.rm(Mode(0)), f32(r, "3204448256")); },
       kMinusZero},
      {"fp.roundToIntegral(-0.2) RTN is -1", 1,
       [](FoldRig& r) { return r.in->make_fp_round_to_int(r.rm(Mode(3)), f32(r, "3192704205")); },
       kMinusOne},
      {"fp.to_sbv 8 bits of 127.6 RNE is #x80", 1,
       [](FoldRig& r) { return r.in->make_fp_to_sbv(8, r.rm(Mode(0)), f32(r, "1124021043")); },
       "128"},
      {"fp.to_ubv 8 bits of -1 is #xFF", 1,
       [](FoldRig& r) { return r.in->make_fp_to_ubv(8, r.rm(Mode(1)), f32(r, kMinusOne)); }, "255"},
      {"fp.to_ubv 8 bits of 256 is 0", 1,
       [](FoldRig& r) { return r.in->make_fp_to_ubv(8, r.rm(Mode(0)), f32(r, "1132462080")); },
       "0"},
      {"fp.to_sbv 8 bits of +inf is 0", 1,
       [](FoldRig& r) { return r.in->make_fp_to_sbv(8, r.rm(Mode(2)), f32(r, "2139095040")); },
       "0"},
      {"fp.to_sbv 8 bits of NaN RTN is #xFF", 1,
       [](FoldRig& r) {
         return r.in->make_fp_to_sbv(8, r.rm(Mode(3)), r.num(nan_bits(kSingle), kSingle));
       },
       "255"},
  };
  for (const Spec& c : table) {
    FoldRig rig(true);
    rig.config.theory.fp.minmax_zero_mode = c.zero_mode;
    EXPECT_EQ(rig.value(c.make(rig)), qbits(c.want)) << c.what;
  }
}

} // namespace
} // namespace qrx_test
