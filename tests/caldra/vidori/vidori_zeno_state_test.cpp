// The Zeno-state check on hand-written models: each of its five verdicts,
// the traces it keeps, and the states and time variables it refuses.
#include "vidori_fixture.h"

#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <string>

namespace {

// Once `stuck`, time never advances again: every path through a stuck state
// is Zeno.
constexpr char kStuck[] = "MODULE main\n"
                          "VAR time : integer; stuck : boolean;\n"
                          "INIT time = 0 & !stuck\n"
                          "TRANS stuck -> next(stuck)\n"
                          "TRANS stuck -> next(time) = time\n"
                          "TRANS !stuck -> (next(time) = time | next(time) = time + 1)\n";

// Once `stuck`, time advances by 2 five times more, then never: Zeno too,
// but k-liveness needs several rounds to show it.
constexpr char kBudget[] = "MODULE main\n"
                           "VAR time : integer; stuck : boolean; budget : 0..5;\n"
                           "INIT time = 0 & !stuck & budget = 5\n"
                           "TRANS stuck -> next(stuck)\n"
                           "TRANS !stuck -> (next(time) = time | next(time) = time + 1) & "
                           "next(budget) = budget\n"
                           "TRANS stuck & budget > 0 -> next(budget) = budget - 1 & "
                           "next(time) = time + 2\n"
                           "TRANS stuck & budget = 0 -> next(budget) = 0 & next(time) = time\n";

TEST_F(VidoriTest, EachVerdictOnItsModel) {
  const struct {
    const char* model;
    const char* state;
    int bmc_max_k;
    int k_zeno_max_k;
    int verdict;
  } cases[] = {
      {kStutter, "time < 0", -1, -1, VIDORI_ZENO_UNREACHABLE},
      {kStuck, "stuck & time = 1", -1, -1, VIDORI_ZENO_ZENO},
      {kStutter, "time = 2", -1, -1, VIDORI_ZENO_NON_ZENO},
      // Reached only after ten steps: one frame does not decide it.
      {kStutter, "time = 10", 1, -1, VIDORI_ZENO_REACH_UNKNOWN},
      {kBudget, "stuck & time = 1", -1, 1, VIDORI_ZENO_UNKNOWN},
      {kBudget, "stuck & time = 1", -1, -1, VIDORI_ZENO_ZENO},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.model) + c.state;
    model(c.model);
    zopts.bmc_max_k = c.bmc_max_k;
    zopts.k_zeno_max_k = c.k_zeno_max_k;
    const int traces = TraceMgr_get_size(TesselEnv_traces(env));
    std::unique_ptr<VidoriZenoResult> r =
        vidori_check_zeno_state(env, TesselEnv_sexp_fsm(env), flat(c.state), zopts);
    ASSERT_NE(r, nullptr) << what << printed();
    EXPECT_EQ(r->verdict, c.verdict) << what << printed();
    if (c.verdict == VIDORI_ZENO_ZENO || c.verdict == VIDORI_ZENO_NON_ZENO) {
      ASSERT_GE(r->trace, traces) << what;
      Trace_ptr t = TraceMgr_get_trace_at_index(TesselEnv_traces(env), r->trace);
      EXPECT_GT(Trace_get_length(t), 0) << what;
    } else {
      EXPECT_EQ(r->trace, -1) << what;
    }
    if (c.verdict == VIDORI_ZENO_UNKNOWN)
      EXPECT_EQ(wff(r->bound), "5") << what; // k = 1 times the factor 5
    else
      EXPECT_EQ(r->bound, Nil) << what;
    EXPECT_FALSE(has_layer("_kzeno_layer_")) << what;
    exec_reset();
  }
  printed();
}

TEST_F(VidoriTest, RefusesIllFormedStatesAndOtherTimeVariables) {
  model("MODULE main\nVAR time : integer; b : boolean;\nIVAR i : integer;\n"
        "INIT time = 0\nTRANS next(time) >= time\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 2"), 0);
  EXPECT_EQ(vidori_check_zeno_state(env, TesselEnv_sexp_fsm(env), flat("b + 1"), zopts), nullptr);
  EXPECT_NE(printed().find("The state b + 1 is not well formed.\n"), std::string::npos);
  zopts.time_var = flat("i");
  EXPECT_EQ(vidori_check_zeno_state(env, TesselEnv_sexp_fsm(env), flat("b"), zopts), nullptr);
  EXPECT_EQ(printed(), "The symbol i is not a state variable.\n");
}

} // namespace
