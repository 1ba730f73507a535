// Counterexamples that the AIG engines find on the records of Smv2Aig, read
// back through its literal-to-variable maps (as numbered, and after the
// record is renumbered as the binary form wants), are executions of the
// model that violate the property: model state k is read at AIGER step
// k + 1, the converter's own signals are left out.
#include "tessel/bmc/bmc_env_fixture.h"

#include "caldra/core/aig/Smv2Aig.h"
#include "caldra/core/aig/aig.h"
#include "tenic3/api/tenic3.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/exec/BDDCompleteTraceExecutor.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Witness {
  int result = -1;
  int loop = -1;
  std::vector<std::vector<int>> rows; // literals per AIGER step
};

Witness run_engine(aiger* aig, const char* engine, bool liveness) {
  Witness w;
  tenic3_t* h = tenic3_new();
  if (tenic3_init(h, aig) == 0 && tenic3_setopt(h, "-a", engine) == 0) {
    w.result = tenic3_prove(h, 0);
    if (w.result == 1) {
      int* lits = tenic3_witness(h);
      size_t i = 0;
      if (lits != nullptr) {
        if (liveness) w.loop = lits[i++];
        for (; lits[i] != 0; ++i) {
          w.rows.emplace_back();
          for (; lits[i] != 0; ++i)
            w.rows.back().push_back(lits[i]);
        }
        tenic3_free(lits);
      }
    }
  }
  tenic3_delete(h);
  return w;
}

class Smv2AigWitnessTest : public BmcEnvTest<> {
protected:
  void SetUp() override {
    BmcEnvTest<>::SetUp();
    Aig_init(env);
  }
  void TearDown() override {
    Aig_quit(env);
    BmcEnvTest<>::TearDown();
  }

  bool read(const std::string& text) {
    char path[] = "/tmp/wardex_smv2aigXXXXXX";
    const int fd = mkstemp(path);
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    const std::string cmd = std::string("read_model -i ") + path + "; go; build_boolean_model";
    const int r = written ? Cmd_CommandExecute(env, cmd.c_str()) : 1;
    unlink(path);
    return r == 0;
  }
  SymbTable_ptr st() { return TesselEnv_symb_table(env); }
  node_ptr name(const char* id) {
    return NodeMgr_find_node(TesselEnv_nodes(env), DOT, Nil, sym_intern(env, id));
  }
  std::string print(node_ptr n) {
    char* s = sprint_node(TesselEnv_wff_printer(env), n);
    std::string r = s;
    std::free(s);
    return r;
  }

  // The model's values at each AIGER step: the variables of the row, and
  // the state variables given by the next inputs of the step before.
  std::vector<std::map<node_ptr, bool>> steps_of(Smv2Aig_ptr c, aiger* aig, const Witness& w) {
    const bool reencoded = aiger_is_reencoded(aig) != 0;
    std::vector<std::map<node_ptr, bool>> steps(w.rows.size());
    const std::string prefix = "__aig_next_";
    for (size_t k = 0; k < w.rows.size(); ++k)
      for (int l : w.rows[k]) {
        if (l < 2) continue;
        node_ptr v = Smv2Aig_lit_to_var_internal(c, static_cast<unsigned>(l), reencoded);
        EXPECT_NE(v, Nil) << "literal " << l;
        if (v == Nil) continue;
        const std::string text = print(v);
        if (text.rfind(prefix, 0) == 0 && k + 1 < steps.size()) {
          steps[k + 1].emplace(name(text.substr(prefix.size()).c_str()), (l & 1) == 0);
        } else if (SymbTable_is_symbol_var(st(), v)) {
          // Tableau and monitor variables are hidden from the trace.
          if (!Smv2Aig_is_variable_aux(c, v)) steps[k][v] = (l & 1) == 0;
        }
      }
    return steps;
  }

  // A trace of the model from AIGER steps first..last (model states
  // first-1..last-1), each with the inputs of its step into it; with a
  // loop, the state of AIGER step loop follows the last, as a loopback.
  Trace_ptr trace_of(const std::vector<std::map<node_ptr, bool>>& steps, size_t last, int loop) {
    // The variables of the model's layer.
    NodeList_ptr symbols = NodeList_create();
    SymbLayer_ptr model = SymbTable_get_layer(st(), "model");
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(model, it, STT_VAR) {
      NodeList_append(symbols, SymbLayer_iter_get_symbol(model, &it));
    }
    Trace_ptr t = Trace_create(st(), "mapped", TRACE_TYPE_COUNTEREXAMPLE, symbols, false);
    ExprMgr_ptr em = TesselEnv_exprs(env);
    auto put = [&](TraceIter s, size_t state_step, size_t input_step, bool inputs) {
      for (ListIter_ptr i = NodeList_get_first_iter(symbols); !ListIter_is_end(i);
           i = ListIter_get_next(i)) {
        node_ptr v = NodeList_get_elem_at(symbols, i);
        if (!SymbTable_is_symbol_var(st(), v)) continue;
        const bool input = SymbTable_is_symbol_input_var(st(), v);
        if (input && !inputs) continue;
        const auto& values = steps[input ? input_step : state_step];
        auto it = values.find(v);
        const bool b = it != values.end() && it->second;
        Trace_step_put_value(t, s, v, b ? ExprMgr_true(em) : ExprMgr_false(em));
      }
    };
    TraceIter s = Trace_first_iter(t);
    put(s, 1, 1, false);
    for (size_t k = 2; k <= last; ++k) {
      s = Trace_append_step(t);
      put(s, k, k, true);
    }
    if (loop >= 1) {
      s = Trace_append_step(t);
      put(s, static_cast<size_t>(loop), last + 1 < steps.size() ? last + 1 : last, true);
      Trace_freeze(t);
      Trace_step_force_loopback(t, Trace_ith_iter(t, static_cast<unsigned>(loop)));
    }
    NodeList_destroy(symbols);
    return t;
  }

