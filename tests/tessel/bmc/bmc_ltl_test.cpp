// LTL bounded model checking against an explicit-state oracle: for a table
// of small machines and LTL properties (with and without past operators),
// both engines report "no counterexample" exactly for the bounds 0..10 below
// the first one at which some fair lasso of the machine satisfies the
// negated property, and the verdict there. The machines have TRANS
// constraints (one of them a dead end) and no BDD machine tells whether a
// reachable state lacks a successor, so a loop-free path is no
// counterexample: it may end in a dead end.
#include "be_model_fixture.h"
#include "two_bit_machines.h"
#include "ltl_oracle.h"
#include "tessel/core/bmc/bmcBmc.h"
#include "tessel/core/bmc/bmcTableau.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/wff/wff.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Machine = TwoBitMachine;

// Each row states the same machine twice: as model text for the engines and as predicates for the
// oracle, in the order init, invar, fair, trans. The two must stay in step, or the test compares
// different machines. A null fair means there is no JUSTICE. The last row has the dead end: its
// TRANS demands !(a & b), so the state with a and b both true has no successor.
const Machine kMachines[] = {
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT !a & !b\nTRANS next(a) = !a & next(b) = (a xor b)\n",
     [](St s) { return !A(s) && !B(s); }, [](St) { return true; }, nullptr,
     [](St s, St t) { return A(t) == !A(s) && B(t) == (A(s) != B(s)); }},
    {"MODULE main\nVAR a : boolean; b : boolean;\nINIT a\nTRANS next(b) = a\n",
     [](St s) { return A(s); }, [](St) { return true; }, nullptr,
     [](St s, St t) { return B(t) == A(s); }},
    {"MODULE main\nVAR a : boolean; b : boolean;\nINIT !a\nTRANS (next(a) -> b) & next(b) = !b\n",
     [](St s) { return !A(s); }, [](St) { return true; }, nullptr,
     [](St s, St t) { return (!A(t) || B(s)) && B(t) == !B(s); }},
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT !a & !b\nTRANS next(a) = (a | b)\nJUSTICE !a\n",
     [](St s) { return !A(s) && !B(s); }, [](St) { return true; }, [](St s) { return !A(s); },
     [](St s, St t) { return A(t) == (A(s) || B(s)); }},
    {"MODULE main\nVAR a : boolean; b : boolean;\nINIT b\nINVAR !(a & !b)\nTRANS next(a) -> !a\n",
     [](St s) { return B(s); }, [](St s) { return !(A(s) && !B(s)); }, nullptr,
     [](St s, St t) { return !A(t) || !A(s); }},
    {"MODULE main\nVAR a : boolean; b : boolean;\n"
     "INIT !a\nTRANS next(a) = !a & next(b) = (b | a)\nJUSTICE b\n",
     [](St s) { return !A(s); }, [](St) { return true; }, [](St s) { return B(s); },
     [](St s, St t) { return A(t) == !A(s) && B(t) == (B(s) || A(s)); }},
    {"MODULE main\nVAR a : boolean; b : boolean;\nINIT !a & !b\nTRANS !(a & b) & next(b) = a\n",
     [](St s) { return !A(s) && !B(s); }, [](St) { return true; }, nullptr,
     [](St s, St t) { return !(A(s) && B(s)) && B(t) == A(s); }},
};

class BmcLtlTest : public BeModelTest, public ::testing::WithParamInterface<int> {
protected:
  // This runs before the base fixture's destructor, so the environment stops referring to the
  // encoder and the machine before that teardown begins.
  ~BmcLtlTest() override {
    TesselEnv_remove_value(env, ENV_BDD_ENCODER);
    TesselEnv_remove_value(env, ENV_BOOL_FSM);
  }

  // Nothing is registered when the build fails, so callers must assert the result before they run
  // an engine.
  bool setup(const Machine& m) {
    if (!build(m.text)) return false;
    TesselEnv_set_value(env, ENV_BDD_ENCODER, enc);
    TesselEnv_set_value(env, ENV_BOOL_FSM, bfsm);
    return true;
  }

  node_ptr a() { return name("a"); }
  node_ptr b() { return name("b"); }
  node_ptr G(node_ptr f) { return Wff_make_globally(nodes, f); }
  node_ptr Fu(node_ptr f) { return Wff_make_eventually(nodes, f); }
  node_ptr X(node_ptr f) { return Wff_make_opnext(nodes, f); }
  node_ptr no(node_ptr f) { return Wff_make_not(nodes, f); }
  node_ptr imp(node_ptr p, node_ptr q) { return Wff_make_implies(nodes, p, q); }

