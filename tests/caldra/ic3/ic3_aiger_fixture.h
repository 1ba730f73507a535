// A finite-state model read as the tool reads it (the extended checker's
// packages and commands), its BDD model and its Boolean model built, with
// the AIG front end's option records, the BDD checkers as oracles and the
// BDD complete trace executor.
#pragma once

#include "../compile/caldra_env_fixture.h"

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/ic3/ic3_aiger.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/BDDCompleteTraceExecutor.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cmd/cmd.h"

#include <string>
#include <vector>

class Ic3AigerTest : public CaldraEnvTest {
protected:
  Ic3AigerTest() { extended_commands = true; }

  void model(const std::string& text) {
    ASSERT_EQ(run(text, "go; build_boolean_model"), 0) << printed();
    Ic3_tenic3_opts_init_invar(&opts, env);
  }
  BddEnc_ptr bdd() { return TesselEnv_bdd_enc(env); }
  PropDbAccessor_ptr props() { return TesselEnv_prop_db(env); }
  Prop_ptr prop(int i) { return PropDbAccessor_get_prop_at_index(props(), i); }
  int nprops() { return PropDbAccessor_get_size(props()); }

  // The BDD checker's verdict on property i (made unchecked again before
  // and after).
  Prop_Status bdd_verdict(int i) {
    Prop_set_status(prop(i), Prop_Unchecked);
    const std::string cmd =
        std::string(Prop_get_type(prop(i)) == Prop_Invar ? "check_invar" : "check_ltlspec") +
        " -n " + std::to_string(i);
    EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << printed();
    const Prop_Status s = Prop_get_status(prop(i));
    Prop_set_status(prop(i), Prop_Unchecked);
    Prop_set_trace(prop(i), 0);
    return s;
  }

  Trace_ptr trace_of(Prop_ptr p) {
    return Prop_get_trace(p) > 0
               ? TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(p) - 1)
               : nullptr;
  }
  // Whether the BDD complete executor runs the trace from an initial state.
  bool executes(Trace_ptr t) {
    auto* fsm = static_cast<BddFsm_ptr>(TesselEnv_get_value(env, ENV_BDD_FSM));
    BDDCompleteTraceExecutor_ptr exec = BDDCompleteTraceExecutor_create(fsm, bdd());
    int n = 0;
    const bool ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), t, &n);
    CompleteTraceExecutor_destroy(COMPLETE_TRACE_EXECUTOR(exec));
    return ok;
  }

  Ic3Tenic3Opts opts{};
};
