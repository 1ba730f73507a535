// The non-linear solver beside the linear solver under the CDCL engine and
// the theory manager (the satisfiability check off, so every answer comes
// from lemmas), and its frame operations on their own.
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/tmanager/tmanager_rig.h"

#include <gtest/gtest.h>

namespace {

using qrx::NaSolverInterface;
using qrx::QNumber;
using qrx::Term_;
using qrx_test::ManagerRig;

// Every test below hands this to the ManagerRig constructor, so the switch is set through the
// rig's configuration and not on a solver that already runs.
void no_sat_check(qrx::Configuration& c) {
  c.theory.na.sat_check_enabled = false;
}

// The lookup is by name and the downcast is unchecked, so "na" has to be the name of a
// NaSolverInterface in the manager. The reference is only good while the rig lives.
NaSolverInterface& na_of(ManagerRig& r) {
  return *static_cast<NaSolverInterface*>(r.manager->get_tsolver("na"));
}

TEST(NaSolver, ProductsDecidedByLemmas) {
  struct Case {
    const char* name;
    // Takes the rig as an argument because terms belong to one term manager, and each case gets
    // its own.
    std::function<void(ManagerRig&)> build;
    bool sat;
  };
  auto real = [](ManagerRig& r, const char* n) { return r.var(n, r.tm.get_real_type()); };
  auto num = [](ManagerRig& r, long v) { return r.tm.make_number(QNumber(v)); };
  const std::vector<Case> cases{
      {"x y = 1, x = 0",
       [&](ManagerRig& r) {
         const Term_* x = real(r, "x");
         // A clause of one literal is a plain assertion; the flag beside the atom is its polarity.
         r.clause({{r.tm.make_equal(r.tm.make_times(x, real(r, "y")), num(r, 1)), true}});
         r.clause({{r.tm.make_equal(x, num(r, 0)), true}});
       },
       false},
      {"x y = 6, x = 2",
       [&](ManagerRig& r) {
         const Term_* x = real(r, "x");
         r.clause({{r.tm.make_equal(r.tm.make_times(x, real(r, "y")), num(r, 6)), true}});
         r.clause({{r.tm.make_equal(x, num(r, 2)), true}});
       },
       true},
      {"x x < 0",
       [&](ManagerRig& r) {
         const Term_* x = real(r, "x");
         // Strict bounds are written as negated leq atoms: 0 <= x x held false is x x < 0, which
         // no real x meets.
         r.clause({{r.tm.make_leq(num(r, 0), r.tm.make_times(x, x)), false}});
       },
       false},
      {"x > 1, y > 1, x y < 1",
       [&](ManagerRig& r) {
         const Term_* x = real(r, "x");
         const Term_* y = real(r, "y");
         r.clause({{r.tm.make_leq(x, num(r, 1)), false}});
         r.clause({{r.tm.make_leq(y, num(r, 1)), false}});
         // Negated again, this is x y < 1, while both factors above 1 force a product above 1.
         r.clause({{r.tm.make_leq(num(r, 1), r.tm.make_times(x, y)), false}});
       },
       false},
      {"integers x y = 12, 1 < x < y < 5",
       [&](ManagerRig& r) {
         const Term_* x = r.var("x", r.tm.get_int_type());
         const Term_* y = r.var("y", r.tm.get_int_type());
         // The bounds leave 2, 3 and 4, whose ordered pairs give 2*3 = 6, 2*4 = 8 and 3*4 = 12, so
         // x = 3, y = 4 is the only solution.
         r.clause({{r.tm.make_equal(r.tm.make_times(x, y), num(r, 12)), true}});
         r.clause({{r.tm.make_leq(x, num(r, 1)), false}});
         r.clause({{r.tm.make_leq(y, x), false}});
         r.clause({{r.tm.make_leq(num(r, 5), y), false}});
       },
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh rig for each case keeps clauses from piling up and lets x be real in one case and an
    // integer in another.
    ManagerRig rig(no_sat_check);
    k.build(rig);
    EXPECT_EQ(rig.engine->solve(), k.sat);
  }
}

TEST(NaSolver, ModelOfASatisfiedProduct) {
  ManagerRig rig(no_sat_check);
  const Term_* x = rig.var("x", rig.tm.get_real_type());
  const Term_* y = rig.var("y", rig.tm.get_real_type());
  rig.clause({{rig.tm.make_equal(rig.tm.make_times(x, y), rig.tm.make_number(6)), true}});
  rig.clause({{rig.tm.make_equal(x, rig.tm.make_number(2)), true}});
  ASSERT_TRUE(rig.engine->solve());
  auto* la = static_cast<qrx::LaSolverInterface*>(rig.manager->get_tsolver("la"));
  // The values are read from the linear solver, and its model has to be built before the query
  // below.
  la->build_model();
  // With x = 2 the product leaves y = 3 and nothing else. The comparison is between term pointers,
  // so it relies on equal numbers being the same term.
  EXPECT_EQ(la->get_model_value(y), rig.tm.make_number(3));
}

// Calls update_relevant directly, without a search: true tells an atom, false retracts it, and the
// result differs between the linear atom and the one with a product.
TEST(NaSolver, IndexesFollowTellAndRetract) {
  ManagerRig rig(no_sat_check);
  NaSolverInterface& na = na_of(rig);
  const Term_* x = rig.var("x", rig.tm.get_real_type());
  const Term_* y = rig.var("y", rig.tm.get_real_type());
  const Term_* z = rig.var("z", rig.tm.get_real_type());
  const Term_* one = rig.tm.make_number(1);
  // 3 x <= y: linear, but x gets the monomial of 3 x.
  EXPECT_FALSE(
      na.update_relevant(rig.tm.make_leq(rig.tm.make_times(rig.tm.make_number(3), x), y), true));
  EXPECT_TRUE(na.products().empty());
  EXPECT_EQ(na.var_monomials().count(x), 1u);
  // (x y) z <= 1: the inner product is not top level, the outer one is.
  const Term_* xy = rig.tm.make_times(x, y);
  const Term_* xyz = rig.tm.make_times(xy, z);
  const Term_* atom = rig.tm.make_leq(xyz, one);
  EXPECT_TRUE(na.update_relevant(atom, true));
  // An ASSERT, because the lookups below dereference find() without testing for the end.
  ASSERT_EQ(na.products().size(), 2u);
  EXPECT_FALSE(na.products().find(xy)->second.top_level);
  EXPECT_TRUE(na.products().find(xyz)->second.top_level);
  // One retraction has to take out both entries the atom brought in, the outer product and the
  // nested x y.
  na.update_relevant(atom, false);
  EXPECT_TRUE(na.products().empty());
  // x x counts its monomial twice under x.
  const Term_* sq = rig.tm.make_leq(rig.tm.make_times(x, x), one);
  na.update_relevant(sq, true);
  const auto& monomials = na.var_monomials().find(x)->second;
  // The key is the product after remove_constant_factors. The atom 3 x <= y is still told, so the
  // test looks up this one monomial and not the size of the map.
  EXPECT_EQ(monomials.find(na.remove_constant_factors(rig.tm.make_times(x, x)))->second, 2u);
}

TEST(NaSolver, FrameOperations) {
  ManagerRig rig(no_sat_check);
  NaSolverInterface& na = na_of(rig);
  EXPECT_TRUE(na.check(true));
  EXPECT_TRUE(na.check(false)); // no abstract model
  na.build_abstract_model();
  EXPECT_TRUE(na.check(false)); // no product
  const qrx::TheoryStats stats = na.get_stats();
  ASSERT_EQ(stats.size(), 14u);
  // Statistics are checked by position, so a new entry in the middle shifts these indexes. The
  // zero also shows that the three check calls above returned without counting an axiom check.
  EXPECT_EQ(stats[1], (std::pair<std::string, std::string>("num_axiom_checks", "0")));
  EXPECT_EQ(stats[10], (std::pair<std::string, std::string>("axiom_check_time", "0.000")));
  EXPECT_EQ(stats[12], (std::pair<std::string, std::string>("num_wide_sat_checks", "0")));
  EXPECT_EQ(stats[13], (std::pair<std::string, std::string>("num_final_sat_checks", "0")));
  // Lemmas leave newest first; without proof generation there is no record.
  const Term_* p = rig.var("p", rig.tm.get_bool_type());
  const Term_* q = rig.var("q", rig.tm.get_bool_type());
  na.lemma_queue().push_back({qrx::TheoryLit(p, false)});
  na.lemma_queue().push_back({qrx::TheoryLit(q, true)});
  ASSERT_TRUE(na.has_lemmas());
  std::vector<qrx::TheoryLit> out;
  EXPECT_EQ(na.get_lemma(out).flags, 3);
  EXPECT_EQ(out, (std::vector<qrx::TheoryLit>{qrx::TheoryLit(q, true)}));
  EXPECT_EQ(na.get_lemma_proof(nullptr), nullptr);
  // Only the lemma of q was taken, so that of p is still queued here; opening a decision level has
  // to drop it.
  na.new_decision_level();
  EXPECT_FALSE(na.has_lemmas());
  EXPECT_TRUE(na.is_alien(p));
  EXPECT_FALSE(na.is_alien(rig.tm.make_exp(rig.var("x", rig.tm.get_real_type()))));
}

TEST(NaSolver, RefusesWhatNoLemmaConstrains) {
  ManagerRig rig(no_sat_check);
  const Term_* x = rig.var("x", rig.tm.get_real_type());
  const Term_* one = rig.tm.make_number(1);
  const struct {
    const Term_* atom;
    const char* text;
  } cases[] = {
      {rig.tm.make_leq(rig.tm.make_asin(x), one),
       "non-linear arithmetic solver not available: the transcendental functions it takes are "
       "exp, sin, log and pi"},
  };
  for (const auto& c : cases) {
    try {
      // The refusal comes when the atom is registered, before any solve. The term itself is built
      // outside the try block, so only registration may throw.
      rig.atom_var(c.atom);
      ADD_FAILURE() << "accepted " << c.atom;
    } catch (const NaSolverInterface::error& e) {
      // Compares the whole message, so a change to its wording or to the list of functions must be
      // repeated in the table.
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

} // namespace