  // The first nine formulas use future operators only; the last three each hold one past operator.
  std::vector<node_ptr> properties() {
    return {G(a()),
            G(no(Wff_make_and(nodes, a(), b()))),
            Fu(a()),
            G(Fu(a())),
            Fu(G(b())),
            Wff_make_until(nodes, no(a()), b()),
            X(X(a())),
            G(imp(a(), X(b()))),
            Wff_make_releases(nodes, a(), b()),
            G(imp(b(), Wff_make_once(nodes, a()))),
            Fu(Wff_make_and(nodes, a(), Wff_make_opprec(nodes, b()))),
            G(imp(a(), Wff_make_historically(nodes, no(b()))))};
  }

  // The first bound 0..10 with a counterexample (11 when none).
  int first_counterexample(const Machine& m, node_ptr prop) {
    // A counterexample to the property is a path on which its negation holds, so the negation is
    // what gets evaluated, in negation normal form.
    node_ptr f = Wff2Nnf(env, Wff_make_not(nodes, prop));
    // Atoms are told apart by node pointer, which relies on name("a") giving the same node as the
    // one inside the formula. Whatever is not a is read as b, so a property over a third variable
    // would be evaluated wrongly here.
    LtlOracle o([this](node_ptr v, int s) { return v == a() ? A(s) : B(s); },
                [](node_ptr) { return false; });
    // Bounds are tried in ascending order, so the first hit is the smallest bound. On the first
    // machine (a, b) runs 00, 10, 01, 11, 00, so no state repeats before k = 4. G a therefore gets
    // 4, although a is already false in the initial state.
    for (int k = 0; k <= 10; ++k) {
      bool found = false;
      std::vector<St> path;
      // Depth-first enumeration of the machine's paths with k + 1 states. The lambda calls itself
      // through the std::function, and all calls share path and found by reference.
      std::function<void()> extend = [&] {
        if (found) return;
        if (static_cast<int>(path.size()) == k + 1) {
          // With k = 0 there is no l to try, so bound 0 never yields a counterexample and the
          // result is at least 1.
          for (int l = 0; l < k && !found; ++l) {
            if (path[l] != path[k]) continue;
            bool fair = !m.fair;
            // The loop consists of states l to k - 1. State k repeats state l, so it needs no
            // fairness test of its own.
            for (int t = l; t < k && !fair; ++t)
              fair = m.fair(path[t]);
            found = fair && o.on_lasso(f, path, k, l);
          }
          return;
        }
        for (St s = 0; s < 4; ++s) {
          if (!m.invar(s)) continue;
          // The first state must be initial and each later one a successor of the state before it.
          // A dead end finds no candidate here, so the search simply backs out of it.
          if (path.empty() ? !m.init(s) : !m.trans(path.back(), s)) continue;
          path.push_back(s);
          extend();
          // Undoing the push restores the path for the next candidate state at this position.
          path.pop_back();
        }
      };
      extend();
      if (found) return k;
    }
    // One past the largest bound, so that expected_lines lists all of 0 to 10.
    return 11;
  }
};

// The bounds reported before the verdict: first = 4 gives lines for 0 to 3, and first = 11 gives
// lines for 0 to 10.
std::string expected_lines(int first) {
  std::ostringstream s;
  for (int k = 0; k < std::min(first, 11); ++k)
    s << "-- no counterexample found with bound " << k << "\n";
  return s.str();
}

