// The unrolled model against explicit paths: for a table of two-variable
// machines, a path of bound k satisfies the circuit (checked by SAT with the
// path's values conjoined) exactly when the machine's own rules, written out
// in the test, accept it; fairness over each loop and the invariant problem
// likewise.
#include "be_model_fixture.h"
#include "two_bit_machines.h"
#include "tessel/core/bmc/bmcModel.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/sat/sat.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct Machine : TwoBitMachine {
  const char* invariant;
  std::function<bool(St)> p;
};

const Machine kMachines[] = {
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT !a & !b\nTRANS next(a) = !a & next(b) = (a xor b)\n",
     [](St s) { return !A(s) && !B(s); }, [](St) { return true; }, nullptr,
     [](St s, St t) { return A(t) == !A(s) && B(t) == (A(s) != B(s)); }, "!(a & b)",
     [](St s) { return !(A(s) && B(s)); }},
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT a\nINVAR a | b\nTRANS next(b) = a\nJUSTICE !a\n",
     [](St s) { return A(s); }, [](St s) { return A(s) || B(s); }, [](St s) { return !A(s); },
     [](St s, St t) { return B(t) == A(s); }, "a | b", [](St s) { return A(s) || B(s); }},
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT b\nINVAR !(a & !b)\nTRANS next(a) -> !a\nJUSTICE a\n",
     [](St s) { return B(s); }, [](St s) { return !(A(s) && !B(s)); }, [](St s) { return A(s); },
     [](St s, St t) { return !A(t) || !A(s); }, "b", [](St s) { return B(s); }},
};

class BmcModelTest : public BeModelTest {
protected:
  bool build(const Machine& m) { return BeModelTest::build(m.text); }
  // The circuit fixing a and b at each time to the path's values.
  be_ptr cube(const std::vector<St>& path) {
    be_ptr c = Be_Truth(be);
    for (int t = 0; t < static_cast<int>(path.size()); ++t) {
      be_ptr a = BeEnc_name_to_timed(be_enc, name("a"), t);
      be_ptr b = BeEnc_name_to_timed(be_enc, name("b"), t);
      c = Be_And(be, c, Be_And(be, A(path[t]) ? a : Be_Not(be, a), B(path[t]) ? b : Be_Not(be, b)));
    }
    return c;
  }
  static bool path_ok(const Machine& m, const std::vector<St>& p, bool with_init) {
    if (with_init && !m.init(p[0])) return false;
    for (std::size_t t = 0; t < p.size(); ++t) {
      if (!m.invar(p[t])) return false;
      if (t + 1 < p.size() && !m.trans(p[t], p[t + 1])) return false;
    }
    return true;
  }
};

// Every sequence of k + 1 states, in counting order.
std::vector<std::vector<St>> all_paths(int k) {
  std::vector<std::vector<St>> res;
  const int n = 1 << (2 * (k + 1));
  for (int code = 0; code < n; ++code) {
    std::vector<St> p;
    for (int t = 0; t <= k; ++t)
      p.push_back((code >> (2 * t)) & 3);
    res.push_back(p);
  }
  return res;
}

class BmcModelPaths : public BmcModelTest, public ::testing::WithParamInterface<int> {};

TEST_P(BmcModelPaths, PathsFairnessAndInvariantAgreeWithExplicitPaths) {
  const int mi = GetParam();
  const Machine& m = kMachines[mi];
  ASSERT_TRUE(build(m)) << mi;
  for (int k = 0; k <= 4; ++k) {
    be_ptr with_init = Bmc_Model_GetPathWithInit(fsm, k);
    be_ptr no_init = Bmc_Model_GetPathNoInit(fsm, k);
    for (const std::vector<St>& p : all_paths(k)) {
      const bool ok = path_ok(m, p, true);
      ASSERT_EQ(sat(Be_And(be, with_init, cube(p))), ok) << "model " << mi << " k " << k;
      // Without the initial condition the path is not checked at all at
      // bound 0; otherwise every state and step is.
      ASSERT_EQ(sat(Be_And(be, no_init, cube(p))), k == 0 || path_ok(m, p, false))
          << "model " << mi << " k " << k;
      if (!ok) continue;
      for (int l = 0; l < k; ++l) {
        bool fair = true;
        if (m.fair) {
          fair = false;
          for (int t = l; t < k; ++t)
            fair = fair || m.fair(p[t]);
        }
        be_ptr f = Bmc_Model_GetFairness(fsm, k, l);
        ASSERT_EQ(sat(Be_And(be, Be_And(be, with_init, f), cube(p))), fair)
            << "model " << mi << " k " << k << " l " << l;
      }
    }
    EXPECT_EQ(Bmc_Model_GetFairness(fsm, k, Bmc_Utils_GetNoLoopback()),
              m.fair ? Be_Falsity(be) : Be_Truth(be));
  }

  // The invariant problem is satisfiable exactly when an initial state
  // breaks the property or a step between invariant states breaks it.
  bool fails = false;
  for (St s = 0; s < 4; ++s) {
    fails = fails || (m.init(s) && m.invar(s) && !m.p(s));
    for (St t = 0; t < 4; ++t)
      fails = fails || (m.invar(s) && m.invar(t) && m.trans(s, t) && m.p(s) && !m.p(t));
  }
  EXPECT_EQ(sat(Bmc_Gen_InvarProblem(fsm, expr(m.invariant))), fails) << mi;
}

INSTANTIATE_TEST_SUITE_P(Machines, BmcModelPaths,
                         ::testing::Range(0, static_cast<int>(std::size(kMachines))));

TEST_F(BmcModelTest, PartsAndFragments) {
  ASSERT_TRUE(build(kMachines[1]));
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Model_GetUnrolling(fsm, 3, 3)));
  EXPECT_TRUE(Be_IsTrue(be, Bmc_Model_GetPathNoInit(fsm, 0)));
  EXPECT_EQ(Bmc_Model_GetPathWithInit(fsm, 0), Bmc_Model_GetInit0(fsm));
  EXPECT_EQ(Bmc_Model_GetPathWithInit(fsm, 2), Bmc_Model_GetPathWithInit(fsm, 2));
  const be_ptr invar = BeFsm_get_invar(fsm), trans = BeFsm_get_trans(fsm);
  auto at = [&](be_ptr e, int t) { return BeEnc_untimed_expr_to_timed(be_enc, e, t); };
  EXPECT_EQ(Bmc_Gen_UnrollingFragment(fsm, 0), Bmc_Model_GetInit0(fsm));
  EXPECT_EQ(Bmc_Gen_UnrollingFragment(fsm, 1),
            Be_And(be, at(invar, 0), Be_And(be, at(trans, 0), at(invar, 1))));
  be_ptr p = BeEnc_name_to_untimed(be_enc, name("b"));
  EXPECT_EQ(Bmc_Model_Invar_Dual_forward_unrolling(fsm, p, 0), at(invar, 0));
  EXPECT_EQ(Bmc_Model_Invar_Dual_forward_unrolling(fsm, p, 2),
            Be_And(be, Be_And(be, at(trans, 1), at(invar, 2)), at(p, 1)));
  // With the loop at k - 1 the condition is asked at time k - 1 only.
  be_ptr fair = reinterpret_cast<be_ptr>(car(BeFsm_get_fairness_list(fsm)));
  EXPECT_EQ(Bmc_Model_GetFairness(fsm, 3, 2), Be_And(be, Be_Truth(be), at(fair, 2)));
}

} // namespace
