// Until its engine is complete, the non-linear solver refuses what it would
// have to decide (powers, arcsines), so that such a formula gets an error
// and never an answer; arrays, divisions by a variable and logarithms are
// decided.
#include "qrx/tmanager/tmanager_rig.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;
using qrx_test::ManagerRig;

TEST(SolverStubs, RefuseWhatTheyCannotDecide) {
  const std::string transcendental =
      "non-linear arithmetic solver not available: "
      "the transcendental functions it takes are exp, sin, log and pi";
  struct Case {
    const char* name;
    std::function<const Term_*(ManagerRig&)> atom;
    std::string error; // "" = accepted
  };
  auto real = [](ManagerRig& r, const char* n) { return r.var(n, r.tm.get_real_type()); };
  auto one = [](ManagerRig& r) { return r.tm.make_number(1); };
  const std::vector<Case> cases{
      {"array read",
       [](ManagerRig& r) {
         const qrx::Type* I = r.tm.get_int_type();
         const Term_* a = r.var("a", r.tm.get_array_type(I, I));
         return r.tm.make_equal(r.tm.make_array_read(a, r.var("i", I)), r.var("v", I));
       },
       ""},
      {"array equality",
       [](ManagerRig& r) {
         const qrx::Type* A = r.tm.get_array_type(r.tm.get_int_type(), r.tm.get_bv_type(4));
         return r.tm.make_equal(r.var("a", A), r.var("b", A));
       },
       ""},
      {"product",
       [&](ManagerRig& r) {
         return r.tm.make_leq(r.tm.make_times(real(r, "x"), real(r, "y")), one(r));
       },
       ""},
      {"division by a variable",
       [&](ManagerRig& r) { return r.tm.make_leq(r.tm.make_divide(one(r), real(r, "y")), one(r)); },
       ""},
      {"exponential",
       [&](ManagerRig& r) { return r.tm.make_leq(r.tm.make_exp(real(r, "x")), one(r)); }, ""},
      {"sine", [&](ManagerRig& r) { return r.tm.make_leq(r.tm.make_sin(real(r, "x")), one(r)); },
       ""},
      {"logarithm",
       [&](ManagerRig& r) { return r.tm.make_leq(r.tm.make_log(real(r, "x")), one(r)); }, ""},
      {"power",
       [&](ManagerRig& r) {
         return r.tm.make_leq(r.tm.make_pow(real(r, "x"), real(r, "y")), one(r));
       },
       transcendental},
      {"arcsine",
       [&](ManagerRig& r) { return r.tm.make_leq(r.tm.make_asin(real(r, "x")), one(r)); },
       transcendental},
      {"product deep inside",
       [&](ManagerRig& r) {
         const Term_* p = r.tm.make_times(real(r, "x"), real(r, "x"));
         return r.tm.make_equal(r.tm.make_plus(real(r, "z"), p), one(r));
       },
       ""},
      {"linear",
       [&](ManagerRig& r) {
         return r.tm.make_leq(r.tm.make_times(r.tm.make_number(3), real(r, "x")), one(r));
       },
       ""},
      {"uninterpreted",
       [](ManagerRig& r) {
         const qrx::Type* S = r.tm.get_simple_type("S");
         return r.tm.make_equal(r.app("f", {r.var("s", S)}, S), r.var("t", S));
       },
       ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ManagerRig rig;
    const Term_* atom = k.atom(rig);
    try {
      const int v = rig.atom_var(atom);
      EXPECT_EQ(k.error, "") << "accepted as variable " << v;
    } catch (const qrx::Exception& e) {
      EXPECT_EQ(e.what(), k.error);
    }
  }
}

TEST(SolverStubs, RefusalReachesTheCallerOfTheSearch) {
  // A clause set over a power: the atom is refused when it gets its
  // variable, before any answer.
  ManagerRig rig;
  const Term_* x = rig.var("x", rig.tm.get_real_type());
  const Term_* e = rig.tm.make_leq(rig.tm.make_pow(x, x), rig.tm.make_number(-1));
  EXPECT_THROW(rig.clause({{e, true}}), qrx::Exception);
}

TEST(SolverStubs, RefusedAtomLeavesTheOtherAtomsAlone) {
  // After the refusal the engine still owns the variable and retracts it
  // on backtracking: that must not undo what other atoms recorded.
  ManagerRig rig;
  qrx::TheoryManager& m = *rig.manager;
  const qrx::Type* I = rig.tm.get_int_type();
  const Term_* x1 = rig.tm.make_plus(rig.var("x", I), rig.tm.make_number(1));
  m.tell_atom(rig.tm.make_equal(rig.app("f", {x1}, I), rig.var("y", I)), 0);
  ASSERT_TRUE(m.is_interface_term(x1));
  const std::size_t trail = m.interface_trail_size();
  const Term_* bad = rig.tm.make_leq(rig.tm.make_asin(rig.var("r", rig.tm.get_real_type())),
                                     rig.tm.make_number(1));
  EXPECT_THROW(m.tell_atom(bad, 1), qrx::Exception);
  EXPECT_FALSE(m.is_theory_var(1));
  m.retract_atom(bad, 1);
  EXPECT_EQ(m.interface_trail_size(), trail);
  EXPECT_TRUE(m.is_interface_term(x1));
}

} // namespace
