// Random bit-vector formulas, bit-blasted into the CDCL engine by each
// bit-blaster and mode, against z3; every model found must satisfy the
// formula in z3's evaluation.
#include "bv_support.h"
#include "qrx/preprocessing/z3_terms.h"

#include "qrx/bv/AigWordClausifier.h"
#include "qrx/bv/WordClausifier.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>
#include <string>
#include <type_traits>

namespace qrx_test {
namespace {

using qrx::Term_;

using Maker = const Term_* (qrx::TermManager::*)(const Term_*, const Term_*);
using Z3Maker = Z3_ast (*)(Z3_context, Z3_ast, Z3_ast);
using BinOp = std::pair<Maker, Z3Maker>;
using M = qrx::TermManager;
// Both members of a pair must have the same semantics, shifts past the width included, or the
// comparison below reports false mismatches. bvand must stay first, because term() falls back to
// entry 0 at width 1.
const std::vector<BinOp> kCheap = {
    {&M::make_bv_and, Z3_mk_bvand},   {&M::make_bv_or, Z3_mk_bvor},
    {&M::make_bv_xor, Z3_mk_bvxor},   {&M::make_bv_add, Z3_mk_bvadd},
    {&M::make_bv_sub, Z3_mk_bvsub},   {&M::make_bv_lshl, Z3_mk_bvshl},
    {&M::make_bv_lshr, Z3_mk_bvlshr}, {&M::make_bv_ashr, Z3_mk_bvashr}};
std::vector<BinOp> with_arith() {
  std::vector<BinOp> ops = kCheap;
  ops.insert(ops.end(), {{&M::make_bv_mul, Z3_mk_bvmul},
                         {&M::make_bv_udiv, Z3_mk_bvudiv},
                         {&M::make_bv_urem, Z3_mk_bvurem},
                         {&M::make_bv_sdiv, Z3_mk_bvsdiv},
                         {&M::make_bv_srem, Z3_mk_bvsrem}});
  return ops;
}
// Copies kCheap during static initialization, so it has to be defined after it in the same file.
// The copied operators keep indices 0 to 7 and the five arithmetic ones follow as 8 to 12.
const std::vector<BinOp> kArith = with_arith();
const BinOp kAtoms[] = {{&M::make_equal, Z3_mk_eq},
                        {&M::make_bv_ult, Z3_mk_bvult},
                        {&M::make_bv_ule, Z3_mk_bvule},
                        {&M::make_bv_slt, Z3_mk_bvslt},
                        {&M::make_bv_sle, Z3_mk_bvsle}};

// Builds each random term twice: as a qrx term and as a z3 term.
class Generator {
public:
  Generator(qrx::TermManager& tm, Z3_context z3, std::mt19937& rng, unsigned w, bool heavy)
      : tm_(tm), z3_(z3), rng_(rng), w_(w), heavy_(heavy) {
    for (int i = 0; i < 3; ++i) {
      const std::string name = "x" + std::to_string(i);
      vars.push_back(
          {tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w))),
           Z3_mk_const(z3, Z3_mk_string_symbol(z3, name.c_str()), Z3_mk_bv_sort(z3, w))});
    }
  }
  struct Pair {
    const Term_* q;
    Z3_ast z;
  };

  // Two 32-bit draws are joined and cut to w_ bits. Both sides parse the same decimal string, so a
  // 64-bit value never has to fit a signed long.
  Pair number() {
    const std::uint64_t v = (std::uint64_t(rng_()) << 32 | rng_()) & mask();
    std::string digits = std::to_string(v);
    return {tm_.make_bv_number(qrx::QNumber::from_str(digits), w_),
            Z3_mk_numeral(z3_, digits.c_str(), Z3_mk_bv_sort(z3_, w_))};
  }
  Pair term(int depth) {
    // Recursion ends at depth 0, or earlier with chance one in four. A leaf is a numeral one time
    // in four, otherwise one of the three variables.
    if (depth == 0 || rng_() % 4 == 0) return rng_() % 4 == 0 ? number() : vars[rng_() % 3];
    const Pair a = term(depth - 1);
    // Values 0 to 5 select the special shapes below, and larger ones index the operator table
    // shifted by 6: 19 choices when heavy, 14 otherwise.
    const unsigned k = rng_() % (6 + (heavy_ ? kArith.size() : kCheap.size()));
    if (k == 0) return {tm_.make_bv_not(a.q), Z3_mk_bvnot(z3_, a.z)};
    if (k == 1) return {tm_.make_bv_neg(a.q), Z3_mk_bvneg(z3_, a.z)};
    if (k == 2) {
      // Amounts run from 0 to 2 * w_ inclusive, so full turns and rotations beyond the width
      // occur: at width 4, both 4 and 8 must give back a.
      const unsigned r = rng_() % (2 * w_ + 1);
      return {tm_.make_bv_rotate_left(r, a.q), Z3_mk_rotate_left(z3_, r, a.z)};
    }
    if (k == 3) {
      const unsigned r = rng_() % (2 * w_ + 1);
      return {tm_.make_bv_rotate_right(r, a.q), Z3_mk_rotate_right(z3_, r, a.z)};
    }
    if (k == 4) { // widen, work at the wider width's low part, narrow back
      const unsigned e = 1 + rng_() % 3;
      const bool sign = rng_() % 2;
      const Term_* q = sign ? tm_.make_bv_sign_extend(e, a.q) : tm_.make_bv_zero_extend(e, a.q);
      Z3_ast z = sign ? Z3_mk_sign_ext(z3_, e, a.z) : Z3_mk_zero_ext(z3_, e, a.z);
      // The slice keeps w_ bits and stays in range because lo <= e. With w_ = 8, e = 3 and lo = 3
      // it takes bits 10 to 3 of 11, so extension bits reach the result.
      const unsigned lo = rng_() % (e + 1);
      return {tm_.make_bv_extract(lo + w_ - 1, lo, q), Z3_mk_extract(z3_, lo + w_ - 1, lo, z)};
    }
    // Width 1 is excluded since the modulus w_ - 1 would be zero. The widths add up to w_ again:
    // at width 8 with cut = 3, a[2:0] sits above b[7:3].
    if (k == 5 && w_ >= 2) { // concatenation of two slices
      const unsigned cut = 1 + rng_() % (w_ - 1);
      const Pair b = term(depth - 1);
      return {tm_.make_bv_concat(tm_.make_bv_extract(cut - 1, 0, a.q),
                                 tm_.make_bv_extract(w_ - 1, cut, b.q)),
              Z3_mk_concat(z3_, Z3_mk_extract(z3_, cut - 1, 0, a.z),
                           Z3_mk_extract(z3_, w_ - 1, cut, b.z))};
    }
    const Pair b = term(depth - 1);
    const auto& ops = heavy_ ? kArith : kCheap;
    const auto& op = ops[k < 6 ? 0 : k - 6]; // a one-bit concatenation falls back to the first
    return {(tm_.*op.first)(a.q, b.q), op.second(z3_, a.z, b.z)};
  }
  Pair atom(int depth) {
    const Pair a = term(depth), b = term(depth);
    Pair r;
    // A draw of 5 lies past the five table entries and takes the other branch, where the one-bit
    // result of bvcomp equal to 1 must mean the same as plain equality in z3.
    if (const unsigned k = rng_() % 6; k < std::size(kAtoms)) {
      r = {(tm_.*kAtoms[k].first)(a.q, b.q), kAtoms[k].second(z3_, a.z, b.z)};
    } else {
      const Term_* c = tm_.make_bv_comp(a.q, b.q);
      r = {tm_.make_equal(c, tm_.make_bv_number(1, 1)), Z3_mk_eq(z3_, a.z, b.z)};
    }
    if (rng_() % 3 == 0) r = {tm_.make_not(r.q), Z3_mk_not(z3_, r.z)};
    return r;
  }
  Pair formula() {
    Pair f = atom(3);
    for (unsigned n = rng_() % 3; n > 0; --n) {
      const Pair g = atom(3);
      Z3_ast args[2] = {f.z, g.z};
      f = rng_() % 2 ? Pair{tm_.make_and(f.q, g.q), Z3_mk_and(z3_, 2, args)}
                     : Pair{tm_.make_or(f.q, g.q), Z3_mk_or(z3_, 2, args)};
    }
    return f;
  }

  std::vector<Pair> vars;

