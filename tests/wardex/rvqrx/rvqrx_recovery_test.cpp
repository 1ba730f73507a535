// The SMT monitor after failures: a tableau that cannot be built, side
// engines that cannot be set up, and IC3-IPA runs that end without a
// proof leave the monitor in a state the next build or heartbeat recovers
// from.
#include "rvqrx_fixture.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <string>
#include <vector>

namespace {

TEST_F(RvQrxTest, FailedTableauBuildStoresNothingAndACorrectedPropertyBuilds) {
  model("MODULE main VAR x : integer;\nLTLSPEC G (x >= 0)\n");
  // The identifier is declared nowhere: flattening the tableau fails.
  Prop_ptr bad = Prop_create_partial(env, parse("G zz_undeclared"), Prop_Ltl);
  const int unwound = ErrorMgr_protect(
      TesselEnv_errors(env), [&] { QrxRV_build_monitor_from_prop(bad, 0, false, nullptr); });
  EXPECT_NE(unwound, 0);
  EXPECT_NE(printed().find("An error occured during tableau construction.\n"), std::string::npos);
  EXPECT_EQ(RV_find_monitor(env, bad), nullptr);
  EXPECT_EQ(RV_find_monitor(env, prop(0)), nullptr);
  QrxRV_monitor_ptr m = build(0, 0);
  EXPECT_EQ(RV_find_monitor(env, prop(0)), m);
  EXPECT_EQ(beat("x = 1"), "unknown\n");
  EXPECT_EQ(beat("x = -1"), "false\n");
  Prop_destroy(bad);
}

} // namespace

namespace {

// Only a proof that no fair run exists empties a side: the justice
// constraint can never hold, so the bounded search is undecided and the
// IC3-IPA run proves both sides empty.
TEST_F(RvQrxTest, ProofOfNoFairRunEmptiesTheSides) {
  model("MODULE main VAR x : integer;\nINVAR x >= 0 & x <= 3;\nJUSTICE x = 5;\n"
        "LTLSPEC G (x >= 0)\n");
  QrxRV_monitor_ptr m = build(0, 1);
  for (const char* obs : {"x = 0", "x = 1"}) {
    const std::string out = beat(obs);
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "error\n") << out;
    EXPECT_FALSE(m->infinite_state_flag1);
    EXPECT_FALSE(m->infinite_state_flag2);
    ASSERT_NE(m->side_pos, nullptr);
    EXPECT_EQ(m->side_pos->count, 0u); // folded before the IC3-IPA run, then not stepped
  }
}

// The image through a non-linear transition cannot be eliminated: the
// error unwinds out of the heartbeat and the side keeps what it had
// before the fold.
TEST_F(RvQrxTest, FailedFoldLeavesTheSideAsItWas) {
  model("MODULE main VAR x : integer; y : integer;\nINVAR x >= 0 & x <= 3;\n"
        "TRANS next(y) = x * y;\nLTLSPEC G (x >= 0)\n");
  QrxRV_monitor_ptr m = build(0, 1);
  const int unwound =
      ErrorMgr_protect(TesselEnv_errors(env), [&] { QrxRV_heartbeat(env, 0, flat("x = 1")); });
  EXPECT_NE(printed().find("Quantifier elimination failed"), std::string::npos);
  EXPECT_NE(unwound, 0);
  ASSERT_NE(m->side_pos, nullptr);
  QrxRV_nonemptiness_ptr side = m->side_pos;
  EXPECT_EQ(side->belief, qrx_rv_negate_past_vars(
                              m, FlatHierarchy_get_init(SexpFsm_get_hierarchy(m->fsm_pos_sexp))));
  EXPECT_EQ(side->count, 1u);
  EXPECT_EQ(NodeList_get_length(side->observations), 1);
  EXPECT_NE(side->engine, nullptr);
  EXPECT_NE(side->property, nullptr);
}

} // namespace
