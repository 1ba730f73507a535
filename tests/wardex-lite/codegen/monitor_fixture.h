// A model read, encoded and built, with monitors of its LTL properties, for
// the tests of what code generation reads from a monitor.
#pragma once

#include "tessel/compile/model_fixture.h"

#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "wardex-lite/core/rvsynth/rv.h"

#include <string>
#include <vector>

class MonitorTest : public ModelTest {
protected:
  MonitorTest() { RVsynth_init(env); }
  ~MonitorTest() override { RVsynth_quit(env); }

  bool build(const std::string& smv) {
    if (!read_model(smv)) return false;
    return Compile_encode_variables(env, nullptr, false) == 0 &&
           Compile_create_flat_model(env) == 0 && Compile_build_model(env, -1) == 0;
  }

  // The monitor of the first property over the observables (names, or
  // expressions in the model syntax); none: every variable.
  RV_monitor_ptr monitor(const std::vector<std::string>& observables) {
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0);
    NodeList_ptr list = NodeList_create();
    for (const std::string& o : observables)
      NodeList_append(list,
                      o.find_first_of(" <>=") == std::string::npos ? name(o) : expr(o.c_str()));
    RV_monitor_ptr m = RV_build_monitor_from_props(env, {prop}, false, nullptr, list);
    NodeList_destroy(list);
    EXPECT_NE(nullptr, m) << errors_text();
    return m;
  }

  // The BDD of a condition in the model syntax; the caller frees it.
  bdd_ptr bdd_of(const std::string& text) {
    node_ptr e = Compile_compile_simpwff_from_string(env, st, text.c_str());
    EXPECT_NE(Nil, e) << text << errors_text();
    return BddEnc_expr_to_bdd(TesselEnv_bdd_enc(env), e, Nil);
  }
};
