// A finite-state monitor and an SMT monitor in one environment, as the
// monitor server holds them, stepped through the one monitor interface
// (RV_monitor::heartbeat and reset) and through the service's steps: both
// kinds give the verdicts their own heartbeats give, a state that does not
// compile steps neither, and a reset starts both again.
#include "rvqrx_fixture.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/node/NodeList.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"
#include "wardex-lite/core/rvsynth/rvSynth.h"
#include "wardex/core/network/MonitorStep.h"

#include <string>
#include <vector>

namespace {

const char* const kModel = "MODULE main VAR x : 0..3; b : boolean;\n"
                           "ASSIGN init(x) := 0;\n"
                           "LTLSPEC G (x <= 2)\n"
                           "LTLSPEC F b\n";

// An observation, or "!hard" / "!soft" for a reset, and the verdict words
// of property 0 (finite-state) and property 1 (SMT) after it; a reset
// leaves the verdicts as they were.
struct Step {
  const char* state;
  const char* finite;
  const char* smt;
};
const Step kSteps[] = {
    {"x = 0 & !b", "unknown", "unknown"}, {"x = 1 & !b", "unknown", "unknown"},
    {"x = 3 & b", "false", "true"},       {"!hard", "unknown", "true"},
    {"x = 0 & !b", "unknown", "unknown"}, {"x = 2 & b", "unknown", "true"},
    {"!soft", "unknown", "true"},         {"x = 3 & !b", "false", "unknown"},
};

class MonitorInterfaceTest : public RvQrxTest {
protected:
  // Both monitors built, through the base class only from here on.
  std::vector<RV_monitor*> build_both() {
    // The finite-state model, then the SMT one.
    EXPECT_EQ(run(kModel, "go; go_qrx"), 0) << printed();
    RV_monitor* finite = RV_build_monitor_from_props(env, {prop(0)}, false, nullptr, nullptr);
    RV_monitor* smt = QrxRV_build_monitor_from_prop(prop(1), 3, false, nullptr);
    EXPECT_NE(finite, nullptr) << printed();
    EXPECT_NE(smt, nullptr) << printed();
    printed();
    return {finite, smt};
  }
  static RV_Step beat(RV_monitor* m, const char* text) {
    RV_Observation o;
    o.text = text;
    return m->heartbeat(o);
  }
};

TEST_F(MonitorInterfaceTest, BothKindsAreSteppedThroughTheOneInterface) {
  const std::vector<RV_monitor*> monitors = build_both();
  ASSERT_FALSE(monitors[0]->is_smt());
  ASSERT_TRUE(monitors[1]->is_smt());
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.state);
    const std::string state = s.state;
    std::vector<std::string> got;
    for (RV_monitor* m : monitors) {
      const RV_Step step = state[0] == '!' ? m->reset(state == "!hard") : beat(m, s.state);
      EXPECT_EQ(step.status, RV_StepStatus::Ok);
      EXPECT_EQ(step.verdict, m->current_verdict());
      got.push_back(RV_verdict_word(step.verdict));
    }
    EXPECT_EQ(got, (std::vector<std::string>{s.finite, s.smt}));
  }
  EXPECT_EQ(printed(), "");
  // A state that does not compile steps neither monitor; both name it by
  // its number in the run, never a line of the model, in the same words
  // (kept as the monitor's diagnostic), and the next one gets that number.
  const RV_Verdict before[] = {monitors[0]->current_verdict(), monitors[1]->current_verdict()};
  const struct {
    const char* text;
    const char* reason;
    bool both; // the finite-state monitor refuses it too
  } bad[] = {{"x = ", "at token", true},
             {"x + 1", "not a Boolean expression\n", true},
             {"y = 1", "undefined identifier 'y'\n", true},
             {"x = 1.5", "1.5 is not a value of an integer variable\n", false}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    std::vector<std::string> messages;
    for (RV_monitor* m : monitors) {
      if (m == monitors[0] && !b.both) continue;
      const std::string number =
          "observation " + std::to_string(m->observations_in_run() + 1) + ": ";
      EXPECT_EQ(beat(m, b.text).status, RV_StepStatus::BadObservation);
      const std::string message = printed();
      EXPECT_EQ(message.rfind(number + b.reason, 0), 0u) << message;
      EXPECT_EQ(message.find("line"), std::string::npos) << message;
      EXPECT_EQ(message.find("internal error"), std::string::npos) << message;
      EXPECT_EQ(m->observation_diagnostic() + "\n", message);
      messages.push_back(message.substr(message.find(':')));
    }
    if (b.both) {
      EXPECT_EQ(messages[0], messages[1]);
    }
  }
  EXPECT_EQ(monitors[0]->current_verdict(), before[0]);
  EXPECT_EQ(monitors[1]->current_verdict(), before[1]);
}

