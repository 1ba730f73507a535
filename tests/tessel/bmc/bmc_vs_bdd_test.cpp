// BMC against BDD checking: on a table of small generated models (a state
// variable over a few values, sometimes a free Boolean variable and an
// input, nondeterministic transitions), each LTL property and invariant is
// checked by the BDD checkers and by BMC with bounds 0-10.
//
// The models have at most 5 states and every state has a successor for
// every input, so every finite path extends to an infinite one. A witness of
// a negated property below (at most two nested temporal operators) is then a
// lasso of at most 10 states, so BMC with bounds 0-10 is complete here: it
// finds a counterexample exactly when the BDD checker says false. Temporal
// induction with bound 10 is complete for invariants of such models (no
// loop-free path is longer than 5 states), so its verdict is the BDD one.
// On models with a dead end, where a finite path may end in a state without
// a successor and be no run, both LTL engines (fresh and incremental
// solvers) still find a counterexample exactly when the BDD checker says
// false, and every one is a lasso of the machine.
#include "bmc_env_fixture.h"
#include "random_models.h"

#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

#include <random>
#include <string>
#include <vector>

namespace {

// Future and past LTL properties over the defines p and q.
const char* const kLtl[] = {
    "G p",   "F p",          "G F p", "F G p",        "p U q",        "G (p -> X q)",
    "X X p", "G (p -> F q)", "p V q", "F (p & X !q)", "G (q -> O p)", "F (p & Y q)",
};
// Invariants over the defines p and q.
const char* const kInvar[] = {"p", "p | q", "!(p & q)", "p -> q"};

class BmcVsBddTest : public BmcEnvTest<testing::TestWithParam<int>> {};

TEST_P(BmcVsBddTest, VerdictsAgree) {
  std::mt19937 rng(0x5eed + GetParam());
  const std::string model =
      bmc_models::random_model(rng, std::vector<const char*>(std::begin(kLtl), std::end(kLtl)),
                               std::vector<const char*>(std::begin(kInvar), std::end(kInvar)));
  SCOPED_TRACE(model);
  // The BDD model first, then the Boolean model and BMC on top of it.
  ASSERT_TRUE(load(model)) << printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  const int n_ltl = static_cast<int>(std::size(kLtl));
  for (int i = 0; i < n_ltl; ++i) {
    SCOPED_TRACE(kLtl[i]);
    const Prop_Status bdd = run(i, "check_ltlspec");
    ASSERT_TRUE(bdd == Prop_True || bdd == Prop_False) << printed();
    const Prop_Status bmc = run(i, "check_ltlspec_bmc -k 10");
    // A counterexample within the bound exactly when BDD checking says false.
    EXPECT_EQ(bmc == Prop_False, bdd == Prop_False) << printed();
  }
  for (int i = 0; i < static_cast<int>(std::size(kInvar)); ++i) {
    SCOPED_TRACE(kInvar[i]);
    const Prop_Status bdd = run(n_ltl + i, "check_invar");
    ASSERT_TRUE(bdd == Prop_True || bdd == Prop_False) << printed();
    EXPECT_EQ(run(n_ltl + i, "check_invar_bmc -a een-sorensson -k 10"), bdd) << printed();
  }
  printed();
}

// A finite path into a dead end is no counterexample: the verdicts are the
// BDD checker's, each counterexample is a path of the machine (the SAT
// complete trace executor runs it) and, when the BDD machine has a
// reachable deadlock state, has a loop.
TEST_P(BmcVsBddTest, DeadEndsAreNoCounterexamples) {
  std::mt19937 rng(0xdead + GetParam());
  const std::string model = bmc_models::random_model(
      rng, std::vector<const char*>(std::begin(kLtl), std::end(kLtl)), {}, true);
  SCOPED_TRACE(model);
  ASSERT_TRUE(load(model)) << printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  const bool deadlocks = !BddFsm_is_deadlock_free(TesselEnv_bdd_fsm(env));
  TraceMgr_ptr traces = TesselEnv_traces(env);
  auto* executor = COMPLETE_TRACE_EXECUTOR(TraceMgr_get_complete_trace_executor(traces, "sat"));
  for (int i = 0; i < static_cast<int>(std::size(kLtl)); ++i) {
    SCOPED_TRACE(kLtl[i]);
    const Prop_Status bdd = run(i, "check_ltlspec");
    ASSERT_TRUE(bdd == Prop_True || bdd == Prop_False) << printed();
    for (const char* cmd : {"check_ltlspec_bmc -k 10", "check_ltlspec_bmc_inc -k 10"}) {
      SCOPED_TRACE(cmd);
      const int before = TraceMgr_get_size(traces);
      const Prop_Status bmc = run(i, cmd);
      EXPECT_EQ(bmc == Prop_False, bdd == Prop_False) << printed();
      if (bmc != Prop_False) continue;
      ASSERT_EQ(TraceMgr_get_size(traces), before + 1);
      Trace_ptr t = TraceMgr_get_trace_at_index(traces, before);
      if (deadlocks) {
        EXPECT_TRUE(Trace_has_loopback(t)) << "a finite counterexample\n" << printed();
      }
      EXPECT_TRUE(CompleteTraceExecutor_execute(executor, t, nullptr)) << printed();
    }
  }
  printed();
}

INSTANTIATE_TEST_SUITE_P(Generated, BmcVsBddTest, testing::Range(0, 36));

} // namespace