private:
  // Shifting a 64-bit value by 64 is undefined in C++, hence the separate case. Width 8 gives 255.
  std::uint64_t mask() const { return w_ >= 64 ? ~0ULL : (1ULL << w_) - 1; }
  qrx::TermManager& tm_;
  Z3_context z3_;
  // A reference to the test's generator, so each formula continues the random stream; a copy would
  // restart it from the same state.
  std::mt19937& rng_;
  unsigned w_;
  bool heavy_;
};

TEST(BitBlastZ3, RandomFormulasAgreeAndModelsHold) {
  Z3_config cfg = Z3_mk_config();
  // A context made this way manages term lifetimes itself, unlike one from Z3_mk_context_rc, so
  // Generator can hold bare Z3_ast values without counting references.
  Z3_context z3 = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  // Owns the context from here on: declared before the z3 solver below, it
  // is deleted after the solver lets go of it, on every way out of the test.
  const std::unique_ptr<std::remove_pointer_t<Z3_context>, decltype(&Z3_del_context)> owner(
      z3, &Z3_del_context);
  std::mt19937 rng(20261218);
  const unsigned widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64};
  int sat = 0, unsat = 0;
  Z3Core core(z3);
  for (int n = 0; n < 10000; ++n) {
    const int mode = n % 3;
    const unsigned w = widths[rng() % std::size(widths)];
    // Terms, clauses and engine start fresh for each formula, while the z3 context and core are
    // shared by the whole loop.
    BlastRig rig;
    rig.config.theory.bv.bit_blast_mode = mode;
    std::unique_ptr<qrx::bv::WordClausifierInterface> bb;
    if (mode == 0)
      bb = std::make_unique<qrx::bv::WordClausifier>(&rig.tm, &rig.config.theory.bv);
    else
      bb = std::make_unique<qrx::bv::AigWordClausifier>(&rig.tm, &rig.config.theory.bv, false);
    // Multiplication and division only where the SAT problems stay small.
    Generator gen(rig.tm, z3, rng, w, w <= 8);
    const Generator::Pair f = gen.formula();
    SCOPED_TRACE("formula " + std::to_string(n) + " mode " + std::to_string(mode) + ": " +
                 Z3_ast_to_string(z3, f.z));
    const BvLit root = bb->bit_blast(f.q, &rig.sink);
    std::vector<std::vector<BvLit>> var_bits(gen.vars.size());
    // Bits are requested before solving so that the model covers every variable, even one the
    // formula does not mention.
    for (std::size_t i = 0; i < gen.vars.size(); ++i) {
      bb->notify_interface_term(gen.vars[i].q, &rig.sink);
      ASSERT_TRUE(bb->make_bits(gen.vars[i].q, var_bits[i], &rig.sink));
    }
    const bool ours = solve_for(rig.engine, root);

    const Z3_lbool theirs = core.check(f.z);
    // Checked first, since an undecided z3 answer would otherwise pass for unsatisfiable in the
    // next comparison.
    ASSERT_NE(theirs, Z3_L_UNDEF);
    ASSERT_EQ(ours, theirs == Z3_L_TRUE);
    if (!ours) {
      ++unsat;
      continue;
    }
    ++sat;
    // Replaces each variable by its value in the engine's model, bit 0 being the lowest: true,
    // false, true, false reads as 5. Z3_get_bool_value yields Z3_L_TRUE for the literal true
    // alone, so a result left unevaluated fails too.
    std::vector<Z3_ast> from, to;
    for (std::size_t i = 0; i < gen.vars.size(); ++i) {
      from.push_back(gen.vars[i].z);
      const std::string v = std::to_string(model_value(rig.engine, var_bits[i]));
      to.push_back(Z3_mk_numeral(z3, v.c_str(), Z3_mk_bv_sort(z3, w)));
    }
    ASSERT_EQ(Z3_get_bool_value(z3, z3_at(z3, f.z, from, to)), Z3_L_TRUE)
        << "the model does not satisfy the formula";
  }
  // Guards the generator: if nearly all formulas fell on one side, agreement would show little
  // about the other.
  EXPECT_GT(sat, 1000);
  EXPECT_GT(unsat, 100);
}

} // namespace
} // namespace qrx_test
