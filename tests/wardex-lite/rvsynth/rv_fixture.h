// A started framework with the monitor package, for the tests of monitors
// built from a model and an LTL property given as text.
#pragma once

#include "../../tessel/compile/model_fixture.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "wardex-lite/core/rvsynth/rv.h"

#include <string>
#include <vector>

class RvModelTest : public ModelTest {
protected:
  RvModelTest() { RVsynth_init(env); }
  ~RvModelTest() override { RVsynth_quit(env); }

  // Reads, flattens, encodes and builds the model.
  bool build(const std::string& smv) {
    if (!read_model(smv)) return false;
    return Compile_encode_variables(env, nullptr, false) == 0 &&
           Compile_create_flat_model(env) == 0 && Compile_build_model(env, -1) == 0;
  }

  Prop_ptr add_property(const std::string& formula) {
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    const int index = PropDbAccessor_prop_parse_and_add(dba, st, formula.c_str(), Prop_Ltl, Nil);
    EXPECT_GE(index, 0) << formula << errors_text();
    return PropDbAccessor_get_prop_at_index(dba, index);
  }

  // The monitor of the property observing the named variables (none: all).
  RV_monitor_ptr monitor(Prop_ptr prop, const std::vector<std::string>& observables) {
    NodeList_ptr list = NodeList_create();
    for (const std::string& o : observables)
      NodeList_append(list, name(o));
    RV_monitor_ptr m = RV_build_monitor_from_props(env, {prop}, false, nullptr, list);
    NodeList_destroy(list);
    EXPECT_NE(nullptr, m) << errors_text();
    return m;
  }

  RV_Verdict heartbeat(RV_monitor_ptr m, const std::string& text) {
    node_ptr e = Compile_compile_simpwff_from_string(env, st, text.c_str());
    EXPECT_NE(Nil, e) << text << errors_text();
    bdd_ptr b = BddEnc_expr_to_bdd(TesselEnv_bdd_enc(env), e, Nil);
    m->heartbeat({.bdd = b});
    bdd_free(dd, b);
    return m->current_verdict();
  }
};
