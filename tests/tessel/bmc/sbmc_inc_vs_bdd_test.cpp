// Incremental SBMC against BDD checking: on a table of small generated
// models (random_models.h), LTL properties with past operators are checked
// by the BDD LTL checker and by incremental SBMC, with bounds 0-10 without
// the completeness check and 0-40 with it.
//
// A witness of a negated property below (at most three nested temporal
// operators on models of at most 5 states) is a lasso of at most 10 states,
// whose loop SBMC unrolls virtually as often as the past needs, so a
// counterexample is found exactly when the BDD checker says false; the
// completeness check proves every property the BDD checker finds true.
// Each counterexample is re-run by the SAT complete trace executor. The
// same holds on models with a dead end, where only lassos are runs.
#include "bmc_env_fixture.h"
#include "random_models.h"

#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

#include <random>
#include <string>
#include <vector>

namespace {

// LTL properties with past operators over the defines p and q, then over
// the input r.
const std::vector<const char*> kLtl = bmc_models::with_input_ltl({
    "G (q -> O p)",
    "F (p & Y q)",
    "G (p -> Z q)",
    "G F (p S q)",
    "F (q & H p)",
    "G (p T q)",
    "F G (Y p)",
    "G (p -> X (O q))",
    "p U (q & Y p)",
    "G (H p -> F q)",
    "F (O (p & q))",
    "X X (Y Y p)",
    "G (Y p -> q)",
    "F G (q | O p)",
    "G p",
});

class SbmcIncVsBddTest : public BmcEnvTest<testing::TestWithParam<int>> {
protected:
  Prop_Status bdd(int i) {
    Prop_set_status(prop(i), Prop_Unchecked);
    EXPECT_EQ(Cmd_CommandExecute(env, ("check_ltlspec -n " + std::to_string(i)).c_str()), 0);
    return Prop_get_status(prop(i));
  }
  // The incremental check's verdict; a counterexample is re-run.
  Prop_Status sbmc(int i, bool completeness) {
    Prop_set_status(prop(i), Prop_Unchecked);
    TraceMgr_ptr traces = TesselEnv_traces(env);
    const int before = TraceMgr_get_size(traces);
    EXPECT_EQ(Sbmc_zigzag_incr(env, prop(i), completeness ? 40 : 10, true, completeness), 0);
    const Prop_Status r = Prop_get_status(prop(i));
    if (r == Prop_False) {
      EXPECT_EQ(TraceMgr_get_size(traces), before + 1);
      auto* executor = COMPLETE_TRACE_EXECUTOR(TraceMgr_get_complete_trace_executor(traces, "sat"));
      int steps = 0;
      EXPECT_TRUE(CompleteTraceExecutor_execute(
          executor, TraceMgr_get_trace_at_index(traces, before), &steps));
    }
    return r;
  }

  void agree(const std::string& model);
};

TEST_P(SbmcIncVsBddTest, VerdictsAgree) {
  std::mt19937 rng(0x5bc1 + GetParam());
  agree(bmc_models::random_model(rng, kLtl, {}));
}

// On machines with a dead end a finite path into it is no run, so no
// counterexample: the verdicts are still the BDD checker's.
TEST_P(SbmcIncVsBddTest, DeadEndsAreNoCounterexamples) {
  std::mt19937 rng(0xdead + GetParam());
  agree(bmc_models::random_model(rng, kLtl, {}, true));
}

void SbmcIncVsBddTest::agree(const std::string& model) {
  SCOPED_TRACE(model);
  ASSERT_TRUE(load(model)) << printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  int proved = 0;
  for (int i = 0; i < static_cast<int>(kLtl.size()); ++i) {
    SCOPED_TRACE(kLtl[i]);
    const Prop_Status expected = bdd(i);
    ASSERT_TRUE(expected == Prop_True || expected == Prop_False) << printed();
    // Without the completeness check: false exactly when BDD says false,
    // otherwise still unchecked at the bound.
    EXPECT_EQ(sbmc(i, false), expected == Prop_False ? Prop_False : Prop_Unchecked) << printed();
    // With it: the same verdicts, every true one proved (no path of these
    // models is simple for 40 steps).
    const Prop_Status complete = sbmc(i, true);
    if (expected == Prop_False)
      EXPECT_EQ(complete, Prop_False) << printed();
    else
      EXPECT_EQ(complete, Prop_True) << printed();
    if (complete == Prop_True) ++proved;
  }
  // How many the completeness check proved, for the test report.
  RecordProperty("proved", proved);
  printed();
}

INSTANTIATE_TEST_SUITE_P(Generated, SbmcIncVsBddTest, testing::Range(0, 32));

} // namespace
