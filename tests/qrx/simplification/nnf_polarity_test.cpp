// Tests of negation normal form and of the polarity checker: the shapes the
// normal form promises, the negated equivalence that the partial form can hand to
// the negation-pushing pass, random formulas that keep their meaning, and
// the polarity record with its backtracking.
#include "qrx/simplification/NNFGenerator.h"
#include "qrx/simplification/PolarityChecker.h"

#include "qrx/error_text.h"
#include "qrx/simplification/simplifier_env.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using qrx::SymbolTag;
using qrx::Term_;

struct NNFTest : qrx_test::SimplifiedTermTest {
  qrx::NNFGenerator nnf{tm};
  const Term_* x = var("x", Bool);
  const Term_* y = var("y", Bool);
  const Term_* v = var("v", Bool);
  const Term_* e = tm.make_equal(var("i", Int), var("j", Int)); // an atom
  std::vector<const Term_*> atoms{x, y, v, e};

  // Plain connectives, made without simplification.
  const Term_* AND(const Term_* a, const Term_* b) { return plain("and", {a, b}); }
  const Term_* OR(const Term_* a, const Term_* b) { return plain("or", {a, b}); }
  const Term_* NOT(const Term_* a) { return plain("not", {a}); }
  const Term_* IFF(const Term_* a, const Term_* b) { return plain("iff", {a, b}); }

  bool is(const Term_* t, SymbolTag::tag tag) const {
    return t->get_arity() > 0 && tm.get_tag(t->get_symbol()) == tag;
  }
  bool connective(const Term_* t) const {
    return is(t, SymbolTag::AND) || is(t, SymbolTag::OR) || is(t, SymbolTag::NOT) ||
           is(t, SymbolTag::IFF);
  }
  // The truth of f when atom k has bit k of bits.
  bool eval(const Term_* f, unsigned bits) {
    for (std::size_t k = 0; k < atoms.size(); ++k)
      if (f == atoms[k]) return (bits >> k) & 1;
    if (f == T) return true;
    if (f == F) return false;
    const bool a = eval(f->get_child(0), bits);
    if (is(f, SymbolTag::NOT)) return !a;
    const bool b = eval(f->get_child(1), bits);
    if (is(f, SymbolTag::AND)) return a && b;
    if (is(f, SymbolTag::OR)) return a || b;
    return a == b;
  }
  // Negations only above atoms; equivalences only where allowed.
  bool in_nnf(const Term_* f, bool iff_allowed) {
    if (is(f, SymbolTag::NOT)) return !connective(f->get_child(0));
    if (is(f, SymbolTag::IFF))
      return iff_allowed && in_nnf(f->get_child(0), false) && in_nnf(f->get_child(1), false);
    if (is(f, SymbolTag::AND))
      return in_nnf(f->get_child(0), iff_allowed) && in_nnf(f->get_child(1), iff_allowed);
    if (is(f, SymbolTag::OR))
      return in_nnf(f->get_child(0), false) && in_nnf(f->get_child(1), false);
    return true;
  }
  void expect_equivalent(const Term_* f, const Term_* g) {
    for (unsigned bits = 0; bits < (1u << atoms.size()); ++bits)
      ASSERT_EQ(eval(f, bits), eval(g, bits)) << f->to_str() << "\nbecame\n" << g->to_str();
  }
};

