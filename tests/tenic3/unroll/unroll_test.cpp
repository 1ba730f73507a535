// Time frames of a model: the unroller's variables and its agreement with
// simulation.
#include <gtest/gtest.h>

#include "tenic3/model/model_fixture.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/unroll/ModelUnroll.h"

using tenic3::AigManager;
using tenic3::Model;
using tenic3::ModelUnroll;
using namespace tenic3_test;

namespace {

// Input 1, latch 2 (next: input), latch 3 (next: itself).
const char* kSmall = "aag 3 1 2 0 0 1\n2\n4 2\n6 6\n4\n";

TEST(ModelUnroll, VariablesPerFrame) {
  for (bool own : {false, true}) {
    SCOPED_TRACE(own);
    LoadedModel loaded = load_model(kSmall);
    Model& m = *loaded.model;
    const int next_index = m.next_var_index;
    ModelUnroll u(&m, own);
    AigManager* t = u.target();
    unsigned long x = m.aig_mgr->aig_var(1), l = m.aig_mgr->aig_var(2), s = m.aig_mgr->aig_var(3);

    EXPECT_EQ(u.unroll(l, 0), t->aig_var(2));
    if (!own) {
      EXPECT_EQ(u.unroll(l, 0), l);
    }
    EXPECT_EQ(u.unroll(x, 0), t->aig_var(1));
    unsigned long x1 = u.unroll(x, 1), x2 = u.unroll(x, 2);
    EXPECT_NE(x1, x2);
    EXPECT_NE(x1, t->aig_var(1));
    EXPECT_GE(AigManager::aig_var_index(x1), next_index);
    EXPECT_EQ(u.unroll(x, 1), x1);
    EXPECT_EQ(u.unroll(x, 2), x2);
    EXPECT_EQ(m.next_var_index, own ? next_index : next_index + 2);
    // The latch at frame 2 is the input at frame 1; negation carries through.
    EXPECT_EQ(u.unroll(l, 2), x1);
    EXPECT_EQ(u.unroll(AigManager::aig_not(l), 2), AigManager::aig_not(x1));
    // A latch that keeps its value is its frame-0 variable at every frame.
    EXPECT_EQ(u.unroll(s, 5), t->aig_var(3));
    EXPECT_EQ(u.unroll(m.aig_mgr->aig_true(), 3), t->aig_true());
    EXPECT_EQ(u.unroll(m.aig_mgr->aig_false(), 3), t->aig_false());
    // A variable that is neither input nor latch (here a next-state
    // variable) stands for itself at every frame.
    unsigned long n = m.next(l);
    int n_index = AigManager::aig_var_index(n);
    EXPECT_EQ(u.unroll(m.aig_mgr->aig_and(n, s), 4),
              t->aig_and(t->aig_var(n_index), t->aig_var(3)));
    // Released, it forgets its results: frame 0 and the latches come back
    // as they were, the inputs of later frames as new variables.
    u.release();
    EXPECT_EQ(u.unrolled(x, 1), 0u);
    EXPECT_EQ(u.unroll(l, 0), t->aig_var(2));
    EXPECT_EQ(u.unroll(s, 5), t->aig_var(3));
    const unsigned long x1_again = u.unroll(x, 1);
    EXPECT_NE(x1_again, x1);
    EXPECT_NE(x1_again, x2);
    EXPECT_EQ(u.unroll(l, 2), x1_again);
  }
}

// The bad-state formulas unrolled to frame k, evaluated with the initial
// latch values and the inputs of frames 0..k, agree with simulating k steps.
TEST(ModelUnroll, AgreesWithSimulation) {
  std::mt19937 rng(11);
  std::mt19937_64 words(12);
  for (int round = 0; round < 40; ++round) {
    std::string text = random_aag(rng, 1 + rng() % 3, 1 + rng() % 4, 1 + rng() % 10);
    SCOPED_TRACE(text);
    AigerPtr a = read_aiger_text(text);
    for (bool own : {false, true}) {
      Model m(nullptr);
      ASSERT_TRUE(m.init_from_aiger(a.get()));
      ModelUnroll u(&m, own);
      test_support::AigerSim sim(a.get());
      sim.reset(words());
      const int runs = 4;                          // bits of the simulation words checked
      std::vector<std::map<int, bool>> vars(runs); // variables of the target manager
      for (int r = 0; r < runs; ++r)
        for (unsigned i = 0; i < a->num_latches; ++i)
          vars[r][static_cast<int>(a->latches[i].lit / 2)] = (sim.latches()[i] >> r) & 1u;
      for (int k = 0; k < 6; ++k) {
        std::vector<uint64_t> in = test_support::random_inputs(a.get(), words);
        for (unsigned i = 0; i < a->num_inputs; ++i) {
          int idx = AigManager::aig_var_index(u.unroll(m.inputs()[i], k));
          for (int r = 0; r < runs; ++r)
            vars[r][idx] = (in[i] >> r) & 1u;
        }
        sim.step(in);
        for (unsigned b = 0; b < a->num_bad; ++b) {
          unsigned long f = u.unroll(AigManager::aig_not(m.properties()[b].formula), k);
          for (int r = 0; r < runs; ++r)
            ASSERT_EQ(eval_lit(f, vars[r]), static_cast<bool>((sim.bad()[b] >> r) & 1u))
                << "bad " << b << " frame " << k << " own " << own << " run " << r;
        }
      }
    }
  }
}

} // namespace
