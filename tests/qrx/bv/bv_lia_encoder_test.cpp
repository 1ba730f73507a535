// The bit-vector to LA(Z) encoder: the shapes of sums, slices, the back
// translation of a numeral out of range and the barrel shifter; and, for
// random formulas at widths 4 to 16, whenever z3 finds the bit-vector
// formula satisfiable it finds its encoding satisfiable too: the encoding
// with its main constraints never loses a model. (The refinement
// constraints may: a divisor that can be zero has no quotient there.)
#include "qrx/bv/bv_random_terms.h"
#include "qrx/bv/lazy/BvLiaEncoder.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qrx_test {
namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::bv::lazy::BvLiaEncoder;

struct EncoderRig {
  TermManager bv;
  TermManager lia;
  BvLiaEncoder enc{&bv, &lia};
  const Term_* var(const char* name, unsigned long w) {
    return bv.make_constant(bv.make_symbol(name, bv.get_bv_type(w)));
  }
  const Term_* n(long v) { return lia.make_number(QNumber(v)); }
  bool in_main(const Term_* c) const {
    const auto& m = enc.main_constraints();
    return std::find(m.begin(), m.end(), c) != m.end();
  }
};

TEST(BvLiaEncoder, SumsSlicesBackTranslationAndShifter) {
  {
    // bvadd(bvadd(x, y), z) at 8 bits: one wrap count bounded by 2, the
    // summands in the order of the flattening (z, y, x).
    EncoderRig r;
    const Term_ *x = r.var("x", 8), *y = r.var("y", 8), *z = r.var("z", 8);
    const Term_* t = r.bv.make_bv_add(r.bv.make_bv_add(x, y), z);
    r.enc.walk(t);
    // The inner sum has a count of its own; the outer one's is the last
    // factor of its encoding.
    const Term_* s = r.enc.get(t)->get_child(1)->get_child(1);
    EXPECT_EQ(s->get_symbol()->get_name().rfind(".sigma", 0), 0u);
    EXPECT_TRUE(r.in_main(r.lia.make_and(r.lia.make_leq(r.n(0), s), r.lia.make_leq(s, r.n(2)))));
    const Term_* sum = r.lia.make_plus(
        r.lia.make_plus(r.lia.make_plus(r.n(0), r.enc.get(z)), r.enc.get(y)), r.enc.get(x));
    EXPECT_EQ(r.enc.get(t), r.lia.make_plus(sum, r.lia.make_times(r.n(-256), s)));
  }
  {
    // x[3:0] of an 8-bit x pushes enc(x) = L + 16 U and is L.
    EncoderRig r;
    const Term_* x = r.var("x", 8);
    const Term_* t = r.bv.make_bv_extract(3, 0, x);
    r.enc.walk(t);
    const Term_* l = r.enc.get(t);
    const Term_* u = r.enc.get(r.bv.make_bv_extract(7, 4, x));
    EXPECT_TRUE(r.in_main(
        r.lia.make_equal(r.enc.get(x), r.lia.make_plus(l, r.lia.make_times(r.n(16), u)))));
    EXPECT_EQ(r.enc.reverse_map().find(l)->second, t);
    EXPECT_TRUE(r.in_main(r.lia.make_and(r.lia.make_leq(r.n(0), u), r.lia.make_leq(u, r.n(15)))));
  }
  {
    // make_bv of x <= 300 with x an 8-bit term compares with 44; a rational
    // division has no translation.
    EncoderRig r;
    const Term_* v = r.var("v", 8);
    r.enc.walk(r.bv.make_equal(v, v));
    const Term_* x = r.enc.get(v);
    EXPECT_EQ(r.enc.make_bv(r.lia.make_leq(x, r.n(300))),
              r.bv.make_bv_ule(v, r.bv.make_bv_number(44, 8)));
    const Term_* n8 = r.bv.make_bv_number(0, 8);
    struct Case {
      const Term_* lia;
      const Term_* bv;
    };
    const Case cases[] = {
        // A negative numeral is 0 - |v| at the width beside it.
        {r.lia.make_leq(x, r.n(-3)),
         r.bv.make_bv_ule(v, r.bv.make_bv_sub(n8, r.bv.make_bv_number(3, 8)))},
        // The floor of a third: the numerator's product divided by 3.
        {r.lia.make_leq(
             r.lia.make_floor(r.lia.make_times(r.lia.make_number(QNumber(1) / QNumber(3)), x)),
             r.n(7)),
         r.bv.make_bv_ule(r.bv.make_bv_udiv(r.bv.make_bv_mul(r.bv.make_bv_number(1, 8), v),
                                            r.bv.make_bv_number(3, 8)),
                          r.bv.make_bv_number(7, 8))},
        // A congruence below 2^8 is a remainder; above it an equality.
        {r.lia.make_int_modular_congruence(QNumber(4), x, r.n(1)),
         r.bv.make_equal(r.bv.make_bv_urem(v, r.bv.make_bv_number(4, 8)),
                         r.bv.make_bv_number(1, 8))},
        {r.lia.make_int_modular_congruence(QNumber(512), x, r.n(1)),
         r.bv.make_equal(v, r.bv.make_bv_number(1, 8))},
    };
    for (const Case& c : cases)
      EXPECT_EQ(r.enc.make_bv(c.lia), c.bv) << c.lia->to_str();
    EXPECT_EQ(
        r.enc.make_bv(r.lia.make_leq(r.lia.make_divide(x, r.lia.make_plus(x, r.n(1))), r.n(3))),
        nullptr);
  }
  {
    // A shift by a non-constant amount at width 8: 64 fresh Booleans.
    EncoderRig r;
    const Term_* t = r.bv.make_bv_lshl(r.var("x", 8), r.var("y", 8));
    auto [encoding, refinement] = r.enc(r.bv.make_equal(t, r.var("z", 8)));
    std::set<const Term_*> booleans;
    std::vector<const Term_*> todo{refinement};
    std::set<const Term_*> seen;
    while (!todo.empty()) {
      const Term_* u = todo.back();
      todo.pop_back();
      if (!seen.insert(u).second) continue;
      if (u->get_arity() == 0 && u->get_symbol()->get_name().rfind(".B", 0) == 0)
        booleans.insert(u);
      for (std::uint64_t i = 0; i < u->get_arity(); ++i)
        todo.push_back(u->get_child(i));
    }
    EXPECT_EQ(booleans.size(), 64u);
    EXPECT_NE(encoding, nullptr);
  }
}

