// The equality-substitution interpolator: small cases and random
// unsatisfiable A/B splits, each answer checked by z3 (A and not I unsat,
// I and B unsat, I over common terms) or null.
#include "qrx/euf/EqSubstInterpolator.h"
#include "qrx/euf/euf_support.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/TheoryAtomClassifier.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using TC = qrx::itp::TheoryAtomClassifier;
using qrx_test::Vocabulary;
using qrx_test::Z3Oracle;

struct Rig : qrx_test::ItpQuery {
  using ItpQuery::ItpQuery;
  const Term_* interpolant() {
    qrx::itp::EqSubstInterpolator e(&tm, tc.get());
    return e.get_interpolant(a_lits, b_lits);
  }
  std::string craig(const Term_* i) {
    if (!z3.unsat_terms({conj(a_lits), tm.make_not(i)})) return "A does not imply I";
    if (!z3.unsat_terms({conj(b_lits), i})) return "I is consistent with B";
    if (tc->classify(i, false) != TC::AB_COMMON) return "I mentions a local symbol";
    return "";
  }
};

TEST(EqSubstInterpolator, SmallCases) {
  {
    // No A literals: true.
    Rig r(0);
    const Term_ *a = r.c("a"), *b = r.c("b");
    r.add(r.eq(a, b), true);
    r.add(r.eq(a, b, true), true);
    EXPECT_EQ(r.interpolant(), r.tm.get_true_term());
  }
  {
    // Contradictory equalities on the A side alone: false.
    Rig r(0);
    const Term_ *a = r.c("a"), *b = r.c("b"), *k = r.c("k");
    r.add(r.eq(a, b), false);
    r.add(r.eq(r.v.app(r.v.f, {a}), k), false);
    r.add(r.eq(r.v.app(r.v.f, {b}), k, true), false);
    r.add(r.eq(k, k), true);
    const Term_* i = r.interpolant();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(r.craig(i), "") << i->to_str();
  }
  {
    // A = {x = c, f(x) = d}, B = {not (f(c) = d)}: x is replaced by c.
    Rig r(0);
    const Term_ *x = r.c("x"), *c = r.c("c"), *d = r.c("d");
    r.add(r.eq(x, c), false);
    r.add(r.eq(r.v.app(r.v.f, {x}), d), false);
    r.add(r.eq(r.v.app(r.v.f, {c}), d, true), true);
    const Term_* i = r.interpolant();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(r.craig(i), "") << i->to_str();
  }
  {
    // The A side keeps a local literal (x = y, both local, no common
    // root); the B side {not (c = d)} is common: not (not (c = d)).
    Rig r(0);
    const Term_ *x = r.c("x"), *y = r.c("y"), *c = r.c("c"), *d = r.c("d");
    r.add(r.eq(x, c), false);
    r.add(r.eq(y, d), false);
    r.add(r.eq(x, y), false);
    r.add(r.eq(c, d, true), true);
    r.tc->add_B_atom(r.eq(d, d).atom());
    const Term_* i = r.interpolant();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(r.craig(i), "") << i->to_str();
  }
  {
    // Neither side can be made common: null.
    Rig r(0);
    const Term_ *x = r.c("x"), *y = r.c("y"), *u = r.c("u"), *w = r.c("w"), *s = r.c("s");
    r.add(r.eq(x, s), false);
    r.add(r.eq(r.v.app(r.v.f, {x}), y), false);
    r.add(r.eq(s, u), true);
    r.add(r.eq(r.v.app(r.v.g, {u, u}), w), true);
    r.add(r.eq(y, y), false);
    r.add(r.eq(w, w), true);
    EXPECT_EQ(r.interpolant(), nullptr);
  }
}

TEST(EqSubstInterpolator, RandomSplitsPassTheCraigCheckOrGiveNull) {
  int unsat = 0, answered = 0;
  std::uint32_t seeds = 0;
  for (std::uint32_t seed = 1; seed <= 40000 && unsat < 1200; ++seed) {
    ++seeds;
    std::mt19937 rng(seed);
    Rig r(3 + static_cast<int>(seed % 3));
    const int n = 4 + static_cast<int>(rng() % 6);
    for (int k = 0; k < n; ++k) {
      const Term_* x = r.v.term(rng, 1);
      const Term_* y = r.v.term(rng, 1);
      if (x == y) continue;
      r.add(r.eq(x, y, rng() % 3 == 0), rng() % 2 == 0);
    }
    std::vector<TheoryLit> all(r.a_lits);
    all.insert(all.end(), r.b_lits.begin(), r.b_lits.end());
    if (!r.z3.unsat(all)) continue;
    ++unsat;
    const Term_* i = r.interpolant();
    if (i == nullptr) continue;
    ++answered;
    EXPECT_EQ(r.craig(i), "") << "seed " << seed << ": " << i->to_str();
  }
  std::cout << unsat << " unsatisfiable splits, " << answered << " interpolants, " << seeds
            << " seeds\n";
  EXPECT_GE(unsat, 1000);
  EXPECT_GT(answered, 300);
}

} // namespace
