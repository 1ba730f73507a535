// Ternary evaluation against the bit-parallel AIGER simulator (binary runs
// agree; a known ternary value holds in every completion of the unknowns),
// its edge cases, and the cone-of-influence manager's filtering.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/model/COIManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/TernaryEvaluator.h"
#include "tenic3/model/model_fixture.h"

using tenic3::AigManager;
using tenic3::COIManager;
using tenic3::TernaryEvaluator;
namespace xbool = tenic3::xbool;
using namespace tenic3_test;

namespace {

const xbool::value F = xbool::FALSE, T = xbool::TRUE, X = xbool::UNKNOWN;

// Steps the evaluator and the simulator side by side from the initial
// states over random inputs, some of them unknown: in every step each latch
// and the property that the evaluator knows must have that value in all 64
// simulated runs, whose inputs complete the unknowns at random. Without
// unknowns everything is known.
TEST(TernaryEvaluatorTest, AgreesWithSimulationOnGeneratedFamilies) {
  std::mt19937_64 rng(3);
  for (const std::string& family : test_support::model_families())
    for (bool safe : {false, true})
      for (int unknown_percent : {0, 30}) {
        SCOPED_TRACE(family + (safe ? " safe" : " unsafe") + " unknowns " +
                     std::to_string(unknown_percent));
        test_support::GeneratedModel g = test_support::generate(family, 5, safe, false);
        tenic3::Model model(nullptr);
        ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
        aiger* a = g.aig.get();
        ASSERT_EQ(model.statevars().size(), a->num_latches);
        ASSERT_EQ(model.inputs().size(), a->num_inputs);
        test_support::AigerSim sim(a);
        TernaryEvaluator ev(&model);
        ev.eval(std::vector<xbool::value>(a->num_latches, X), {}, true);
        const unsigned long prop = model.properties()[0].formula;
        for (int step = 0; step < 12; ++step) {
          std::vector<uint64_t> words(a->num_inputs);
          std::vector<xbool::value> in(a->num_inputs);
          for (unsigned i = 0; i < a->num_inputs; ++i) {
            // Inputs in model order, matched to the record by variable index.
            unsigned rec = 0;
            while (a->inputs[rec].lit / 2 !=
                   static_cast<unsigned>(AigManager::aig_var_index(model.inputs()[i])))
              ++rec;
            if (static_cast<int>(rng() % 100) < unknown_percent) {
              in[i] = X;
              words[rec] = rng();
            } else {
              in[i] = rng() & 1 ? T : F;
              words[rec] = in[i] == T ? ~0ull : 0;
            }
          }
          sim.step(words);
          ev.set_inputs(in);
          const xbool::value p = ev.value_of(prop);
          if (unknown_percent == 0) {
            ASSERT_NE(p, X) << "step " << step;
          }
          if (p != X) {
            ASSERT_EQ(sim.bad()[0], p == T ? 0ull : ~0ull) << "step " << step;
          }
          for (unsigned j = 0; j < a->num_latches; ++j) {
            const unsigned long latch = model.statevars()[j];
            ASSERT_EQ(a->latches[j].lit / 2,
                      static_cast<unsigned>(AigManager::aig_var_index(latch)));
            const xbool::value v = ev.current_state()[j];
            ASSERT_EQ(ev.value_of(latch), v);
            if (unknown_percent == 0) {
              ASSERT_NE(v, X);
            }
            if (v != X) {
              ASSERT_EQ(sim.latches()[j], v == T ? ~0ull : 0ull)
                  << "latch " << j << " step " << step;
            }
          }
        }
      }
}

// Input x (v1), latches l (v2, next x & l, reset 0) and m (v3, next !x,
// uninitialised); output l & m.
const char* kTwoLatches = "aag 4 1 2 1 1\n2\n4 8 0\n6 3 6\n8\n8 2 4\n";

TEST(TernaryEvaluatorTest, EdgeCases) {
  LoadedModel l = load_model(kTwoLatches);
  tenic3::Model& m = *l.model;
  AigManager& mgr = *m.aig_mgr;
  const unsigned long x = mgr.aig_var(1), lat = mgr.aig_var(2), mm = mgr.aig_var(3);
  const unsigned long x_and_l = mgr.aig_and(x, lat);
  TernaryEvaluator ev(&m);

  // The ternary AND and negation table, through x & l.
  struct Case {
    xbool::value xv, lv, pos, neg;
  } cases[] = {{F, X, F, T}, {X, F, F, T}, {T, X, X, X}, {X, X, X, X}, {T, T, T, F}, {T, F, F, T}};
  for (const Case& c : cases) {
    ev.eval({c.lv, F}, {c.xv}, false);
    EXPECT_EQ(ev.value_of(x_and_l), c.pos) << c.xv << " " << c.lv;
    EXPECT_EQ(ev.value_of(AigManager::aig_not(x_and_l)), c.neg) << c.xv << " " << c.lv;
  }

  // use_init: a constant reset wins over the given value; an uninitialised
  // latch keeps it. The AND nodes keep the values of the given state.
  ev.eval({T, T}, {T}, true);
  EXPECT_EQ(ev.current_state(), (std::vector<xbool::value>{F, T}));
  EXPECT_EQ(ev.value_of(lat), F);
  EXPECT_EQ(ev.value_of(x_and_l), T);

  // A shorter state: one latch loaded and stepped.
  ev.eval({T}, {T}, false);
  ev.set_inputs({T});
  EXPECT_EQ(ev.current_state(), (std::vector<xbool::value>{T}));
  // A shorter input vector keeps the inputs' previous values.
  ev.eval({T, F}, {F}, false);
  ev.set_inputs({});
  EXPECT_EQ(ev.current_state(), (std::vector<xbool::value>{F, T}));

  // Right after construction the inputs are unknown.
  TernaryEvaluator fresh(&m);
  fresh.eval_default_inputs({T, T});
  EXPECT_EQ(fresh.value_of(x_and_l), X);
  fresh.set_inputs({});
  EXPECT_EQ(fresh.current_state(), (std::vector<xbool::value>{X, X}));
  EXPECT_EQ(fresh.value_of(mm), X);

  // A node made after construction reads false, in either sign.
  const unsigned long late = mgr.aig_and(x, mm);
  fresh.eval({T, T}, {T}, false);
  EXPECT_EQ(fresh.value_of(late), F);
  EXPECT_EQ(fresh.value_of(AigManager::aig_not(late)), T);
}

TEST(TernaryEvaluatorTest, ModelWithoutLatches) {
  LoadedModel l = load_model("aag 3 2 0 1 1\n2\n4\n6\n6 2 5\n");
  tenic3::Model& m = *l.model;
  const unsigned long g =
      m.aig_mgr->aig_and(m.aig_mgr->aig_var(1), AigManager::aig_not(m.aig_mgr->aig_var(2)));
  TernaryEvaluator ev(&m);
  ev.eval({}, {T, F}, true);
  EXPECT_TRUE(ev.current_state().empty());
  EXPECT_EQ(ev.value_of(g), T);
  ev.set_inputs({F});
  EXPECT_TRUE(ev.current_state().empty());
  EXPECT_EQ(ev.value_of(g), F);
}

// Input i (v1); latches a (v2, next a & i), b (v3, next b), c (v4, next
// b & c); bad a; constraint !c, or none.
const char* kConed = "aag 6 1 3 0 2 1 1\n2\n4 10\n6 6\n8 12\n4\n9\n10 4 2\n12 8 6\n";
const char* kConedFree = "aag 6 1 3 0 2 1\n2\n4 10\n6 6\n8 12\n4\n10 4 2\n12 8 6\n";

TEST(COIManagerTest, Filter) {
  for (bool constrained : {true, false}) {
    SCOPED_TRACE(constrained ? "constraint !c" : "no constraint");
    LoadedModel l = load_model(constrained ? kConed : kConedFree);
    tenic3::Model& m = *l.model;
    AigManager& mgr = *m.aig_mgr;
    const unsigned long i = mgr.aig_var(1), a = mgr.aig_var(2), b = mgr.aig_var(3),
                        c = mgr.aig_var(4);
    const std::vector<unsigned long> cube{a, AigManager::aig_not(b), AigManager::aig_not(c)};
    const std::vector<unsigned long> next_a{m.next_value(a)}, next_c{m.next_value(c)}, none;

    COIManager coi(&m);
    std::vector<unsigned long> work = cube;
    coi.filter(work, &next_a);
    EXPECT_EQ(work, cube) << "before init";
    coi.init(m.properties()[0].formula);
    coi.filter(work, nullptr);
    EXPECT_EQ(work, cube) << "without successor";

    struct Case {
      const std::vector<unsigned long>* succ;
      std::vector<unsigned long> kept;
    } cases[] = {
        {&next_a, constrained ? std::vector<unsigned long>{a, AigManager::aig_not(c)}
                              : std::vector<unsigned long>{a}},
        {&next_c, {AigManager::aig_not(b), AigManager::aig_not(c)}},
        {&none, constrained ? std::vector<unsigned long>{AigManager::aig_not(c)}
                            : std::vector<unsigned long>{}},
    };
    for (const Case& k : cases) {
      work = cube;
      coi.filter(work, k.succ);
      EXPECT_EQ(work, k.kept);
      // The sign of a literal does not matter.
      std::vector<unsigned long> flipped;
      for (unsigned long x : cube)
        flipped.push_back(AigManager::aig_not(x));
      coi.filter(flipped, k.succ);
      EXPECT_EQ(flipped.size(), k.kept.size());
    }

    // Cones are cached: asking again walks nothing.
    const unsigned long walks = coi.walks();
    work = cube;
    coi.filter(work, &next_a);
    EXPECT_EQ(coi.walks(), walks);

    COIManager::NodeSet cone;
    coi.get_coi({a}, true, cone);
    COIManager::NodeSet expected{AigManager::aig_positive(a), AigManager::aig_positive(i)};
    if (constrained) expected.insert(AigManager::aig_positive(c));
    EXPECT_EQ(cone, expected);
    cone.clear();
    coi.get_coi({}, false, cone);
    EXPECT_EQ(cone.size(), constrained ? 1u : 0u);
  }
}

} // namespace