// The service's steps (what both transports of the server run) answer as
// the interface does.
TEST_F(MonitorInterfaceTest, TheServiceStepsBothKindsAlike) {
  build_both();
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.state);
    const std::string state = s.state;
    std::vector<std::string> got;
    for (int index : {0, 1}) {
      if (state[0] == '!') {
        EXPECT_EQ(MonitorStep_reset(env, index, state == "!hard"), MONITOR_STEP_OK);
        got.push_back(RV_verdict_word(RV_find_monitor(env, prop(index))->current_verdict()));
        continue;
      }
      const MonitorStep_result r = MonitorStep_heartbeat(env, index, s.state);
      EXPECT_EQ(r.status, MONITOR_STEP_OK);
      got.push_back(RV_verdict_word(r.verdict));
    }
    EXPECT_EQ(got, (std::vector<std::string>{s.finite, s.smt}));
  }
  for (int index : {0, 1}) {
    const RV_Verdict before = RV_find_monitor(env, prop(index))->current_verdict();
    const MonitorStep_result r = MonitorStep_heartbeat(env, index, "x = ");
    EXPECT_EQ(r.status, MONITOR_STEP_BAD_STATE) << index;
    // The state is answered error; the monitor keeps its verdict.
    EXPECT_EQ(r.verdict, RV_Verdict::Error) << index;
    EXPECT_EQ(RV_find_monitor(env, prop(index))->current_verdict(), before) << index;
  }
  printed();
}

// What a monitor watches comes back as data for either kind: the property
// it reads and the one it was built from, the encoder and symbol table, every model variable as
// an observable, layers that the symbol table holds; the observable bits a
// generated monitor packs its inputs over are x's two bits and b for the
// finite-state monitor (its view's cube), b alone for the SMT monitor,
// whose finite-state view is empty.
TEST_F(MonitorInterfaceTest, WhatEachKindWatchesComesBackAsData) {
  const std::vector<RV_monitor*> monitors = build_both();
  DDMgr_ptr dd = TesselEnv_dd(env);
  const std::size_t bits[] = {3, 1};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const RV_Scope scope = monitors[i]->scope();
    // The SMT monitor is built from its property alone.
    EXPECT_EQ(scope.source, i == 0 ? prop(0) : scope.property);
    EXPECT_NE(scope.property, nullptr);
    ASSERT_NE(scope.bdd_enc, nullptr);
    EXPECT_EQ(scope.symb_table, BaseEnc_get_symb_table(BASE_ENC(scope.bdd_enc)));
    EXPECT_EQ(NodeList_get_length(scope.observables), 2);
    EXPECT_EQ(NodeList_get_length(scope.model_vars), 2);
    EXPECT_FALSE(scope.layers.empty());
    for (SymbLayer_ptr layer : scope.layers)
      EXPECT_EQ(SymbTable_get_layer(scope.symb_table, SymbLayer_get_name(layer)), layer);
    // The bits were variables of the encoder from the build on: a generated
    // monitor counts them among the encoder's variables.
    const int variables = dd_get_size(dd);
    bdd_ptr cube = monitors[i]->observables_cube();
    const std::vector<int> indices = bdd_cube_indices(dd, cube);
    EXPECT_EQ(indices.size(), bits[i]);
    for (int index : indices)
      EXPECT_LT(index, variables);
    if (i == 0) {
      EXPECT_EQ(cube, RV_fsm_view(monitors[i]).cube);
    }
    bdd_free(dd, cube);
  }
  const RV_FsmView finite = RV_fsm_view(monitors[0]);
  EXPECT_EQ(finite.names.size(), 3u);
  EXPECT_EQ(finite.bits.size(), 3u);
  const RV_FsmView smt = RV_fsm_view(monitors[1]);
  EXPECT_FALSE(smt.listed);
  EXPECT_EQ(smt.cube, nullptr);
  EXPECT_TRUE(smt.bits.empty() && smt.names.empty() && smt.bit_exprs.empty());
  EXPECT_EQ(smt.automaton, nullptr);
  EXPECT_EQ(RV_synthesize(monitors[1], 3, false, false), -1);
  // Over an SMT model alone nothing else encodes b: the SMT monitor's
  // build does.
  fresh();
  ASSERT_EQ(run("MODULE main VAR x : integer; b : boolean;\nINVAR x <= 2\n"
                "LTLSPEC G (b -> X x > 0)\n",
                "go_qrx"),
            0)
      << printed();
  RV_monitor* alone = QrxRV_build_monitor_from_prop(prop(0), 3, false, nullptr);
  ASSERT_NE(alone, nullptr) << printed();
  dd = TesselEnv_dd(env);
  const int variables = dd_get_size(dd);
  bdd_ptr cube = alone->observables_cube();
  const std::vector<int> indices = bdd_cube_indices(dd, cube);
  EXPECT_EQ(indices.size(), 1u);
  for (int index : indices)
    EXPECT_LT(index, variables);
  bdd_free(dd, cube);
}

} // namespace