TEST_F(NNFTest, Shapes) {
  const Term_* phi = AND(x, NOT(y));
  const Term_* phi_nnf = tm.make_and(x, tm.make_not(y));
  const Term_* not_phi_nnf = tm.make_or(tm.make_not(x), y);
  const struct {
    const char* what;
    const Term_* got;
    const Term_* expected;
  } cases[] = {
      {"atom", nnf(e), e},
      {"already in form", nnf(OR(x, NOT(e))), tm.make_or(x, tm.make_not(e))},
      {"not not x", nnf(NOT(NOT(x))), x},
      {"not (x and y)", nnf(NOT(AND(x, y))), tm.make_or(tm.make_not(x), tm.make_not(y))},
      {"not (x or not y)", nnf(NOT(OR(x, NOT(y)))), tm.make_and(tm.make_not(x), y)},
      {"full: v <=> phi", nnf(IFF(v, phi)),
       tm.make_and(tm.make_or(tm.make_not(v), phi_nnf), tm.make_or(not_phi_nnf, v))},
      {"partial: v <=> phi kept", nnf.apply_partial(IFF(v, phi)), tm.make_iff(v, phi_nnf)},
      {"partial: under and, kept", nnf.apply_partial(AND(x, IFF(v, phi))),
       tm.make_and(x, tm.make_iff(v, phi_nnf))},
      {"partial: under or, expanded", nnf.apply_partial(OR(x, IFF(v, y))),
       tm.make_or(x, tm.make_and(tm.make_or(tm.make_not(v), y), tm.make_or(tm.make_not(y), v)))},
      {"partial: between atoms that are not constants", nnf.apply_partial(IFF(e, NOT(e))),
       nnf(IFF(e, NOT(e)))},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.expected) << c.what << ": got " << c.got->to_str();
  // The partial form under a negation expands, into a form without equivalence.
  const Term_* neg = nnf.apply_partial(NOT(IFF(v, phi)));
  EXPECT_TRUE(in_nnf(neg, false)) << neg->to_str();
  expect_equivalent(NOT(IFF(v, phi)), neg);
}

TEST_F(NNFTest, NegatedKeptEquivalenceIsExpandedAndTheWalkEnds) {
  // The top-level occurrence (the last argument, handled first) is kept;
  // the same term under the negation then reaches the pushing pass negated.
  const Term_* def = IFF(v, OR(x, y));
  tm.set_simplification(false); // so that the conjunction of def and its negation stays
  for (const Term_* f : {AND(NOT(def), def), AND(def, NOT(def)), AND(x, AND(NOT(def), def))}) {
    const Term_* g = nnf.apply_partial(f);
    expect_equivalent(f, g);
    EXPECT_TRUE(in_nnf(g, true)) << g->to_str();
  }
  const Term_* negated = nnf.push_not(NOT(IFF(x, NOT(y))));
  expect_equivalent(NOT(IFF(x, NOT(y))), negated);
  EXPECT_TRUE(in_nnf(negated, false)) << negated->to_str();
}

TEST_F(NNFTest, RandomFormulasKeepTheirMeaning) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<const Term_*> pool(atoms);
  pool.push_back(T);
  for (int round = 0; round < 400; ++round) {
    std::vector<const Term_*> made(pool);
    for (int k = 0; k < 12; ++k) {
      const Term_* a = made[pick(static_cast<int>(made.size()))];
      const Term_* b = made[pick(static_cast<int>(made.size()))];
      switch (pick(4)) {
      case 0:
        made.push_back(AND(a, b));
        break;
      case 1:
        made.push_back(OR(a, b));
        break;
      case 2:
        made.push_back(NOT(a));
        break;
      default:
        made.push_back(IFF(a, b));
      }
    }
    const Term_* f = made.back();
    const Term_* full = nnf(f);
    const Term_* partial = nnf.apply_partial(f);
    expect_equivalent(f, full);
    expect_equivalent(f, partial);
    EXPECT_TRUE(in_nnf(full, false)) << full->to_str();
    EXPECT_TRUE(in_nnf(partial, true)) << partial->to_str();
  }
}

// A generator kept from call to call gives what a new one gives: the
// partial form first, then the full one of the same formula (whose kept
// equivalences the full form expands), over subformulas met before, with
// the simplification on and off.
TEST_F(NNFTest, AKeptGeneratorConvertsAsANewOne) {
  std::mt19937 rng(11);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<const Term_*> made(atoms);
  for (int round = 0; round < 300; ++round) {
    const Term_* a = made[pick(static_cast<int>(made.size()))];
    const Term_* b = made[pick(static_cast<int>(made.size()))];
    const Term_* f = pick(3) == 0 ? NOT(a) : pick(2) == 0 ? IFF(v, a) : AND(a, IFF(b, x));
    made.push_back(f);
    for (bool simplify : {true, false}) {
      tm.set_simplification(simplify);
      qrx::NNFGenerator partial(tm), full(tm);
      EXPECT_EQ(nnf.apply_partial(f), partial.apply_partial(f)) << f->to_str();
      EXPECT_EQ(nnf(f), full(f)) << f->to_str();
    }
    tm.set_simplification(true);
  }
}