TEST_P(BmcLtlTest, VerdictsAgreeWithTheOracleForBoundsUpToTen) {
  const Machine& m = kMachines[GetParam()];
  ASSERT_TRUE(setup(m));
  for (node_ptr prop : properties()) {
    const int first = first_counterexample(m, prop);
    for (bool inc : {false, true}) {
      // Each engine gets a fresh property, because a verdict from the first run would make the
      // second engine leave it alone.
      Prop_ptr p = Prop_create_partial(env, prop, Prop_Ltl);
      Prop_set_be_fsm(p, fsm);
      // Reading the output also empties it, so this drops earlier text and the next read holds
      // this run only.
      output();
      const int r =
          inc ? Bmc_GenSolveLtlInc(env, p, 10, Bmc_Utils_GetAllLoopbacks(), true)
              : Bmc_GenSolveLtl(env, p, 10, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
      const std::string out = output();
      EXPECT_EQ(r, 0);
      std::string expected = expected_lines(first);
      if (first <= 10) expected += "-- specification " + print(prop) + "   is false\n";
      // Only the beginning is compared, since the printed trace follows the verdict. If the output
      // is shorter than expected, substr returns what there is and the comparison fails.
      EXPECT_EQ(out.substr(0, expected.size()), expected)
          << "machine " << GetParam() << " " << print(prop) << (inc ? " incremental" : "");
      // Finding nothing up to bound 10 proves nothing about longer paths, so the property stays
      // Unchecked and does not become true.
      EXPECT_EQ(Prop_get_status(p), first <= 10 ? Prop_False : Prop_Unchecked);
      // A counterexample is registered with the trace manager and attached.
      if (first <= 10) {
        EXPECT_NE(out.find("-- as demonstrated by the following execution sequence\n"),
                  std::string::npos);
        // Traces pile up in the manager over the properties of one test, so the newest trace's
        // number is the current size, not 1.
        EXPECT_EQ(Prop_get_trace(p), TraceMgr_get_size(TesselEnv_traces(env)));
      }
      Prop_destroy(p);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, BmcLtlTest,
                         ::testing::Range(0, static_cast<int>(std::size(kMachines))));

// Reuses the setup and formula helpers for plain TEST_F tests. These have no parameter, so they
// must not call GetParam.
class BmcLtlRunTest : public BmcLtlTest {};

TEST_F(BmcLtlRunTest, LoopbacksBoundsAndCheckedProperties) {
  // In this machine a flips at every step, so G F a holds. No run below reaches a verdict, which
  // is why one property can serve them all.
  ASSERT_TRUE(setup(kMachines[0]));
  Prop_ptr p = Prop_create_partial(env, G(Fu(a())), Prop_Ltl);
  Prop_set_be_fsm(p, fsm);
  // No loopback: G is false on every loop-free path, so nothing is found.
  output();
  EXPECT_EQ(Bmc_GenSolveLtl(env, p, 1, Bmc_Utils_GetNoLoopback(), true, true, 0, nullptr), 0);
  EXPECT_EQ(output(), "-- no counterexample found with bound 0 and no loop\n"
                      "-- no counterexample found with bound 1 and no loop\n");
  // Loopback -1: bound 0 is skipped with a warning, then loops at k - 1.
  EXPECT_EQ(Bmc_GenSolveLtlInc(env, p, 2, -1, true), 0);
  // A negative loopback is relative to the bound: -1 means loop start 0 at bound 1 and 1 at bound
  // 2. At bound 0 it would point before the path. The message prints the relative value.
  EXPECT_EQ(output(), "-- no counterexample found with bound 1 and loop at -1\n"
                      "-- no counterexample found with bound 2 and loop at -1\n");
  EXPECT_NE(errors_text().find("\nWarning: problem with bound 0 and loopback -1 is not allowed: "
                               "skipped\n"),
            std::string::npos);
  // Only the last bound without must_inc_length.
  EXPECT_EQ(Bmc_GenSolveLtl(env, p, 4, Bmc_Utils_GetAllLoopbacks(), false, true, 0, nullptr), 0);
  EXPECT_EQ(output(), "-- no counterexample found with bound 4\n");
  // A property that is not Unchecked is left alone.
  Prop_set_status(p, Prop_True);
  EXPECT_EQ(Bmc_GenSolveLtl(env, p, 4, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr), 0);
  EXPECT_EQ(output(), "");
  Prop_destroy(p);
}

} // namespace

// Properties over input variables are checked through their rewritten form.
TEST_F(BmcLtlRunTest, PropertiesOverInputs) {
  // This model has no row in the table, so the two environment values are set by hand; the
  // fixture's destructor still removes them.
  ASSERT_TRUE(
      build("MODULE main\nVAR a : boolean;\nIVAR i : boolean;\nINIT !a\nTRANS next(a) = i\n"));
  TesselEnv_set_value(env, ENV_BDD_ENCODER, enc);
  TesselEnv_set_value(env, ENV_BOOL_FSM, bfsm);
  node_ptr i = name("i");
  struct Case {
    node_ptr prop;
    // Since next(a) = i, both implications hold, while G !i fails because i is free.
    bool holds;
  } cases[] = {{G(imp(i, X(a()))), true}, {G(no(i)), false}, {G(imp(no(i), X(no(a())))), true}};
  for (const Case& c : cases)
    for (bool inc : {false, true}) {
      Prop_ptr p = Prop_create_partial(env, c.prop, Prop_Ltl);
      Prop_set_be_fsm(p, fsm);
      output();
      if (inc)
        Bmc_GenSolveLtlInc(env, p, 4, Bmc_Utils_GetAllLoopbacks(), true);
      else
        Bmc_GenSolveLtl(env, p, 4, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
      const std::string out = output();
      EXPECT_EQ(out.find("is false") == std::string::npos, c.holds) << print(c.prop) << "\n" << out;
      EXPECT_EQ(Prop_get_status(p), c.holds ? Prop_Unchecked : Prop_False);
      Prop_destroy(p);
    }
}
