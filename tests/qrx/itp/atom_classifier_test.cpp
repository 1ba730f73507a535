// Interpolation groups: atoms, clauses and symbols per group, the A/B split,
// the term tests, backtrack points and garbage collection.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

namespace {

using qrx::dpll::Clause;
using qrx::dpll::mk_lit;

struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier c;
  Rig() { c.engine = &engine; }

  const qrx::Term_* num(const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_int_type()));
  }
  const qrx::Term_* boolc(const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_bool_type()));
  }
  int var(const qrx::Term_* t) {
    int v = -1;
    engine.make_proxy(t, &v);
    return v;
  }
};

TEST(AtomClassifier, NoGroupIsRefusedAndChangesNothing) {
  Rig r;
  try {
    r.c.add_atom(5, -1);
    FAIL();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(), "No interpolation group for atom: 5");
  }
  EXPECT_EQ(r.c.num_groups(), 0u);
  Clause* cl = Clause::create(false, 3, {mk_lit(1, true)}, false, false);
  EXPECT_THROW(r.c.add_clause(cl, -1), qrx::Exception);
  EXPECT_EQ(cl->ref_count(), 1u);
  Clause::release(cl);
  r.c.add_atom(1, 7);
  EXPECT_EQ(r.c.num_groups(), 8u);
}

TEST(AtomClassifier, SplitsAtomsClausesAndTerms) {
  Rig r;
  const qrx::Term_ *x = r.num("x"), *y = r.num("y"), *z = r.num("z");
  const int a = r.var(r.tm.make_leq(x, y)); // group 0
  const int b = r.var(r.tm.make_leq(y, z)); // group 1
  const int p = r.var(r.boolc("p"));        // groups 0 and 1
  const int g0 = r.c.new_group_index(), g1 = r.c.new_group_index(), g2 = r.c.new_group_index();
  r.c.add_atom(a, g0);
  r.c.add_atom(b, g1);
  r.c.add_atom(p, g0);
  r.c.add_atom(p, g1);
  Clause* ca = Clause::create(false, 1, {mk_lit(a, false)}, false, false);
  Clause* cab = Clause::create(false, 2, {mk_lit(p, false)}, false, false);
  r.c.add_clause(ca, g0);
  r.c.add_clause(cab, g0);
  r.c.add_clause(cab, g1);
  EXPECT_EQ(cab->ref_count(), 3u);

  r.c.set_A_groups({-1, g0, 9});
  EXPECT_TRUE(r.c.is_of_A(ca));
  EXPECT_FALSE(r.c.is_of_B(ca));
  EXPECT_TRUE(r.c.is_of_A(cab));
  EXPECT_TRUE(r.c.is_of_B(cab));
  EXPECT_TRUE(r.c.is_of_A(a));
  EXPECT_FALSE(r.c.is_of_B(a));
  EXPECT_TRUE(r.c.is_of_A(p) && r.c.is_of_B(p));
  EXPECT_TRUE(r.c.term_is_A_pure(x));
  EXPECT_TRUE(r.c.term_is_B_pure(z));
  EXPECT_EQ(r.c.get_term_status(y), 1); // both pure: B
  EXPECT_EQ(r.c.get_term_status(x), 0);
  EXPECT_EQ(r.c.get_term_status(r.tm.make_plus(x, z)), 2);
  EXPECT_EQ(r.c.get_term_status(r.tm.make_number(qrx::QNumber(3))), 1);
  EXPECT_TRUE(r.c.term_is_mixed(r.tm.make_plus(x, z)));
  EXPECT_FALSE(r.c.term_is_mixed(r.tm.make_plus(y, y))); // only the empty group misses it
  EXPECT_EQ(r.c.get_compatible_groups(r.tm.make_plus(y, y), false), (std::vector<int>{0, 1}));
  EXPECT_TRUE(r.c.are_compatible(x, y, false));
  EXPECT_FALSE(r.c.are_compatible(x, z, false));
  EXPECT_FALSE(r.c.has_atom(b, g2));
  EXPECT_TRUE(r.c.has_atom(r.tm.make_leq(y, z)));

  r.c.set_frontier(-1); // every group is B
  EXPECT_FALSE(r.c.is_of_A(ca));
  EXPECT_TRUE(r.c.is_of_B(ca));
  Clause::release(ca);
  Clause::release(cab);
}

TEST(AtomClassifier, ConnectiveAtomsAddNoSymbols) {
  Rig r;
  const qrx::Term_* x = r.num("x");
  const int conj = r.var(r.tm.make_and(r.boolc("p"), r.boolc("q")));
  const int g = r.c.new_group_index();
  r.c.add_atom(conj, g);
  r.c.set_A_groups({g});
  EXPECT_TRUE(r.c.is_of_A(conj));
  EXPECT_FALSE(r.c.term_is_A_pure(x));
  EXPECT_FALSE(r.c.term_is_A_pure(r.boolc("p")));
}

TEST(AtomClassifier, PopUndoesWhatThePointAdded) {
  Rig r;
  const qrx::Term_ *x = r.num("x"), *y = r.num("y");
  const int a = r.var(r.tm.make_leq(x, y));
  const int g0 = r.c.new_group_index();
  r.c.add_atom(a, g0);
  r.c.push_backtrack_point();
  r.c.add_btpoint_atom(40);
  r.c.add_atom(a, g0); // counted twice now
  const int g1 = r.c.new_group_index();
  Clause* cl = Clause::create(false, 1, {mk_lit(a, false)}, false, false);
  r.c.add_clause(cl, g1);
  r.c.add_clause(cl, g0);
  EXPECT_TRUE(r.c.is_btpoint_atom(40));
  EXPECT_EQ(cl->ref_count(), 3u);
  r.c.pop_backtrack_point();
  EXPECT_FALSE(r.c.is_btpoint_atom(40));
  EXPECT_EQ(r.c.num_groups(), 2u); // group 1 stays, empty
  EXPECT_EQ(cl->ref_count(), 1u);
  // The atom left group 0's set, and its symbols stay counted once.
  EXPECT_FALSE(r.c.has_atom(a, g0));
  r.c.set_A_groups({g0});
  EXPECT_TRUE(r.c.term_is_A_pure(x));
  Clause::release(cl);
}

TEST(AtomClassifier, GcDropsClausesOnlyItHoldsAndIsRefusedUnderPoints) {
  Rig r;
  const int g = r.c.new_group_index();
  Clause* kept = Clause::create(false, 1, {mk_lit(0, false)}, false, false);
  Clause* gone = Clause::create(false, 2, {mk_lit(1, false)}, false, false);
  r.c.add_clause(kept, g);
  r.c.add_clause(gone, g);
  Clause::release(gone); // the engine let go of it
  r.c.push_backtrack_point();
  EXPECT_THROW(r.c.gc(true), qrx::Exception);
  r.c.pop_backtrack_point();
  r.c.gc(true);
  r.c.set_A_groups({g});
  EXPECT_TRUE(r.c.is_of_A(kept));
  EXPECT_EQ(kept->ref_count(), 2u);
  Clause::release(kept);
}

} // namespace
