// The LTL check on a stored trace reads the trace in the property's
// language: a trace over a larger table (a variable the model does not
// know) gives the verdict over the property's symbols alone, with SMT and
// with SAT, lasso and finite word, and leaves the trace's values as they
// were.
#include "caldra/compile/caldra_env_fixture.h"

#include "caldra/core/ltlmc/Ltlmc.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"

#include <string>

namespace {

class LtlmcLanguageTest : public CaldraEnvTest {
public:
  void SetUp() override {
    extended_commands = true;
    CaldraEnvTest::SetUp();
  }
};

TEST_F(LtlmcLanguageTest, SymbolsOutsideThePropertysLanguageAreDropped) {
  ASSERT_EQ(run("MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
                "LTLSPEC G x < 3\nLTLSPEC F x = 2\nLTLSPEC G (x = 1 -> X x = 2)\n",
                "go_qrx"),
            0)
      << printed();
  ExprMgr_ptr em = TesselEnv_exprs(env);
  // The trace's table: the model's and a variable z of a layer of its own.
  Set_t none = Set_MakeEmpty();
  SymbTable_ptr larger = SymbTable_copy(st(), none);
  Set_ReleaseSet(none);
  node_ptr z = NodeMgr_find_node(TesselEnv_nodes(env), DOT, Nil, sym_intern(env, "z"));
  SymbLayer_declare_state_var(SymbTable_create_layer(larger, "extra", SYMB_LAYER_POS_DEFAULT), z,
                              SymbTablePkg_boolean_type(env));
  NodeList_ptr symbols = NodeList_create();
  node_ptr x = flat("x");
  NodeList_append(symbols, x);
  NodeList_append(symbols, z);
  Trace_ptr t = Trace_create(larger, "larger", TRACE_TYPE_COUNTEREXAMPLE, symbols, false);
  // x = 0, 1, 2, 3 and 0 again: the last state closes a loop to the first.
  for (int v = 0; v < 5; ++v) {
    TraceIter s = v == 0 ? Trace_first_iter(t) : Trace_append_step(t);
    ASSERT_TRUE(Trace_step_put_value(t, s, x, ExprMgr_number(em, v % 4)));
    ASSERT_TRUE(Trace_step_put_value(t, s, z, v % 2 == 0 ? ExprMgr_true(em) : ExprMgr_false(em)));
  }
  // 0 the property can hold on the trace, 1 it cannot.
  const struct {
    int prop;
    bool finite;
    int expected;
  } cases[] = {{0, true, 1},  {1, true, 0},  {2, true, 0},
               {0, false, 1}, {1, false, 0}, {2, false, 0}};
  for (const auto& c : cases)
    for (const bool smt : {true, false}) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), c.prop);
      EXPECT_EQ(Ltlmc_check_ltlspec_on_trace(env, p, t, c.finite ? Bmc_Utils_GetNoLoopback() : 0,
                                             smt, c.finite),
                c.expected)
          << "property " << c.prop << (c.finite ? " finite" : " lasso") << (smt ? " smt" : " sat")
          << printed();
    }
  int v = 0;
  for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++v) {
    EXPECT_EQ(Trace_step_get_value(t, s, x), ExprMgr_number(em, v % 4));
    EXPECT_EQ(Trace_step_get_value(t, s, z), v % 2 == 0 ? ExprMgr_true(em) : ExprMgr_false(em));
  }
  Trace_destroy(t);
  NodeList_destroy(symbols);
  SymbTable_destroy(larger);
}

} // namespace
