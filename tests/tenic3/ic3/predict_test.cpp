// Lemma prediction and the good lemma orders: they change no answer of IC3
// (or of IC3 over the abstraction) on the generated families, agree with
// berkeley-abc's pdr, and their counterexamples and invariants pass the
// checks on the concrete model; prediction counts its attempts and
// successes; parent lemmas, rewards and the counterexamples to propagation
// are collected as the generalisers rely on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/ic3/ic3_test_access.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/engine_run.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/abc_oracle.h"
#include "tenic3/options/Options.h"

using tenic3::Verdict;

using tenic3::AigManager;
using tenic3::Cube;
using tenic3::FrameCube;
using tenic3::IC3;
using tenic3::Model;
using tenic3::Options;
using namespace tenic3_test;

namespace {

struct Setting {
  std::string engine;
  std::vector<std::string> args;
};

const std::vector<Setting>& settings() {
  static const std::vector<Setting> s = {
      {"ic3", {"-ic3-indgen-predict", "1"}},
      {"ic3", {"-ic3-indgen-predict", "1", "-ic3-unroll", "0"}},
      {"ic3", {"-ic3-indgen-predict", "1", "-ic3-indgen-mic", "1", "-seed", "3"}},
      {"ic3", {"-ic3-indgen-order", "3"}},
      {"ic3", {"-ic3-indgen-order", "4", "-ic3-unroll", "0"}},
      {"ic3", {"-ic3-indgen-order", "5", "-ic3-indgen-mic", "1"}},
      {"ic3", {"-ic3-indgen-order", "4", "-ic3-indgen-mic", "1", "-ic3-indgen-mic-ctg", "0"}},
      {"ic3", {"-ic3-indgen-predict", "1", "-ic3-indgen-order", "3", "-ic3-indgen-mic", "1"}},
      {"ic3",
       {"-ic3-indgen-predict", "1", "-ic3-indgen-order", "5", "-ic3-single-trans-solver", "0"}},
      {"aic3", {"-ic3-indgen-predict", "1", "-ic3-indgen-order", "3"}},
      {"aic3", {"-ic3-indgen-predict", "1", "-aic3-ref-bmc", "0", "-ic3-unroll", "0"}},
  };
  return s;
}

unsigned counter(const EngineRun& r, const std::string& name) {
  const std::string v = r.stat(name);
  return v == "absent" ? 0u : static_cast<unsigned>(std::stoul(v));
}

TEST(IC3PredictTest, PredictionAndGoodLemmasChangeNoAnswer) {
  unsigned calls = 0, good = 0;
  for (const Setting& setting : settings())
    for_each_generated_model({3u, 4u, 6u}, [&](test_support::GeneratedModel& g, Verdict expected) {
      const std::string label = setting.engine + " " + joined(setting.args);
      const EngineRun r = run_engine(setting.engine, g.aig.get(), setting.args);
      expect_checked_answer(r, expected, label);
      const bool predict = setting.args[1] == "1";
      EXPECT_EQ(r.stat("num_indgen_predict_calls") != "absent", predict) << label;
      EXPECT_EQ(r.stat("indgen_predict_time") != "absent", predict) << label;
      EXPECT_LE(counter(r, "num_indgen_predict_good"), counter(r, "num_indgen_predict_calls"));
      calls += counter(r, "num_indgen_predict_calls");
      good += counter(r, "num_indgen_predict_good");
    });
  // Prediction ran, and some of its lemmas were taken.
  EXPECT_GT(calls, 0u);
  EXPECT_GT(good, 0u);
}

TEST(IC3PredictTest, AgreesWithAbcPdr) {
  const bool ran =
      for_each_family_with_pdr({5u, 8u}, [](test_support::GeneratedModel& g, Verdict expected) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-ic3-indgen-predict", "1"},
              {"-ic3-indgen-order", "3"},
              {"-ic3-indgen-order", "4"},
              {"-ic3-indgen-order", "5"}})
          for (const char* seed : {"1", "42"}) {
            std::vector<std::string> with_seed = args;
            with_seed.insert(with_seed.end(), {"-seed", seed});
            expect_checked_answer(run_engine("ic3", g.aig.get(), with_seed), expected,
                                  joined(with_seed));
          }
      });
  if (!ran) GTEST_SKIP() << "berkeley-abc is not installed";
}

// An initialised engine over a FIFO, whose frames the tests fill by hand.
struct Fixture {
  Options opts;
  test_support::GeneratedModel g = test_support::generate("fifo", 3, true, false);
  std::unique_ptr<Model> model;
  std::unique_ptr<IC3> ic3;

  explicit Fixture(const std::vector<std::string>& args) {
    opts.parse(args);
    model = std::make_unique<Model>(&opts);
    EXPECT_TRUE(model->init_from_aiger(g.aig.get()));
    ic3 = std::make_unique<IC3>(opts, model.get(), 0);
    ic3->initialize();
    ic3->new_frame();
    ic3->new_frame();
  }
  unsigned long latch(std::size_t i) const { return model->statevars().at(i); }
};