TEST_F(NNFTest, DeepFormulasAreWalkedWithoutRecursion) {
  const Term_* f = x;
  for (int i = 0; i < 100000; ++i)
    f = NOT(AND(f, y));
  EXPECT_TRUE(nnf(f) != nullptr);
}

struct PolarityTest : qrx_test::SimplifiedTermTest {
  qrx::PolarityChecker pol{tm};
  const Term_* x = var("x", Bool);
  const Term_* y = var("y", Bool);
  const Term_* z = var("z", Bool);
};

TEST_F(PolarityTest, RecordsConnectivesAndAtoms) {
  tm.set_simplification(false);
  const Term_* nx = tm.make_not(x);
  const Term_* iff = tm.make_iff(y, tm.make_and(z, x));
  EXPECT_EQ(pol(x), 0);
  pol.add_formula(nx);
  EXPECT_EQ(pol(x), 1);
  EXPECT_EQ(pol(nx), 2);
  pol.add_formula(tm.make_and(x, nx));
  EXPECT_EQ(pol(x), 3);
  pol.add_formula(iff);
  for (const Term_* t : {y, z, tm.make_and(z, x)})
    EXPECT_EQ(pol(t), 3) << t->to_str();
  EXPECT_EQ(pol(iff), 2);
  EXPECT_EQ(qrx_test::message_of([&] { pol(var("i", Int)); }),
            "polarity information is meaningful only for terms of type Bool");
}

TEST_F(PolarityTest, BacktrackingRestoresTheRecord) {
  pol.add_formula(x);
  pol.add_literal(y, true);
  pol.push_backtrack_point();
  pol.add_literal(x, true);
  pol.add_literal(y, false);
  pol.add_formula(z);
  EXPECT_EQ(pol(x), 3);
  EXPECT_EQ(pol(y), 3);
  EXPECT_EQ(pol(z), 2);
  pol.pop_backtrack_point();
  EXPECT_EQ(pol(x), 2);
  EXPECT_EQ(pol(y), 1);
  EXPECT_EQ(pol(z), 0);

  pol.set_enabled(false);
  pol.add_formula(tm.make_not(x));
  pol.add_literal(z, false);
  EXPECT_EQ(pol(x), 2);
  EXPECT_EQ(pol(z), 0);
  EXPECT_FALSE(pol.enabled());
}

// The assumptions of a search count beside the record while their scope
// lives; what is recorded meanwhile stays, and the record is as before.
// Scopes nest: an inner one forgets only what it added.
TEST_F(PolarityTest, AssumptionsCountWhileTheirScopeLives) {
  pol.add_formula(x);
  {
    qrx::PolarityChecker::Assumed outer(&pol);
    outer.add(x, true);
    outer.add(y, false);
    outer.add(x, false);
    EXPECT_EQ(pol(x), 3);
    EXPECT_EQ(pol(y), 2);
    {
      qrx::PolarityChecker::Assumed inner(&pol);
      inner.add(y, true);
      inner.add(x, true);
      inner.add(z, false);
      EXPECT_EQ(pol(y), 3);
      EXPECT_EQ(pol(z), 2);
    }
    EXPECT_EQ(pol(x), 3);
    EXPECT_EQ(pol(y), 2);
    EXPECT_EQ(pol(z), 0);
    pol.add_literal(z, true);
  }
  EXPECT_EQ(pol(x), 2);
  EXPECT_EQ(pol(y), 0);
  EXPECT_EQ(pol(z), 1);
  {
    // A backtrack point inside the search leaves the assumptions alone.
    qrx::PolarityChecker::Assumed scope(&pol);
    scope.add(z, false);
    pol.push_backtrack_point();
    pol.pop_backtrack_point();
    EXPECT_EQ(pol(z), 3);
  }
  EXPECT_EQ(pol(z), 1);
  // Without a checker nothing is counted.
  qrx::PolarityChecker::Assumed none(nullptr);
  none.add(y, true);
  EXPECT_EQ(pol(y), 0);
}

} // namespace
