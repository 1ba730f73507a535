// The SBMC tableau against the explicit evaluation of LTL on paths: for the
// tableau fixture's formulas, bounds 0..4 and every loopback, the circuit
// conjoined with a path's values is satisfiable exactly when the formula
// holds on that path: without a loop under the bounded semantics (nothing
// beyond the last state), with a loop on the lasso whose last state equals
// the state it loops back to. All loopbacks are selected by the SBMC loop
// variable, under every choice of the encoding options.
//
// An input has no value at the last state, so SBMC reads both of its
// literals there as false: on a lasso, formulas over the input only imply
// the oracle's verdict.
#include "tableau_fixture.h"

#include "tessel/core/bmc/sbmc/sbmcTableau.h"
#include "tessel/core/bmc/sbmc/sbmcUtils.h"

namespace {

class SbmcTableauTest : public BmcTableauTest {
protected:
  bool mentions_input(node_ptr f) {
    if (f == Nil) return false;
    if (f == i()) return true;
    const int type = node_get_type(f);
    if (type == DOT) return false;
    return mentions_input(car(f)) || mentions_input(cdr(f));
  }
  std::vector<node_ptr> table() {
    std::vector<node_ptr> t = past_formulas();
    for (node_ptr f : future_formulas())
      t.push_back(f);
    t.push_back(op(OP_GLOBAL, op(OP_FUTURE, op(AND, b(), op(OP_ONCE, a())))));
    t.push_back(op(OP_FUTURE, op(OP_GLOBAL, op(OR, a(), op(OP_PREC, op(OP_PREC, b()))))));
    t.push_back(op(RELEASES, op(OP_HISTORICAL, a()), op(OP_NEXT, op(TRIGGERED, b(), a()))));
    return t;
  }
  // A lasso's verdict on the infinite word; on input formulas only the
  // direction SBMC guarantees.
  void expect_lasso(be_ptr t, node_ptr f, const Path& p, int k, int l) {
    const bool lasso = (p[l] & 3) == (p[k] & 3) && holds_on_lasso(f, p, k, l);
    if (mentions_input(f))
      ASSERT_TRUE(!holds(t, p) || lasso) << print(f) << " k " << k << " l " << l;
    else
      ASSERT_EQ(holds(t, p), lasso) << print(f) << " k " << k << " l " << l;
  }
};

TEST_F(SbmcTableauTest, SingleLoopAndLoopFreeAgreeWithTheOracle) {
  ASSERT_TRUE(build(kModel));
  for (node_ptr f : table())
    for (int k = 0; k <= 4; ++k)
      for (int l : loopbacks(k)) {
        if (Bmc_Utils_IsNoLoopback(l)) {
          be_ptr t = Bmc_SBMCTableau_GetNoLoop(fsm, f, k);
          for (const Path& p : paths(k, 10))
            ASSERT_EQ(holds(t, p), holds_without_loop(f, p, k, false)) << print(f) << " k " << k;
        } else {
          be_ptr t = Bmc_SBMCTableau_GetSingleLoop(fsm, f, k, l);
          for (const Path& p : paths(k, 10))
            expect_lasso(t, f, p, k, l);
        }
      }
}

TEST_F(SbmcTableauTest, AllLoopbacksCoverEveryLassoUnderEveryEncoding) {
  ASSERT_TRUE(build(kModel));
  sbmc_add_loop_variable(enc, fsm);
  for (const bool gf_fg : {true, false})
    for (const bool il : {true, false})
      for (const bool cache : {true, false}) {
        OptsHandler_set_bool_option_value(opts, "bmc_sbmc_gf_fg_opt", gf_fg);
        OptsHandler_set_bool_option_value(opts, "bmc_sbmc_il_opt", il);
        OptsHandler_set_bool_option_value(opts, "bmc_sbmc_cache_opt", cache);
        SCOPED_TRACE(testing::Message() << "gf_fg " << gf_fg << " il " << il << " cache " << cache);
        for (node_ptr f : table())
          for (int k = 0; k <= 3; ++k) {
            be_ptr t = Bmc_SBMCTableau_GetAllLoops(fsm, f, k, Bmc_Utils_GetAllLoopbacks());
            EXPECT_EQ(t,
                      BmcInt_SBMCTableau_GetAtTime(be_enc, f, 5, k, Bmc_Utils_GetAllLoopbacks()));
            for (const Path& p : paths(k, 8)) {
              bool expected = holds_without_loop(f, p, k, false);
              bool upper = expected;
              for (int l = 0; l < k; ++l) {
                const bool lasso = (p[l] & 3) == (p[k] & 3) && holds_on_lasso(f, p, k, l);
                upper = upper || lasso;
                if (!mentions_input(f)) expected = expected || lasso;
              }
              const bool got = holds(t, p);
              ASSERT_TRUE(got ? upper : !expected) << print(f) << " k " << k;
            }
          }
      }
  sbmc_remove_loop_variable(enc, fsm);
}

TEST_F(SbmcTableauTest, PastDepth) {
  ASSERT_TRUE(build(kModel));
  struct Case {
    node_ptr f;
    unsigned int depth;
  };
  const Case cases[] = {
      {a(), 0},
      {no(b()), 0},
      {op(OP_GLOBAL, op(OP_PREC, a())), 1},
      {op(SINCE, op(OP_ONCE, a()), op(OP_PREC, op(OP_PREC, b()))), 3},
      {op(UNTIL, op(TRIGGERED, a(), b()), op(OP_NEXT, op(OP_HISTORICAL, b()))), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bmc_past_depth(c.f), c.depth) << print(c.f);
}

// Formulas as deep as a model can make them and long bounds are translated
// without exhausting the call stack.
TEST_F(SbmcTableauTest, DeepFormulasAndLongBounds) {
  ASSERT_TRUE(build(kModel));
  node_ptr f = a();
  for (int n = 0; n < 100000; ++n)
    f = op(n % 2 == 0 ? OR : AND, n % 3 == 0 ? b() : no(b()), f);
  EXPECT_NE(Bmc_SBMCTableau_GetNoLoop(fsm, op(OP_GLOBAL, op(OP_ONCE, f)), 2), nullptr);
  node_ptr g = op(UNTIL, a(), op(OP_HISTORICAL, b()));
  EXPECT_NE(Bmc_SBMCTableau_GetSingleLoop(fsm, g, 3000, 1), nullptr);
}

} // namespace
