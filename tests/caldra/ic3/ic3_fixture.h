// The SMT model of a model text built by go_qrx, with the IC3 option records
// at their invariant defaults and helpers that check the properties of the
// database as the IC3 commands do and print their verdicts.
#pragma once

#include "../quorix/qrx_model_fixture.h"

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/ic3/ic3_smt_int.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/trace/TraceMgr.h"

#include <string>
#include <vector>

class Ic3Test : public QrxModelTest {
protected:
  void model(const std::string& text) {
    QrxModelTest::model(text);
    Ic3_qrxic3_opts_init_invar(&opts, env);
    printed();
  }
  std::vector<Prop_ptr> all_props() {
    std::vector<Prop_ptr> out;
    for (int i = 0; i < PropDbAccessor_get_size(props()); ++i)
      out.push_back(prop(i));
    return out;
  }
  // The verdicts of the properties, as the IC3 commands print them.
  std::string verdicts(const std::vector<Prop_ptr>& ps) {
    for (Prop_ptr p : ps)
      Ic3_print_verification_result(env, p);
    return printed();
  }
  int layers() { return NodeList_get_length(SymbTable_get_layers(st())); }
  Trace_ptr trace_of(Prop_ptr p) {
    return Prop_get_trace(p) > 0
               ? TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(p) - 1)
               : nullptr;
  }

  Ic3Qrxic3Opts opts{};
};
