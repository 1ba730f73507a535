// The tableau against an explicit evaluation of LTL on paths: for a table of
// formulas (with and without past operators), bounds 0..4 and every
// loopback, the circuit conjoined with a path's values is satisfiable exactly
// when the formula holds on that path. The oracle evaluates a lasso on its
// infinite word (unrolled until every sub-formula is periodic) and a
// loop-free path under the bounded semantics: nothing beyond the last state,
// G false, and inputs without a value at the last state.
#include "tableau_fixture.h"
#include "tessel/core/bmc/bmcTableau.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/Vector.h"

#include <functional>
#include <map>
#include <random>
#include <vector>

namespace {

TEST_F(BmcTableauTest, FutureTranslationAgreesWithTheOracle) {
  ASSERT_TRUE(build(kModel));
  for (node_ptr f : future_formulas()) {
    ASSERT_TRUE(isPureFuture(f));
    for (int k = 0; k <= 4; ++k)
      for (int l : loopbacks(k)) {
        be_ptr t = BmcInt_Tableau_GetAtTime(be_enc, f, 0, k, l);
        EXPECT_EQ(t, BmcInt_Tableau_GetAtTime(be_enc, f, 0, k, l)); // memoised
        for (const Path& p : paths(k, 12)) {
          const bool expected = Bmc_Utils_IsNoLoopback(l) ? holds_without_loop(f, p, k, false)
                                                          : holds_on_lasso(f, p, k, l);
          ASSERT_EQ(holds(t, p), expected) << print(f) << " k " << k << " l " << l;
        }
      }
  }
}

TEST_F(BmcTableauTest, PastTimeTranslationAgreesWithTheOracle) {
  ASSERT_TRUE(build(kModel));
  std::vector<node_ptr> table = past_formulas();
  for (node_ptr f : future_formulas())
    table.push_back(f);
  for (node_ptr f : table)
    for (int k = 0; k <= 4; ++k)
      for (int l : loopbacks(k)) {
        be_ptr t = Bmc_TableauPLTL_GetTableau(be_enc, f, k, l);
        for (const Path& p : paths(k, 12)) {
          const bool expected = Bmc_Utils_IsNoLoopback(l) ? holds_without_loop(f, p, k, true)
                                                          : holds_on_lasso(f, p, k, l);
          ASSERT_EQ(holds(t, p), expected) << print(f) << " k " << k << " l " << l;
        }
      }
}

TEST_F(BmcTableauTest, PastDepthAndPurity) {
  ASSERT_TRUE(build(kModel));
  EXPECT_EQ(bmc_tableauPLTL_GetPastDepth(a()), 0);
  EXPECT_EQ(bmc_tableauPLTL_GetPastDepth(op(OP_GLOBAL, op(OP_PREC, a()))), 1);
  EXPECT_EQ(
      bmc_tableauPLTL_GetPastDepth(op(SINCE, op(OP_ONCE, a()), op(OP_PREC, op(OP_PREC, b())))), 3);
  EXPECT_FALSE(isPureFuture(op(AND, a(), op(OP_NEXT, op(OP_ONCE, b())))));
  EXPECT_TRUE(isPureFuture(op(UNTIL, a(), op(OP_NEXT, b()))));
}

// The loop translations over every loopback: the tableau holds on a path
// exactly when the formula holds without a loop or on a lasso whose closing
// state equals the state it returns to; with the past-time translation forced
// too, and with the optimised depth-0 and depth-1 forms.
TEST_F(BmcTableauTest, AllLoopbacksCoverEveryLasso) {
  ASSERT_TRUE(build(kModel));
  std::vector<node_ptr> table = future_formulas();
  table.push_back(op(OP_FUTURE, op(OP_ONCE, op(AND, a(), b()))));
  table.push_back(op(OP_NEXT, op(OP_PREC, a())));
  for (bool force : {false, true}) {
    OptsHandler_set_bool_option_value(opts, "bmc_force_pltl_tableau", force);
    for (node_ptr f : table)
      for (int k = 0; k <= 3; ++k) {
        const bool pltl = force || !isPureFuture(f);
        be_ptr t = Bmc_Tableau_GetLtlTableau(fsm, f, k, Bmc_Utils_GetAllLoopbacks());
        for (const Path& p : paths(k, 16)) {
          bool expected = holds_without_loop(f, p, k, pltl);
          for (int l = 0; l < k; ++l)
            expected = expected || ((p[l] & 3) == (p[k] & 3) && holds_on_lasso(f, p, k, l));
          ASSERT_EQ(holds(t, p), expected) << print(f) << " k " << k << " pltl " << pltl;
        }
      }
  }
}

TEST_F(BmcTableauTest, LoopConditionsAreLeftPerLoopback) {
  ASSERT_TRUE(build(kModel));
  node_ptr f = op(OP_GLOBAL, op(OP_FUTURE, a()));
  auto loops = [&] { return static_cast<Vector_ptr>(TesselEnv_get_value(env, ENV_BMC_LOOPBACK)); };
  be_ptr single = Bmc_Tableau_GetLtlTableau(fsm, f, 3, 1);
  ASSERT_EQ(loops()->count, 3u);
  EXPECT_EQ(loops()->data[0], nullptr);
  EXPECT_EQ(loops()->data[1], single);
  EXPECT_EQ(single, Bmc_Tableau_GetSingleLoop(fsm, f, 3, 1));
  Bmc_Tableau_GetLtlTableau(fsm, f, 3, Bmc_Utils_GetAllLoopbacks());
  for (int l = 0; l < 3; ++l)
    EXPECT_NE(loops()->data[l], nullptr) << l;
  Bmc_Tableau_GetLtlTableau(fsm, f, 0, Bmc_Utils_GetAllLoopbacks());
  EXPECT_EQ(loops()->count, 0u);
  // The loop condition compares the state variables only.
  be_ptr c = Bmc_Tableau_GetLoopCondition(be_enc, 2, 0);
  EXPECT_TRUE(holds(c, {3, 0, 7}));
  EXPECT_FALSE(holds(c, {1, 0, 3}));
}

TEST_F(BmcTableauTest, FairnessMakesLoopFreeTableauxFalse) {
  ASSERT_TRUE(build(kFairModel));
  node_ptr f = op(OP_FUTURE, b());
  EXPECT_TRUE(Be_IsFalse(be, Bmc_Tableau_GetNoLoop(fsm, f, 2)));
  // A lasso must meet the justice condition a on its loop.
  be_ptr t = Bmc_Tableau_GetSingleLoop(fsm, f, 2, 1);
  EXPECT_TRUE(holds(t, {2, 1, 1}));
  EXPECT_FALSE(holds(t, {2, 0, 0}));
  EXPECT_FALSE(holds(t, {0, 1, 1}));
}

TEST_F(BmcTableauTest, TheMemoIsEmptiedWhenSymbolsAreRemoved) {
  ASSERT_TRUE(build(kModel));
  node_ptr f = op(OP_FUTURE, a());
  hash_ptr memo = Bmc_Tableau_get_handled_hash(st, "btlh");
  be_ptr t = BmcInt_Tableau_GetAtTime(be_enc, f, 0, 2, Bmc_Utils_GetNoLoopback());
  node_ptr key = bmc_tableau_memoization_get_key(nodes, f, 0, 2, Bmc_Utils_GetNoLoopback());
  EXPECT_EQ(bmc_tableau_memoization_lookup(memo, key), t);
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(extra, name("z"), SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
  SymbTable_remove_layer(st, extra);
  EXPECT_EQ(bmc_tableau_memoization_lookup(memo, key), nullptr);
}

} // namespace

namespace {

// Formulas as deep as a model can make them (long operator chains) are
// translated without exhausting the call stack.
TEST_F(BmcTableauTest, DeepFormulas) {
  ASSERT_TRUE(build(kModel));
  node_ptr f = a();
  for (int n = 0; n < 100000; ++n)
    f = op(n % 2 == 0 ? OR : AND, n % 3 == 0 ? b() : no(b()), f);
  node_ptr g = op(OP_GLOBAL, op(OP_FUTURE, f));
  EXPECT_TRUE(isPureFuture(g));
  EXPECT_EQ(bmc_tableauPLTL_GetPastDepth(op(OP_PREC, g)), 1);
  EXPECT_NE(BmcInt_Tableau_GetAtTime(be_enc, g, 0, 2, 1), nullptr);
  EXPECT_NE(Bmc_TableauPLTL_GetTableau(be_enc, op(OP_ONCE, f), 1, Bmc_Utils_GetNoLoopback()),
            nullptr);
}

} // namespace
