// The colouring of theory-lemma terms: sides from the atom classifier,
// interpreted symbols free or strict, opaque term-ites, combinations of
// statuses, the split of a mixed interface equality, and the flipped copy.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>

namespace {

using qrx::dpll::mk_lit;
using TC = qrx::itp::TheoryAtomClassifier;

// A small problem with one term per situation: x and a occur only in the A atom, y only in the B
// atom, and z in neither. The tests below depend on this placement.
struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier c;
  const qrx::Term_ *x, *y, *z, *a;
  const qrx::Symbol* f;
  Rig() {
    c.engine = &engine;
    auto num = [&](const char* n) {
      return tm.make_constant(tm.make_symbol(n, tm.get_int_type()));
    };
    x = num("x");
    y = num("y");
    z = num("z");
    a = num("a");
    f = tm.make_symbol("f", tm.get_function_type({tm.get_int_type()}, tm.get_int_type()));
    // Group 0 (A): x <= f(a); group 1 (B): y <= 0.
    const int g0 = c.new_group_index(), g1 = c.new_group_index();
    c.add_atom(var(tm.make_leq(x, fa())), g0);
    c.add_atom(var(tm.make_leq(y, tm.make_number(qrx::QNumber(0)))), g1);
    c.set_A_groups({g0});
  }
  // Builds the application anew on each call; the tests rely on the manager returning the same
  // term for the same arguments.
  const qrx::Term_* fa() { return tm.make_uninterpreted_function(f, {a}); }
  // Returns the engine variable that stands for t, the form in which the atom classifier takes
  // atoms.
  int var(const qrx::Term_* t) {
    int v = -1;
    engine.make_proxy(t, &v);
    return v;
  }
};

TEST(TheoryAtomClassifier, ClassifiesBySides) {
  Rig r;
  TC tc(&r.c);
  EXPECT_EQ(tc.classify_atom(r.tm.get_true_term()), TC::AB_COMMON);
  tc.add_A_atom(r.tm.make_leq(r.x, r.fa()));
  tc.add_B_atom(r.tm.make_leq(r.y, r.tm.make_number(qrx::QNumber(0))));
  const qrx::Term_* fa1 = r.tm.make_plus(r.fa(), r.tm.make_number(qrx::QNumber(1)));
  // The number is common to both sides, so f(a) alone decides the status. With the strict flag the
  // interpreted symbols are no longer free, and the same term becomes UNKNOWN.
  EXPECT_EQ(tc.classify(fa1, false), TC::A_LOCAL);
  EXPECT_EQ(tc.classify(fa1, true), TC::UNKNOWN);
  // One A-local and one B-local argument make the sum mixed, whereas z, which no side has
  // registered, makes it unknown.
  EXPECT_EQ(tc.classify(r.tm.make_plus(r.x, r.y), false), TC::AB_MIXED);
  EXPECT_EQ(tc.classify(r.tm.make_plus(r.x, r.z), false), TC::UNKNOWN);
  EXPECT_EQ(tc.classify(r.tm.make_number(qrx::QNumber(4)), false), TC::AB_COMMON);
  // A registered term-ite stands for itself, whatever its arguments.
  const qrx::Term_* ite = r.tm.make_term_ite(r.tm.make_leq(r.z, r.z), r.z, r.z);
  EXPECT_EQ(tc.classify(ite, false), TC::UNKNOWN);
  tc.add_B_atom(ite);
  // The term-ite now counts as B-local although z inside it is still unknown, so its sum with the
  // B-local y is B-local.
  EXPECT_EQ(tc.classify(r.tm.make_plus(ite, r.y), false), TC::B_LOCAL);

  // The flipped copy has the sides exchanged and keeps the atoms added so far.
  TC flipped = tc.flip();
  EXPECT_EQ(flipped.classify(r.x, false), TC::B_LOCAL);
  EXPECT_EQ(flipped.classify(r.y, false), TC::A_LOCAL);
}