TEST(BvLiaEncoder, EncodingsOfSatisfiableFormulasAreSatisfiableForZ3) {
  BvTermGenerator gen(5);
  TermManager tm;
  Z3Terms z3(tm);
  int sat = 0;
  TermManager lia;
  BvLiaEncoder enc(&tm, &lia);
  Z3Terms z3_lia(lia);
  for (int k = 0; k < 200; ++k) {
    gen.w = 4 + static_cast<unsigned long>(gen.rnd(13));
    const std::string n = std::to_string(k);
    const qrx::Type* type = tm.get_bv_type(gen.w);
    const std::vector<const Term_*> vars{tm.make_constant(tm.make_symbol("x" + n, type)),
                                         tm.make_constant(tm.make_symbol("y" + n, type)),
                                         tm.make_constant(tm.make_symbol("z" + n, type))};
    const Term_* f = tm.get_true_term();
    for (int i = 0; i < 3; ++i) {
      const Term_* a = gen.atom(tm, vars);
      f = tm.make_and(f, gen.rnd(4) == 0 ? tm.make_not(a) : a);
    }
    if (z3.check(f) != Z3_L_TRUE) continue;
    ++sat;
    const Term_* e = enc(f).first;
    EXPECT_NE(z3_lia.check(e), Z3_L_FALSE) << "width " << gen.w << ": " << f->to_str();
  }
  EXPECT_GE(sat, 60);
}

} // namespace
} // namespace qrx_test
