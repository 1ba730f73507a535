// Random bit-vector formulas over finite floating-point variables, their
// conversions to bit-vectors and their IEEE images, bit-blasted by each
// bit-blaster and mode, against z3; every model found must satisfy the
// formula in z3's evaluation. A conversion is compared with z3's
// conversion at a width where no finite value is out of range, truncated
// to the requested width (which is what the circuits compute).
#include "bv_support.h"
#include "qrx/preprocessing/z3_terms.h"

#include "qrx/bv/AigWordClausifier.h"
#include "qrx/bv/WordClausifier.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Term_;

// One expression built twice, q in the solver under test and z in z3. The comparison means
// something only while both halves denote the same function of same-named variables, so an
// operator added to one half needs its exact counterpart in the other.
struct Pair {
  const Term_* q;
  Z3_ast z;
};

// Formulas grow top down, formula() calling atom(), atom() calling term() and term() ending in
// leaf(). Each term is exactly w bits wide, so any two can be combined. The draws come from the
// caller's generator, so adding or reordering one changes the formulas that follow.
class FpGenerator {
public:
  FpGenerator(qrx::TermManager& tm, Z3_context z3, std::mt19937& rng, unsigned e, unsigned m,
              unsigned w)
      : tm_(tm), z3_(z3), rng_(rng), e_(e), m_(m), w_(w) {
    for (int i = 0; i < 2; ++i) {
      const std::string name = "f" + std::to_string(i);
      // z3 counts the hidden leading bit in the significand width and the term manager does not,
      // hence m + 1: format (3, 2) is z3's sort (3, 3), and both have 6 bits.
      fps.push_back(
          {tm.make_constant(tm.make_symbol(name, tm.get_fp_type(e, m))),
           Z3_mk_const(z3, Z3_mk_string_symbol(z3, name.c_str()), Z3_mk_fpa_sort(z3, e, m + 1))});
      const std::string rname = "r" + std::to_string(i);
      rms.push_back({tm.make_constant(tm.make_symbol(rname, tm.get_fprounding_type())),
                     Z3_mk_const(z3, Z3_mk_string_symbol(z3, rname.c_str()),
                                 Z3_mk_fpa_rounding_mode_sort(z3))});
    }
    bv = {tm.make_constant(tm.make_symbol("b", tm.get_bv_type(w))),
          Z3_mk_const(z3, Z3_mk_string_symbol(z3, "b"), Z3_mk_bv_sort(z3, w))};
  }

