// The lemmas about the abstract multiplication: their numbers per family
// and shape, and their validity, decided by z3 with fmul read as the real
// product, on the initial axioms, tangent lemmas at random points and
// monotonicity lemmas over random pairs.
#include "qrx/ic3/linearize/FunctionAxioms.h"

#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/ic3_z3.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::ic3::MultAxioms;

// Common ground of both tests: a real sort, a binary fmul symbol and an axiom builder with its
// five families switched on. A test must still assign axioms.symbol before it asks for lemmas.
struct Rig : qrx_ic3_test::SimplifyingTerms {
  Rig() {
    const qrx::Type* r = tm.get_real_type();
    fmul = tm.make_symbol(".{fmul_nra}", tm.get_function_type({r, r}, r));
    x = rvar("x");
    y = rvar("y");
    z = rvar("z");
    axioms.add_commutative = axioms.add_sign = axioms.add_zero = axioms.add_neutral =
        axioms.add_proportionality = true;
  }
  const Term_* f(const Term_* a, const Term_* b) { return tm.make_term(fmul, {a, b}); }
  // The lemma with every fmul application as the product of its arguments.
  const Term_* real(const Term_* t) { return product_of(t); }
  // Rebuilds the term bottom-up, so applications nested inside arguments or under connectives are
  // replaced too: f(x, x + 1) becomes x * (x + 1). Leaves come back unchanged, which ends the
  // recursion.
  const Term_* product_of(const Term_* t) {
    if (t->get_symbol() == fmul)
      return tm.make_times(product_of(t->get_child(0)), product_of(t->get_child(1)));
    if (t->get_arity() == 0) return t;
    std::vector<const Term_*> args;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      args.push_back(product_of(t->get_child(i)));
    return tm.make_term(t->get_symbol(), args);
  }

  const qrx::Symbol* fmul;
  const Term_ *x, *y, *z;
  qrx::Logger logger;
  MultAxioms axioms{&logger, &tm, nullptr};
};

TEST(MultAxioms, CountsPerFamilyAndShape) {
  Rig r;
  r.axioms.symbol = r.fmul;
  MultAxioms& a = r.axioms;
  const Term_* fxy = r.f(r.x, r.y);
  const Term_* fxx = r.f(r.x, r.x);
  const Term_* fxz = r.f(r.x, r.z);
  const Term_* fzy = r.f(r.z, r.y);
  const Term_* fyz = r.f(r.y, r.z);
  const Term_* fzz = r.f(r.z, r.z);
  // The builder calls run while this array is initialised, hence with the five families on;
  // clearing the flags further down does not change these counts.
  struct Row {
    const char* what;
    std::size_t got, expected;
  } rows[] = {
      {"initial f(x, y)", a.make_initial_axioms(fxy).size(), 15},
      // no commutative, 3 sign, 4 zero, 1 neutral, 2 proportionality
      {"initial f(x, x)", a.make_initial_axioms(fxx).size(), 10},
      {"tangent f(x, y)", a.make_tangent_lemma(fxy, QNumber(2), QNumber(3)).size(), 6},
      {"tangent f(x, y) at a = b", a.make_tangent_lemma(fxy, QNumber(2), QNumber(2)).size(), 6},
      {"tangent square a = b", a.make_tangent_lemma(fxx, QNumber(2), QNumber(2)).size(), 3},
      {"tangent square a != b", a.make_tangent_lemma(fxx, QNumber(2), QNumber(5)).size(), 7},
      {"monotone with itself", a.make_monotone_lemma(fxy, fxy).size(), 0},
      {"monotone two squares", a.make_monotone_lemma(fxx, fzz).size(), 2},
      {"monotone no shared factor", a.make_monotone_lemma(fxy, fzz).size(), 6},
      {"monotone shared straight", a.make_monotone_lemma(fxy, fxz).size(), 7},
      {"monotone shared crosswise", a.make_monotone_lemma(fxy, fzy).size(), 7},
      {"monotone shared both ways", a.make_monotone_lemma(fxy, fyz).size(), 7},
      {"monotone square and shared", a.make_monotone_lemma(fxx, fxy).size(), 8},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.got, row.expected) << row.what;
  a.add_commutative = a.add_sign = a.add_zero = a.add_neutral = a.add_proportionality = false;
  EXPECT_TRUE(a.make_initial_axioms(fxy).empty());
  // A square's absolute value is itself: no if-then-else for it.
  EXPECT_EQ(a.make_abs(fxx), fxx);
  // The term for y, whose coefficient would be 0, must be absent and not left as 0 * y. Pointers
  // are compared, so this relies on the manager sharing equal terms.
  EXPECT_EQ(a.make_tangent(fxy, QNumber(0), QNumber(1), QNumber(1)),
            r.tm.make_plus(r.tm.make_times(r.num(1), r.x), r.num(1)));
}

TEST(MultAxioms, LemmasAreFactsOfRealMultiplication) {
  Rig r;
  r.axioms.symbol = r.fmul;
  MultAxioms& a = r.axioms;
  std::mt19937 rng(114);
  const auto rational = [&] {
    // Numerators span -10 to 10 and denominators 1 to 3, so there is no division by zero. The cast
    // comes before the subtraction because rng() is unsigned: a remainder of 4 must give -6, not
    // wrap around.
    const int n = static_cast<int>(rng() % 21) - 10;
    const int d = static_cast<int>(rng() % 3) + 1;
    return QNumber(n) / QNumber(d);
  };
  const Term_* factors[] = {r.x, r.y, r.z, r.tm.make_plus(r.x, r.num(1))};
  const auto app = [&] {
    const Term_* u = factors[rng() % 4];
    // Squares come up in about half the draws, 1/3 + 2/3 * 1/4, so that their separate lemma
    // shapes are well covered.
    const Term_* v = rng() % 3 == 0 ? u : factors[rng() % 4];
    return r.f(u, v);
  };
  std::vector<const Term_*> lemmas;
  for (const Term_* u : factors)
    for (const Term_* v : factors) {
      const auto ls = a.make_initial_axioms(r.f(u, v));
      lemmas.insert(lemmas.end(), ls.begin(), ls.end());
    }
  // Whole batches are appended, so the total may pass 1000. A pair of identical applications
  // yields no monotonicity lemma, but the tangent lemmas keep the loop moving.
  while (lemmas.size() < 1000) {
    const auto t = a.make_tangent_lemma(app(), rational(), rational());
    lemmas.insert(lemmas.end(), t.begin(), t.end());
    const auto m = a.make_monotone_lemma(app(), app());
    lemmas.insert(lemmas.end(), m.begin(), m.end());
  }
  qrx_ic3_test::Z3Session z3;
  int checked = 0;
  for (const Term_* l : lemmas) {
    SCOPED_TRACE(qrx_ic3_test::smt2_script(r.tm, l));
    // A lemma is valid when its negation has no model, which is answer 0. Any other answer fails,
    // and the assertion stops at the first such lemma with its script in the trace.
    ASSERT_EQ(z3.solve(r.tm, r.tm.make_not(r.real(l))), 0);
    ++checked;
  }
  EXPECT_GE(checked, 1000);
}

} // namespace