// Without a good lemma order `parents` collects nothing unless asked for
// all; with one it takes the first parent and then only parents no larger
// than the last collected; with `all` every parent in frame order.
TEST(IC3PredictTest, ParentLemmas) {
  for (const char* order : {"0", "1", "2", "3", "4", "5"}) {
    SCOPED_TRACE(std::string("order ") + order);
    Fixture f({"-ic3-indgen-order", order});
    IC3& e = *f.ic3;
    const unsigned long a = f.latch(0), b = f.latch(1), c = f.latch(2), d = f.latch(3);
    const Cube cube = {a, AigManager::aig_not(b), c};
    auto& frame = tenic3::IC3TestAccess::frames(e)[1];
    frame.push_back(FrameCube({a, AigManager::aig_not(b)}));    // parent, first
    frame.push_back(FrameCube({a, AigManager::aig_not(b), c})); // parent, larger
    frame.push_back(FrameCube({b}));                            // opposite sign
    FrameCube dead({c});
    dead.active = false;
    frame.push_back(dead); // parent, smaller, inactive
    frame.push_back(FrameCube({a, d}));

    std::vector<Cube> all = {{1}};
    e.parents(cube, 1, all, true);
    EXPECT_EQ(all, (std::vector<Cube>{frame[0].lits, frame[1].lits, frame[3].lits}));

    const bool good = std::string("345").find(order) != std::string::npos;
    std::vector<Cube> best = {{1}};
    e.parents(cube, 1, best, false);
    if (!good) {
      EXPECT_EQ(best, (std::vector<Cube>{{1}})) << "left untouched";
      EXPECT_TRUE(e.parent(cube, 1).empty());
      continue;
    }
    ASSERT_EQ(best.size(), 2u);
    // Order C: decreasing average activity; c alone is more active.
    tenic3::IC3TestAccess::activity(e).of(c) = 5.0f;
    e.parents(cube, 1, best, false);
    EXPECT_EQ(best, (std::vector<Cube>{frame[3].lits, frame[0].lits}));
    const std::unordered_set<unsigned long> p = e.parent(cube, 1);
    EXPECT_EQ(p, (std::unordered_set<unsigned long>{c}));
    std::vector<Cube> none;
    e.parents(cube, 2, none, false);
    EXPECT_TRUE(none.empty());
  }
}

// Rewards decay every activity and count the cube, only under a good lemma
// order; diff_set keeps the cube's literals the state contradicts, in cube
// order; cube2aig gives equal literals for equal sequences.
TEST(IC3PredictTest, RewardsDifferencesAndKeys) {
  for (const char* order : {"1", "4"}) {
    Fixture f({"-ic3-indgen-order", order});
    IC3& e = *f.ic3;
    const unsigned long a = f.latch(0), b = f.latch(1), c = f.latch(2);
    tenic3::IC3TestAccess::activity(e).of(a) = 2.0f;
    tenic3::IC3TestAccess::activity(e).of(b) = 0.0f;
    e.reward({AigManager::aig_not(b)});
    if (std::string(order) == "1") {
      EXPECT_EQ(tenic3::IC3TestAccess::activity(e).of(a), 2.0f);
      EXPECT_EQ(tenic3::IC3TestAccess::activity(e).of(b), 0.0f);
    } else {
      EXPECT_EQ(tenic3::IC3TestAccess::activity(e).of(a), 2.0f * 0.99f);
      EXPECT_EQ(tenic3::IC3TestAccess::activity(e).of(b), 1.0f);
    }
    const Cube cube = {c, AigManager::aig_not(a), b};
    EXPECT_EQ(IC3::diff_set(cube, {a, b, AigManager::aig_not(c)}),
              (Cube{c, AigManager::aig_not(a)}));
    EXPECT_TRUE(IC3::diff_set(cube, {}).empty());
    EXPECT_EQ(e.cube2aig(cube), e.cube2aig(Cube(cube)));
    EXPECT_EQ(e.cube2aig({}), f.model->aig_mgr->aig_true());
  }
}

// Prediction skips a parent without a recorded counterexample to
// propagation; off, no successor is recorded and nothing is counted; on, a
// run records them and counts every attempt.
TEST(IC3PredictTest, CounterexamplesToPropagation) {
  {
    Fixture f({"-ic3-indgen-predict", "1"});
    IC3& e = *f.ic3;
    const unsigned long a = f.latch(0), b = f.latch(1);
    tenic3::IC3TestAccess::frames(e)[1].push_back(FrameCube({a}));
    Cube cube = {a, b};
    int level = 2;
    EXPECT_FALSE(e.generalize_predict(cube, level));
    EXPECT_EQ(cube, (Cube{a, b}));
    EXPECT_EQ(tenic3::IC3TestAccess::num_indgen_predict_calls(e), 1u);
    EXPECT_EQ(tenic3::IC3TestAccess::num_indgen_predict_good(e), 0u);
  }
  for (const char* predict : {"0", "1"}) {
    SCOPED_TRACE(std::string("predict ") + predict);
    Options opts;
    opts.parse({"-ic3-indgen-predict", predict, "-ic3-unroll", "0"});
    test_support::GeneratedModel g = test_support::generate("fifo", 5, true, false);
    Model model(&opts);
    ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
    IC3 e(opts, &model, 0);
    ASSERT_EQ(e.prove(), Verdict::HOLDS);
    std::size_t recorded = 0;
    for (const auto& frame : tenic3::IC3TestAccess::ctp_succ(e))
      recorded += frame.size();
    EXPECT_EQ(tenic3::IC3TestAccess::ctp_succ(e).size(), tenic3::IC3TestAccess::frames(e).size());
    if (predict[0] == '0') {
      EXPECT_EQ(recorded, 0u);
      EXPECT_EQ(tenic3::IC3TestAccess::num_indgen_predict_calls(e), 0u);
    } else {
      EXPECT_GT(recorded, 0u);
      EXPECT_GT(tenic3::IC3TestAccess::num_indgen_predict_calls(e), 0u);
    }
  }
}

} // namespace
