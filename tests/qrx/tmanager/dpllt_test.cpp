// The CDCL engine over the full theory manager on small clause sets of
// one theory each: the manager routes every atom to the solver that takes
// it and hands conflicts, implications and lemmas back, so the answers are
// those of the theory.
#include "qrx/tmanager/tmanager_rig.h"

#include <gtest/gtest.h>

namespace {

using qrx::Term_;
using qrx_test::ManagerRig;

TEST(TheoryManagerDpllT, SingleTheoryClauseSets) {
  struct Case {
    const char* name;
    std::function<void(ManagerRig&)> build;
    bool sat;
  };
  // Uninterpreted functions over a sort S.
  auto uf = [](ManagerRig& r, bool same_args) {
    const qrx::Type* S = r.tm.get_simple_type("S");
    const Term_* a = r.var("a", S);
    const Term_* b = r.var("b", S);
    const Term_* fa = r.app("f", {a}, S);
    const Term_* fb = r.app("f", {b}, S);
    r.clause({{r.tm.make_equal(a, b), same_args}});
    r.clause({{r.tm.make_equal(fa, fb), false}});
  };
  // x <= y, y <= z, one of two bounds, and not x <= z (cyclic) or not
  // z <= x.
  auto lra = [](ManagerRig& r, bool cyclic) {
    const qrx::Type* R = r.tm.get_real_type();
    const Term_* x = r.var("x", R);
    const Term_* y = r.var("y", R);
    const Term_* z = r.var("z", R);
    r.clause({{r.tm.make_leq(x, y), true}});
    r.clause({{r.tm.make_leq(y, z), true}});
    r.clause({{r.tm.make_leq(z, r.tm.make_number(-5)), true},
              {r.tm.make_leq(r.tm.make_number(5), x), true}});
    r.clause({{cyclic ? r.tm.make_leq(x, z) : r.tm.make_leq(z, x), false}});
  };
  // Unsigned x < y < z < x is impossible; x < y < z is not.
  auto bv = [](ManagerRig& r, bool cyclic) {
    const qrx::Type* B = r.tm.get_bv_type(4);
    const Term_* x = r.var("x", B);
    const Term_* y = r.var("y", B);
    const Term_* z = r.var("z", B);
    r.clause({{r.tm.make_bv_ult(x, y), true}});
    r.clause({{r.tm.make_bv_ult(y, z), true}});
    r.clause({{r.tm.make_bv_ult(z, x), cyclic}});
  };
  const std::vector<Case> cases{
      {"uf congruence", [&](ManagerRig& r) { uf(r, true); }, false},
      {"uf free", [&](ManagerRig& r) { uf(r, false); }, true},
      {"lra cycle", [&](ManagerRig& r) { lra(r, true); }, false},
      {"lra chain", [&](ManagerRig& r) { lra(r, false); }, true},
      {"bv cycle", [&](ManagerRig& r) { bv(r, true); }, false},
      {"bv chain", [&](ManagerRig& r) { bv(r, false); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ManagerRig rig;
    k.build(rig);
    EXPECT_EQ(rig.engine->solve(), k.sat);
  }
}

} // namespace