  // Four draws in six give a constant mode and two give a variable, so circuits with a fixed and
  // with an open rounding mode both occur.
  Pair rounding() {
    switch (rng_() % 6) {
    case 0:
      return {tm_.make_fprounding_even(), Z3_mk_fpa_rne(z3_)};
    case 1:
      return {tm_.make_fprounding_zero(), Z3_mk_fpa_rtz(z3_)};
    case 2:
      return {tm_.make_fprounding_plus_inf(), Z3_mk_fpa_rtp(z3_)};
    case 3:
      return {tm_.make_fprounding_minus_inf(), Z3_mk_fpa_rtn(z3_)};
    default:
      return rms[rng_() % rms.size()];
    }
  }
  Pair leaf() {
    const Pair x = fps[rng_() % fps.size()];
    const unsigned k = rng_() % 5;
    if (k < 2) { // a conversion, through a wide z3 conversion
      const Pair rm = rounding();
      // A finite value rounds to a magnitude of at most 2^(2^(e-1)), and holding that as a
      // positive signed number takes 2^(e-1) + 2 bits. For format (2, 3) the largest value 3.75
      // can round up to 4, which needs 4 signed bits. The w + 1 term keeps the extraction below
      // within range when w is the larger.
      const unsigned wide = std::max(w_ + 1, (1u << (e_ - 1)) + 2);
      // The signed z3 conversion serves the unsigned term too, because both circuits give the
      // rounded integer modulo 2^w. For -1 at w = 8 both are 255, while z3's unsigned conversion
      // leaves negative values unspecified.
      Z3_ast z = Z3_mk_extract(z3_, w_ - 1, 0, Z3_mk_fpa_to_sbv(z3_, rm.z, x.z, wide));
      return {k == 0 ? tm_.make_fp_to_sbv(w_, rm.q, x.q) : tm_.make_fp_to_ubv(w_, rm.q, x.q), z};
    }
    if (k == 2) { // the IEEE image, cut or widened to w bits
      const unsigned n = 1 + e_ + m_;
      const Term_* q = tm_.make_fp_as_ieeebv(x.q);
      Z3_ast z = Z3_mk_fpa_to_ieee_bv(z3_, x.z);
      if (n >= w_) return {tm_.make_bv_extract(w_ - 1, 0, q), Z3_mk_extract(z3_, w_ - 1, 0, z)};
      return {tm_.make_bv_zero_extend(w_ - n, q), Z3_mk_zero_ext(z3_, w_ - n, z)};
    }
    if (k == 3) return bv;
    const unsigned v = rng_() % (1u << w_);
    return {tm_.make_bv_number(long(v), w_),
            Z3_mk_numeral(z3_, std::to_string(v).c_str(), Z3_mk_bv_sort(z3_, w_))};
  }
  Pair term(int depth) {
    // Depth bounds the recursion: term(2) has at most four leaves.
    if (depth == 0 || rng_() % 3 == 0) return leaf();
    const Pair a = term(depth - 1), b = term(depth - 1);
    switch (rng_() % 4) {
    case 0:
      return {tm_.make_bv_add(a.q, b.q), Z3_mk_bvadd(z3_, a.z, b.z)};
    case 1:
      return {tm_.make_bv_xor(a.q, b.q), Z3_mk_bvxor(z3_, a.z, b.z)};
    case 2:
      return {tm_.make_bv_sub(a.q, b.q), Z3_mk_bvsub(z3_, a.z, b.z)};
    default:
      return {tm_.make_bv_mul(a.q, b.q), Z3_mk_bvmul(z3_, a.z, b.z)};
    }
  }
  Pair atom() {
    const Pair a = term(2), b = term(2);
    Pair r;
    switch (rng_() % 3) {
    case 0:
      r = {tm_.make_equal(a.q, b.q), Z3_mk_eq(z3_, a.z, b.z)};
      break;
    case 1:
      r = {tm_.make_bv_ult(a.q, b.q), Z3_mk_bvult(z3_, a.z, b.z)};
      break;
    default:
      r = {tm_.make_bv_slt(a.q, b.q), Z3_mk_bvslt(z3_, a.z, b.z)};
    }
    if (rng_() % 3 == 0) r = {tm_.make_not(r.q), Z3_mk_not(z3_, r.z)};
    return r;
  }
  // Atoms, and every floating-point variable finite (its exponent field
  // not all ones).
  Pair formula() {
    Pair f = atom();
    for (unsigned n = rng_() % 3; n > 0; --n) {
      const Pair g = atom();
      Z3_ast args[2] = {f.z, g.z};
      f = rng_() % 2 ? Pair{tm_.make_and(f.q, g.q), Z3_mk_and(z3_, 2, args)}
                     : Pair{tm_.make_or(f.q, g.q), Z3_mk_or(z3_, 2, args)};
    }
    // These conjuncts go on last, around the whole formula; inside one arm of a disjunction they
    // would not bind the other. They are needed because conversions of NaN and the infinities have
    // no fixed result to compare. In format (3, 2) the exponent is bits 4 to 2 of the image and
    // must differ from 7.
    for (const Pair& x : fps) {
      const Term_* ex = tm_.make_bv_extract(m_ + e_ - 1, m_, tm_.make_fp_as_ieeebv(x.q));
      const Term_* ones = tm_.make_bv_number(long((1u << e_) - 1), e_);
      Z3_ast zex = Z3_mk_extract(z3_, m_ + e_ - 1, m_, Z3_mk_fpa_to_ieee_bv(z3_, x.z));
      Z3_ast zones =
          Z3_mk_numeral(z3_, std::to_string((1u << e_) - 1).c_str(), Z3_mk_bv_sort(z3_, e_));
      Z3_ast args[2] = {f.z, Z3_mk_not(z3_, Z3_mk_eq(z3_, zex, zones))};
      f = {tm_.make_and(f.q, tm_.make_not(tm_.make_equal(ex, ones))), Z3_mk_and(z3_, 2, args)};
    }
    return f;
  }

  std::vector<Pair> fps, rms;
  Pair bv;

private:
  qrx::TermManager& tm_;
  Z3_context z3_;
  std::mt19937& rng_;
  unsigned e_, m_, w_;
};

// The codes are the two-bit patterns the bit-blasters use for rounding modes, so a model's bits
// can be turned back into a z3 mode.
Z3_ast rounding_value(Z3_context z3, std::uint64_t code) {
  switch (code) {
  case 0:
    return Z3_mk_fpa_rne(z3);
  case 1:
    return Z3_mk_fpa_rtz(z3);
  case 2:
    return Z3_mk_fpa_rtp(z3);
  default:
    return Z3_mk_fpa_rtn(z3);
  }
}