  bool executes(Trace_ptr t) {
    auto* fsm = static_cast<BddFsm_ptr>(TesselEnv_get_value(env, ENV_BDD_FSM));
    auto* enc = static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER));
    BDDCompleteTraceExecutor_ptr exec = BDDCompleteTraceExecutor_create(fsm, enc);
    int n = 0;
    const bool ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), t, &n);
    CompleteTraceExecutor_destroy(COMPLETE_TRACE_EXECUTOR(exec));
    return ok;
  }
};

// Boolean models with inputs, a frozen variable, INVAR and TRANS; each
// property is false. The invariant's last state and the LTL property's loop
// are checked on the named variable: "!v" fails where v holds, "G F v"
// where v is false all along the loop.
struct Case {
  const char* model;
  const char* variable;
};

const Case kCases[] = {
    {"MODULE main\nIVAR i : boolean;\nVAR x : boolean; y : boolean; z : boolean;\n"
     "FROZENVAR k : boolean;\nASSIGN init(x) := FALSE; next(x) := i & !x;\n"
     "  init(y) := FALSE; next(y) := x | y;\n  next(z) := k & y;\n"
     "INVARSPEC !z;\nLTLSPEC G F x;\n",
     "z"},
    {"MODULE main\nIVAR a : boolean; b : boolean;\nVAR p : boolean; q : boolean; r : boolean;\n"
     "INIT !p & !q\nTRANS next(p) = (a xor p)\nTRANS next(q) = (p & b | q)\nINVAR !(p & r)\n"
     "ASSIGN next(r) := q;\nINVARSPEC !r;\nLTLSPEC G F r;\n",
     "r"},
};

TEST_F(Smv2AigWitnessTest, CounterexamplesMapBackToExecutionsViolatingTheProperty) {
  for (const Case& c : kCases) {
    for (bool new_encoding : {false, true}) {
      ASSERT_TRUE(read(c.model)) << printed();
      OptsHandler_set_bool_option_value(TesselEnv_options(env), OPT_SMV2AIG_NEW_ENCODING,
                                        new_encoding);
      PropDbAccessor_ptr db = TesselEnv_prop_db(env);
      node_ptr v = name(c.variable);
      for (int index = 0; index < PropDbAccessor_get_size(db); ++index) {
        Prop_ptr p = PropDbAccessor_get_prop_at_index(db, index);
        const bool ltl = Prop_get_type(p) == Prop_Ltl;
        for (bool renumber : {false, true}) {
          SCOPED_TRACE(std::string(c.model) + (ltl ? " LTL" : " invariant") +
                       (renumber ? " renumbered" : "") + (new_encoding ? " new encoding" : ""));
          Smv2Aig_ptr conv =
              Smv2Aig_create(static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER)),
                             static_cast<BoolSexpFsm_ptr>(TesselEnv_get_value(env, ENV_BOOL_FSM)));
          Smv2Aig_set_property(conv, p);
          aiger* aig = Smv2Aig_get_aiger_manager(conv);
          // An engine that renumbers the record it is given.
          if (renumber) aiger_reencode(aig);
          EXPECT_EQ(aiger_is_reencoded(aig) != 0, renumber);
          const Witness w = run_engine(aig, ltl ? "l2s-ic3" : "bmc", ltl);
          ASSERT_EQ(w.result, 1);
          ASSERT_GE(w.rows.size(), 2u);
          const auto steps = steps_of(conv, aig, w);
          const size_t last = w.rows.size() - 1;
          Trace_ptr t = trace_of(steps, last, ltl ? w.loop : -1);
          EXPECT_TRUE(executes(t)) << printed();
          if (!ltl) {
            EXPECT_TRUE(steps[last].count(v) != 0 && steps[last].at(v))
                << "the last state holds " << c.variable;
          } else {
            ASSERT_GE(w.loop, 1);
            for (size_t k = static_cast<size_t>(w.loop); k <= last; ++k)
              EXPECT_FALSE(steps[k].count(v) != 0 && steps[k].at(v)) << "step " << k;
          }
          Trace_destroy(t);
          Smv2Aig_destroy(conv);
        }
      }
      ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
      Aig_init(env);
    }
  }
}

} // namespace
