// Time frames with their own variables for the interpolation engines: the
// frame variables, the relational steps, and the way back to the model's
// variables.
#include <gtest/gtest.h>

#include <set>

#include "support/aiger_models.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/itp/ItpUnroll.h"
#include "tenic3/itp/itp_check.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"

using tenic3::AigManager;
using tenic3::ItpUnroll;
using tenic3::Model;
using namespace tenic3_test;

namespace {

// Input 1, latch 2 (next: input), latch 3 (next: itself).
const char* kSmall = "aag 3 1 2 0 0 1\n2\n4 2\n6 6\n4\n";

TEST(ItpUnroll, FrameVariables) {
  LoadedModel loaded = load_model(kSmall);
  Model& m = *loaded.model;
  const int next_index = m.next_var_index;
  ItpUnroll u(&m);
  AigManager* t = u.target();
  const unsigned long x = m.aig_mgr->aig_var(1), l = m.aig_mgr->aig_var(2);

  EXPECT_EQ(u.unroll(l, 0), t->aig_var(2));
  EXPECT_EQ(u.unroll(x, 0), t->aig_var(1));
  const unsigned long l3 = u.unroll(l, 3);
  EXPECT_TRUE(AigManager::aig_is_leaf(l3));
  EXPECT_GE(AigManager::aig_var_index(l3), next_index);
  EXPECT_EQ(u.unroll(l, 3), l3);
  EXPECT_NE(u.unroll(x, 3), u.unroll(x, 2));
  // Relational: the next-state variable at frame 2 is the latch at frame 3,
  // not its next-state function.
  EXPECT_EQ(u.unroll(m.next(l), 2), l3);
  EXPECT_NE(u.unroll(l, 1), u.unroll(x, 0));
  EXPECT_EQ(u.unroll(AigManager::aig_not(l), 3), AigManager::aig_not(l3));
  EXPECT_EQ(u.unroll(m.aig_mgr->aig_true(), 2), t->aig_true());
  // The model's own manager and index counter are untouched.
  EXPECT_EQ(m.next_var_index, next_index);
}

TEST(ItpUnroll, TransitionFramesShareTheStateOfTheCut) {
  test_support::GeneratedModel g = test_support::generate("fifo", 3, true, false);
  Model m(nullptr);
  ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
  ItpUnroll u(&m);
  const std::set<int> s0 = aig_support(u.unroll(m.trans_relation(), 0));
  const std::set<int> s1 = aig_support(u.unroll(m.trans_relation(), 1));
  std::set<int> common, cut;
  for (int v : s0)
    if (s1.count(v)) common.insert(v);
  for (unsigned long v : m.statevars())
    cut.insert(AigManager::aig_var_index(u.unroll(v, 1)));
  EXPECT_EQ(common, cut);
}

TEST(ItpUnroll, BackToTheModel) {
  for (const std::string& family : test_support::model_families()) {
    SCOPED_TRACE(family);
    test_support::GeneratedModel g = test_support::generate(family, 3, false, false);
    Model m(nullptr);
    ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
    AigManager& mm = *m.aig_mgr;
    ItpUnroll u(&m);
    const unsigned long bad = AigManager::aig_not(m.prop_formula(0));
    // Formulas over state variables and inputs come back equivalent.
    unsigned long mix = mm.aig_true();
    for (unsigned long v : m.statevars())
      mix = AigManager::aig_not(mm.aig_and(AigManager::aig_not(mix), v));
    for (unsigned long f : {bad, m.init_relation(), mix, mm.aig_and(bad, mix)})
      for (int k : {0, 2}) {
        EXPECT_TRUE(u.debug_check_base(f, k));
        EXPECT_TRUE(u.debug_check_unroll(f, 1, 4));
      }
    EXPECT_EQ(u.base(u.unroll(mm.aig_true(), 3)), mm.aig_true());
    const unsigned long b2 = u.base(u.unroll(bad, 2));
    EXPECT_TRUE(aig_equivalent(mm, b2, bad));
    // The transition relation unrolls consistently, but its next-state
    // variables come back as current-state ones.
    EXPECT_TRUE(u.debug_check_unroll(m.trans_relation(), 1, 4));
    EXPECT_FALSE(u.debug_check_base(m.next(m.statevars()[0]), 2));
  }
}

} // namespace