TEST(FpBitBlastZ3, RandomFormulasAgreeAndModelsHold) {
  // A context made this way keeps its ASTs alive by itself, so the pairs can hold plain handles
  // without reference counting. It is shared by all rounds, while the term manager and engine are
  // new in each.
  Z3_config cfg = Z3_mk_config();
  Z3_context z3 = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  // Released on every way out, the failed assertions' early returns too.
  struct Release {
    Z3_context c;
    ~Release() { Z3_del_context(c); }
  } release{z3};
  // The fixed seed makes the run repeatable, and the counts checked at the end depend on it.
  std::mt19937 rng(1812);
  const unsigned formats[][2] = {{3, 2}, {2, 3}, {3, 4}, {4, 3}, {5, 4}};
  int sat = 0, unsat = 0;
  for (int n = 0; n < 1500; ++n) {
    const int mode = n % 3;
    const auto& fmt = formats[rng() % std::size(formats)];
    const unsigned w = 1 + rng() % 8;
    BlastRig rig;
    rig.config.theory.bv.bit_blast_mode = mode;
    std::unique_ptr<qrx::bv::WordClausifierInterface> bb;
    if (mode == 0)
      bb = std::make_unique<qrx::bv::WordClausifier>(&rig.tm, &rig.config.theory.bv);
    else
      bb = std::make_unique<qrx::bv::AigWordClausifier>(&rig.tm, &rig.config.theory.bv, false);
    FpGenerator gen(rig.tm, z3, rng, fmt[0], fmt[1], w);
    const Pair f = gen.formula();
    SCOPED_TRACE("formula " + std::to_string(n) + " mode " + std::to_string(mode) + ": " +
                 Z3_ast_to_string(z3, f.z));
    const BvLit root = bb->bit_blast(f.q, &rig.sink);
    // The order is floating-point variables, rounding modes, then the bit-vector; the index tests
    // in the model loop rely on it. A formula may leave some of them out, so each is given bits
    // here, before the solve, and the model then covers them all.
    std::vector<Pair> leaves = gen.fps;
    leaves.insert(leaves.end(), gen.rms.begin(), gen.rms.end());
    leaves.push_back(gen.bv);
    std::vector<std::vector<BvLit>> bits(leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      bb->notify_interface_term(leaves[i].q, &rig.sink);
      ASSERT_TRUE(bb->make_bits(leaves[i].q, bits[i], &rig.sink));
    }
    const bool ours = solve_for(rig.engine, root);

    const Z3_lbool theirs = z3_verdict(z3, f.z, true);
    // Without this, an undecided z3 answer would count as unsatisfiable in the next comparison.
    ASSERT_NE(theirs, Z3_L_UNDEF);
    ASSERT_EQ(ours, theirs == Z3_L_TRUE);
    if (!ours) {
      ++unsat;
      continue;
    }
    ++sat;
    std::vector<Z3_ast> from, to;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      const std::uint64_t v = model_value(rig.engine, bits[i]);
      from.push_back(leaves[i].z);
      const std::string digits = std::to_string(v);
      if (i < gen.fps.size()) {
        // The model gives a bit pattern, which z3 must reinterpret, not convert as a number. In
        // format (3, 2) the pattern 12 is 0 011 00, the value 1.0.
        Z3_ast image = Z3_mk_numeral(z3, digits.c_str(), Z3_mk_bv_sort(z3, 1 + fmt[0] + fmt[1]));
        to.push_back(Z3_mk_fpa_to_fp_bv(z3, image, Z3_mk_fpa_sort(z3, fmt[0], fmt[1] + 1)));
      } else if (i < gen.fps.size() + gen.rms.size()) {
        to.push_back(rounding_value(z3, v));
      } else {
        to.push_back(Z3_mk_numeral(z3, digits.c_str(), Z3_mk_bv_sort(z3, w)));
      }
    }
    // Agreeing on satisfiability does not show that the bits are right, so the model is put into
    // z3's formula, finiteness conditions included.
    ASSERT_EQ(Z3_get_bool_value(z3, z3_at(z3, f.z, from, to)), Z3_L_TRUE)
        << "the model does not satisfy the formula";
  }
  // These floors keep the test from passing on formulas that nearly all fall on one side.
  EXPECT_GT(sat, 300);
  EXPECT_GT(unsat, 30);
}

} // namespace
} // namespace qrx_test
