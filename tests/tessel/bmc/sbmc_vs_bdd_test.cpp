// Simple bounded model checking against BDD checking: on a table of small
// generated models (random_models.h), LTL properties with past operators
// are checked by the BDD LTL checker and by non-incremental SBMC with bounds
// 0-10, with all loopbacks.
//
// A witness of a negated property below (at most three nested temporal
// operators on models of at most 5 states) is a lasso of at most 10 states,
// whose loop SBMC unrolls virtually as often as the past needs, so SBMC with
// bounds 0-10 finds a counterexample exactly when the BDD checker says false.
// Each counterexample is re-run by the SAT complete trace executor.
#include "bmc_env_fixture.h"
#include "random_models.h"

#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

#include <random>
#include <string>
#include <vector>

namespace {

// LTL properties with past operators over the defines p and q, then over
// the input r.
const std::vector<const char*> kLtl = bmc_models::with_input_ltl({
    "G p",
    "F G p",
    "G F p",
    "p U q",
    "G (q -> O p)",
    "F (p & Y q)",
    "G (p -> H q)",
    "F (q & Z !p)",
    "F ((p S q) & !q)",
    "G ((q T p) -> F q)",
    "G F (p & O q)",
    "F G (p | Y q)",
    "X (p V Y q)",
    "G (p -> Y Y q)",
});

class SbmcVsBddTest : public BmcEnvTest<testing::TestWithParam<int>> {};

TEST_P(SbmcVsBddTest, VerdictsAgree) {
  std::mt19937 rng(0x5b3c + GetParam());
  const std::string model = bmc_models::random_model(rng, kLtl, {});
  SCOPED_TRACE(model);
  ASSERT_TRUE(load(model)) << printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  TraceMgr_ptr traces = TesselEnv_traces(env);
  auto* executor = COMPLETE_TRACE_EXECUTOR(TraceMgr_get_complete_trace_executor(traces, "sat"));
  ASSERT_NE(executor, nullptr);
  for (int i = 0; i < static_cast<int>(kLtl.size()); ++i) {
    SCOPED_TRACE(kLtl[i]);
    const Prop_Status bdd = run(i, "check_ltlspec");
    ASSERT_TRUE(bdd == Prop_True || bdd == Prop_False) << printed();
    const int before = TraceMgr_get_size(traces);
    const Prop_Status sbmc = run(i, "check_ltlspec_sbmc -k 10 -l *");
    EXPECT_EQ(sbmc == Prop_False, bdd == Prop_False) << printed();
    if (sbmc != Prop_False) continue;
    ASSERT_EQ(TraceMgr_get_size(traces), before + 1);
    Trace_ptr t = TraceMgr_get_trace_at_index(traces, before);
    int steps = 0;
    EXPECT_TRUE(CompleteTraceExecutor_execute(executor, t, &steps)) << printed();
  }
  printed();
}

INSTANTIATE_TEST_SUITE_P(Generated, SbmcVsBddTest, testing::Range(0, 32));

// With a justice constraint, SBMC looks only for fair counterexamples (the
// constraint holds infinitely often on the loop), as BDD checking does.
class SbmcFairVsBddTest : public SbmcVsBddTest {};

TEST_P(SbmcFairVsBddTest, VerdictsAgree) {
  std::mt19937 rng(0xfa1 + GetParam());
  const std::string model = bmc_models::random_model(rng, kLtl, {}) + "JUSTICE q\n";
  SCOPED_TRACE(model);
  ASSERT_TRUE(load(model)) << printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  for (int i = 0; i < static_cast<int>(kLtl.size()); ++i) {
    SCOPED_TRACE(kLtl[i]);
    const Prop_Status bdd = run(i, "check_ltlspec");
    ASSERT_TRUE(bdd == Prop_True || bdd == Prop_False) << printed();
    EXPECT_EQ(run(i, "check_ltlspec_sbmc -k 10") == Prop_False, bdd == Prop_False) << printed();
  }
  printed();
}

INSTANTIATE_TEST_SUITE_P(Generated, SbmcFairVsBddTest, testing::Range(0, 12));

} // namespace
