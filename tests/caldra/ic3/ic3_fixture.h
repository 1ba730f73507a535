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
#include "tessel/core/utils/ErrorMgr.h"

#include <string>
#include <vector>

// The integer counter from 0: x >= 0 holds, x < 3 fails at x = 3.
inline constexpr char kCounter[] = "MODULE main\n"
                                   "VAR x : integer;\n"
                                   "ASSIGN init(x) := 0; next(x) := x + 1;\n"
                                   "INVARSPEC x >= 0;\n"
                                   "INVARSPEC x < 3;\n";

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

  // Runs body under a recovery point: true when an error unwound to it.
  template <typename Body> bool fails(Body&& body) {
    return ErrorMgr_protect(TesselEnv_errors(env), body) != 0;
  }

  Ic3Qrxic3Opts opts{};
};
