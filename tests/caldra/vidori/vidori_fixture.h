// The SMT model of a timed model text built by go_qrx, with K-zeno options
// whose time variable is the model's `time`, and helpers that make
// properties over the model and read their verdicts and traces.
#pragma once

#include "../ic3/ic3_fixture.h"

#include "caldra/core/vidori/vidori.h"
#include "caldra/core/vidori/vidoriCheckZeno.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/prob/prop/Prop.h"

#include <string>

class VidoriTest : public Ic3Test {
protected:
  void model(const std::string& text) {
    Ic3Test::model(text);
    VidoriZenoOpts_init(&zopts, env);
    zopts.time_var = flat("time");
    zopts.compute_cex = true;
    zopts.bmc_lockstep = true; // BMC finds the counterexamples
  }
  // A new property of the type over the flattened formula, on the model's
  // machine (destroyed with the test's environment through `owned`).
  Prop_ptr make(const std::string& formula, Prop_Type type) {
    Prop_ptr p = Prop_create_partial(env, flat(formula), type);
    Prop_set_scalar_sexp_fsm(p, TesselEnv_sexp_fsm(env));
    owned.push_back(p);
    return p;
  }
  void TearDown() override {
    drop_owned();
    Ic3Test::TearDown();
  }
  // Drops the test's properties, then the model.
  void exec_reset() {
    drop_owned();
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0) << printed();
  }
  void drop_owned() {
    for (Prop_ptr p : owned)
      Prop_destroy(p);
    owned.clear();
  }
  bool has_layer(const char* name) { return SymbTable_get_layer(st(), name) != nullptr; }

  VidoriZenoOpts zopts{};
  std::vector<Prop_ptr> owned;
};

// Time stays or advances by one; `moved` says whether the last step
// advanced it. Only the paths that move infinitely often are non-Zeno.
inline constexpr char kStutter[] = "MODULE main\n"
                                   "VAR time : integer; moved : boolean;\n"
                                   "INIT time = 0 & !moved\n"
                                   "TRANS next(time) = time | next(time) = time + 1\n"
                                   "TRANS next(moved) = (next(time) > time)\n";
