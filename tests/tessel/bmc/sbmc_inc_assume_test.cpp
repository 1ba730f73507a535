// Incremental SBMC under assumptions on the initial state, on the two-state
// model (x toggles, starting false): the verdict, and which assumptions the
// completeness proof reports as used.
#include "bmc_env_fixture.h"

#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/UStringMgr.h"

#include <string>
#include <vector>

namespace {

const char* kModel = "MODULE main\nVAR x : boolean;\n"
                     "ASSIGN init(x) := FALSE; next(x) := !x;\n"
                     "LTLSPEC G x\nLTLSPEC G (x -> X !x)\nLTLSPEC F x\n";

class SbmcIncAssumeTest : public BmcEnvTest<> {
protected:
  node_ptr x() {
    NodeMgr_ptr nodes = TesselEnv_nodes(env);
    node_ptr atom = NodeMgr_find_node(
        nodes, ATOM,
        reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env), "x")), Nil);
    return NodeMgr_find_node(nodes, DOT, Nil, atom);
  }
  node_ptr not_x() { return NodeMgr_find_node(TesselEnv_nodes(env), NOT, x(), Nil); }
};

TEST_F(SbmcIncAssumeTest, VerdictsAndUsedAssumptions) {
  ASSERT_TRUE(load(kModel)) << printed();
  struct Case {
    const char* what;
    int prop;
    bool assume_x; // the assumption x, else !x
    Prop_Status verdict;
    bool used_written;
  };
  const Case cases[] = {
      // x contradicts the initial state: G x holds vacuously, by that assumption.
      {"G x under x", 0, true, Prop_True, true},
      // The proof of a true property needs the simple paths: all assumptions.
      {"G (x -> X !x) under !x", 1, false, Prop_True, true},
      // A counterexample: nothing is reported.
      {"G x under !x", 0, false, Prop_False, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prop_set_status(prop(c.prop), Prop_Unchecked);
    Slist_ptr assumptions = Slist_create();
    node_ptr a = c.assume_x ? x() : not_x();
    Slist_push(assumptions, a);
    Slist_ptr used = nullptr;
    EXPECT_EQ(Sbmc_zigzag_incr_assume(env, prop(c.prop), 6, true, true, assumptions, &used), 0);
    EXPECT_EQ(Prop_get_status(prop(c.prop)), c.verdict) << printed();
    ASSERT_EQ(used != nullptr, c.used_written);
    if (used != nullptr) {
      ASSERT_EQ(Slist_get_size(used), 1);
      EXPECT_EQ(static_cast<node_ptr>(Slist_top(used)), a);
      Slist_destroy(used);
    }
    Slist_destroy(assumptions);
  }
  printed();
}

} // namespace
