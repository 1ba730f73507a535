// The clause converter's helper: which formulas are clauses as they stand,
// and the parent counts of subformulas over several formulas.
#include "qrx/preprocessing/CnfHelper.h"
#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;

// Checks the helper on small hand-built formulas: check_clause decides whether a formula is
// already a clause, and find_parents adds or takes away the occurrences in one formula. Both work
// on a map that the caller owns, so a test decides by reusing or renewing the map what a call sees
// of earlier ones. Terms are map keys by pointer, and a term built twice is expected to be the
// same key.
struct CnfHelperTest : qrx_test::TermManagerTest {
  qrx::CnfHelper helper{tm};
  const Term_* a = var("a", Bool);
  const Term_* b = var("b", Bool);
  const Term_* c = var("c", Bool);
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* lor(const Term_* l, const Term_* r) { return tm.make_or(l, r); }
  const Term_* land(const Term_* l, const Term_* r) { return tm.make_and(l, r); }
  const Term_* lnot(const Term_* l) { return tm.make_not(l); }
  const Term_* iff(const Term_* l, const Term_* r) { return tm.make_iff(l, r); }
};

TEST_F(CnfHelperTest, ClausesAsTheyStand) {
  // The condition a sits inside an equality between integers, so it must not count as Boolean
  // structure of the clause.
  const Term_* atom = tm.make_equal(x, tm.make_term_ite(a, y, x));
  struct Case {
    const char* what;
    const Term_* f;
    bool clause;
  };
  // Negation is taken into account: not (a and b) is the clause "not a or not b", while not (a or
  // b) stands for two facts. An equivalence passes when both sides are literals, but not as a
  // disjunct.
  const Case cases[] = {
      {"a or not b or c", lor(lor(a, lnot(b)), c), true},
      {"not (a and b)", lnot(land(a, b)), true},
      {"not (a or b)", lnot(lor(a, b)), false},
      {"a or (b and c)", lor(a, land(b, c)), false},
      {"not not a", lnot(lnot(a)), true},
      {"a <-> not b", iff(a, lnot(b)), true},
      {"not (a <-> b)", lnot(iff(a, b)), true},
      {"a <-> (b or c)", iff(a, lor(b, c)), false},
      {"a or (b <-> c)", lor(a, iff(b, c)), false},
      {"a or true", lor(a, tm.get_true_term()), false},
      {"a or false", lor(a, tm.get_false_term()), false},
      {"an atom is not looked into", lor(atom, a), true},
      {"a and b", land(a, b), false},
  };
  for (const Case& k : cases) {
    // A fresh map for each case, so that no earlier answer can be reused.
    qrx::CnfHelper::ClauseMap m;
    const auto entry = helper.check_clause(k.f, m);
    EXPECT_EQ(entry.first, k.f) << k.what;
    EXPECT_EQ(entry.second, k.clause) << k.what;
    EXPECT_EQ(m.size(), 1U) << k.what << ": only the formula gets an entry";
  }
}

TEST_F(CnfHelperTest, RecordedDisjunctsAreNotWalkedAgain) {
  qrx::CnfHelper::ClauseMap m;
  const Term_* d = lor(b, c);
  // b or c is a clause by itself; the planted false shows that the record decides and not a new
  // walk.
  m.insert({d, false});
  EXPECT_FALSE(helper.check_clause(lor(a, d), m).second);
  m[d] = true;
  // A new formula, because lor(a, d) now has its own entry in the map.
  EXPECT_TRUE(helper.check_clause(lor(c, d), m).second);
  EXPECT_FALSE(helper.check_clause(lnot(lor(a, d)), m).second) << "under a negation";
  const Term_* recorded_conjunction = land(b, c);
  // The reverse of the first check: walked, this conjunction would make the answer false, as in "a
  // or (b and c)".
  m.insert({recorded_conjunction, true});
  EXPECT_TRUE(helper.check_clause(lor(a, recorded_conjunction), m).second);
}

TEST_F(CnfHelperTest, ParentCounts) {
  qrx::CnfHelper::CountMap m;
  helper.find_parents(land(a, b), m, true);
  EXPECT_EQ(m[a], 1);
  EXPECT_EQ(m[b], 1);
  helper.find_parents(land(a, c), m, true);
  EXPECT_EQ(m[a], 2);
  // With false the call undoes an earlier count: a falls from 2 to 1, and b, at 0, loses its
  // entry.
  helper.find_parents(land(a, b), m, false);
  EXPECT_EQ(m[a], 1);
  EXPECT_EQ(m.count(b), 0U);
  helper.find_parents(tm.make_leq(x, y), m, true);
  EXPECT_EQ(m.count(x), 0U) << "an atom is not entered";
  helper.find_parents(land(lor(a, a), lor(a, a)), m, true);
  // a stood at 1 from land(a, c). The shared disjunction is walked once and adds its two operand
  // places, which gives 3, while the disjunction itself fills both places of the conjunction.
  EXPECT_EQ(m[a], 3) << "twice in one term, once per distinct parent";
  EXPECT_EQ(m[lor(a, a)], 2);
}

} // namespace