TEST(TheoryAtomClassifier, StatusAlgebra) {
  struct Case {
    TC::status a, b, want;
  };
  // AB_COMMON is neutral and equal statuses are kept. Two different local sides have no common
  // status and give UNKNOWN, unlike the sum of x and y above, which classifies as AB_MIXED.
  const Case cases[] = {{TC::AB_COMMON, TC::B_LOCAL, TC::B_LOCAL},
                        {TC::A_LOCAL, TC::B_LOCAL, TC::UNKNOWN},
                        {TC::UNKNOWN, TC::AB_MIXED, TC::AB_MIXED},
                        {TC::A_LOCAL, TC::AB_COMMON, TC::A_LOCAL},
                        {TC::A_LOCAL, TC::A_LOCAL, TC::A_LOCAL}};
  for (const Case& c : cases)
    EXPECT_EQ(TC::get_common_status(c.a, c.b), c.want) << c.a << " " << c.b;
  Rig r;
  TC tc(&r.c);
  EXPECT_TRUE(tc.is_A_colorable(TC::AB_COMMON) && tc.is_B_colorable(TC::AB_COMMON));
  EXPECT_FALSE(tc.is_A_colorable(TC::UNKNOWN));
  // A value outside the enumeration is printed as UNKNOWN.
  EXPECT_EQ(tc.to_str(static_cast<TC::status>(7)), "UNKNOWN");
  EXPECT_EQ(tc.to_str(TC::AB_MIXED), "AB_MIXED");
}

TEST(TheoryAtomClassifier, LemmaClauseSplitsMixedInterfaceEquality) {
  Rig r;
  const int eq = r.var(r.tm.make_equal(r.x, r.y)); // in no group: mixed
  const int bt = r.var(r.tm.make_constant(r.tm.make_symbol("bt", r.tm.get_bool_type())));
  r.c.add_btpoint_atom(bt);
  qrx::dpll::Clause* lemma =
      qrx::dpll::Clause::create(false, 1, {mk_lit(eq, false), mk_lit(bt, true)}, true, true);
  TC plain(&r.c);
  // Without the flag the mixed equality is left whole, so x stays unknown; with it, x goes to A
  // and y to B, following their sides in the atom classifier.
  plain.add_clause(*lemma, false);
  EXPECT_EQ(plain.classify_atom(r.x), TC::UNKNOWN);
  TC tc(&r.c);
  tc.add_clause(*lemma, true);
  EXPECT_EQ(tc.classify_atom(r.x), TC::A_LOCAL);
  EXPECT_EQ(tc.classify_atom(r.y), TC::B_LOCAL);
  // The backtrack-point literal of the lemma is not entered as a term of either side.
  EXPECT_EQ(tc.classify_atom(r.tm.make_constant(r.tm.make_symbol("bt", r.tm.get_bool_type()))),
            TC::UNKNOWN);
  // The lemma was created directly by the test, which therefore has to release it.
  qrx::dpll::Clause::release(lemma);
}

} // namespace

namespace {

TEST(EqItpMap, TellsSplitsToTheAttachedClassifier) {
  Rig r;
  qrx::itp::EqItpMap map(&r.tm);
  const qrx::Term_* eq = r.tm.make_equal(r.x, r.y);
  // The third term joins the two sides: x = y is split into x = a for A and y = a for B.
  map.insert(eq, {r.x, r.y, r.a});
  TC tc(&r.c);
  const qrx::Term_* a_eq = qrx::make_interface_equality(&r.tm, r.x, r.a);
  const qrx::Term_* b_eq = qrx::make_interface_equality(&r.tm, r.y, r.a);
  EXPECT_EQ(tc.classify_atom(a_eq), TC::UNKNOWN);
  // Attaching passes on the entries recorded earlier, so the order of insert and set_classifier
  // does not matter for them.
  map.set_classifier(&tc);
  EXPECT_EQ(tc.classify_atom(a_eq), TC::A_LOCAL);
  EXPECT_EQ(tc.classify_atom(b_eq), TC::B_LOCAL);
  // Replacing the split tells the new pieces at once.
  map.insert(eq, {r.x, r.y, r.z});
  EXPECT_EQ(tc.classify_atom(qrx::make_interface_equality(&r.tm, r.y, r.z)), TC::B_LOCAL);
  EXPECT_EQ(map.entries.size(), 1u);
  // Attaching the same classifier again tells nothing new; detaching
  // keeps the entries.
  TC other(&r.c);
  map.set_classifier(nullptr);
  map.insert(r.tm.make_equal(r.x, r.z), {r.x, r.z, r.a});
  EXPECT_EQ(map.entries.size(), 2u);
  map.set_classifier(&other);
  // The side follows the position in the recorded split: z is in no group of the rig, but as the
  // second term its piece goes to B.
  EXPECT_EQ(other.classify_atom(qrx::make_interface_equality(&r.tm, r.z, r.a)), TC::B_LOCAL);
}

} // namespace
