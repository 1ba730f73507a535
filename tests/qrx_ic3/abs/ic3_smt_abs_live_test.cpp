// IC3SmtAbs on liveness properties ("eventually always p"): k-liveness with
// the counter and with stage variables against the explicit lasso search
// and the families known by construction, k-zeno on timed systems, the
// bound atoms as predicates, the maximum K, the errors of the other modes,
// the statistics and the progress line, and one k-liveness set-up per
// property.
#include "qrx/ic3/abs/IC3SmtAbs.h"

#include "qrx_ic3/abs/abs_stats.h"
#include "qrx_ic3/smt/live_families.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using qrx::ic3::IC3SmtAbs;
using qrx::ic3::OptionsManager;
using qrx::ic3::Prover;
using qrx_ic3_test::LiveSys;
using qrx_ic3_test::stat;

std::vector<std::string> stat_names(const Prover::Stats& st, std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t i = st.size() < n ? 0 : st.size() - n; i < st.size(); ++i)
    names.push_back(st[i].first);
  return names;
}

class IC3SmtAbsLive : public testing::TestWithParam<std::size_t> {};

TEST_P(IC3SmtAbsLive, AgreesWithTheExplicitLassoSearchAndTheFamiliesAndZ3ReplaysTheLassos) {
  const qrx_ic3_test::LiveConfig& c = qrx_ic3_test::live_configs()[GetParam()];
  qrx_ic3_test::check_config<IC3SmtAbs>(c, 104, 16, 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, IC3SmtAbsLive,
                         testing::Range<std::size_t>(0, qrx_ic3_test::live_configs().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return qrx_ic3_test::test_name(
                               qrx_ic3_test::live_configs()[info.param].name);
                         });

// Each bound is a predicate, as its positive atom: the counter bound
// K <= k, or the stage variable.
TEST(IC3SmtAbsLive, BoundAtomsArePredicates) {
  for (bool counter : {true, false}) {
    SCOPED_TRACE(counter ? "counter" : "stage variables");
    LiveSys s;
    qrx_ic3_test::live_families()[2].build(s); // unbounded counter: holds at K = 5
    OptionsManager opts;
    opts.live.klive_use_counter = counter;
    qrx::Logger logger;
    IC3SmtAbs p(&logger, &s.model, &opts);
    ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
    const int k = p.live_handler.k;
    ASSERT_GE(k, 2);
    const auto& preds = p.initializer.preds;
    if (counter) {
      const qrx::Term_* K = s.model.get_klive_data(0).counter;
      for (int i = 1; i <= k; ++i)
        EXPECT_EQ(preds.count(s.tm.make_leq(K, s.tm.make_number(i))), 1U) << "K <= " << i;
    } else {
      int stages = 0;
      for (const qrx::Term_* v : s.model.statevars())
        stages += preds.count(v) != 0 && v->get_symbol()->get_name().rfind(".{sv}", 0) == 0;
      EXPECT_EQ(stages, k);
    }
  }
}

// The error comes at the spurious counterexample that finds K at the
// maximum: the first bound is installed at initialisation.
TEST(IC3SmtAbsLive, MaximumKEndsTheProofWithItsError) {
  LiveSys s;
  qrx_ic3_test::live_families()[0].build(s); // ring: violated
  OptionsManager opts;
  opts.live.klive_max_k = 3;
  qrx::Logger logger;
  IC3SmtAbs p(&logger, &s.model, &opts);
  qrx_ic3_test::expect_max_k_error(p);
  EXPECT_EQ(p.live_handler.k, 3);
  EXPECT_EQ(p.live_handler.num_live_refinements, 3);
}

// k-zeno on the timed systems: frozen and capped time hold, advancing time
// reaches the maximum K; the condition and its scaled bound are predicates.
TEST(IC3SmtAbsLive, KZenoVerdictsAndItsPredicates) {
  for (const qrx_ic3_test::Timed& v : qrx_ic3_test::timed())
    for (int increment : {-1, 2}) {
      SCOPED_TRACE(std::string(v.name) + ", increment " + std::to_string(increment));
      LiveSys s;
      qrx_ic3_test::build_timed(s, v);
      OptionsManager opts;
      opts.live.kzeno_increment = increment;
      opts.live.kzeno_increment_frequency = 0;
      opts.live.klive_max_k = 3;
      qrx::Logger logger;
      IC3SmtAbs p(&logger, &s.model, &opts);
      if (v.violated)
        qrx_ic3_test::expect_max_k_error(p);
      else
        EXPECT_EQ(qrx_ic3_test::prove_or_error(p), 0);
      const qrx::ic3::IC3SmtAbsLiveHandler& h = p.live_handler;
      ASSERT_NE(h.kzeno_condition, nullptr);
      const auto& preds = p.initializer.preds;
      EXPECT_EQ(preds.count(h.kzeno_condition), 1U);
      const qrx::Term_* e =
          s.tm.make_equal(h.klive_data.bound_var,
                          s.tm.make_times(s.tm.make_number(h.kzeno_increment), h.klive_data.bound));
      EXPECT_EQ(preds.count(e), 1U);
      EXPECT_EQ(preds.count(s.tm.make_leq(h.klive_data.counter, s.tm.make_number(h.k))), 1U);
    }
}

// Liveness to safety confirms the lasso of the ring; live.mode 0 checks p as an invariant whose
// failure is a failed refinement. The statistics end in the figures of each mode.
TEST(IC3SmtAbsLive, ErrorsAndStatisticsOfTheModes) {
  struct Case {
    int mode;
    int code; // 0: proved, 1: violated, else the error's code
    const char* message;
    std::vector<std::string> tail;
  };
  const std::vector<Case> cases = {
      {2,
       0,
       "",
       {"num_predicates", "num_refinements", "refinement_time", "num_liveness_refinements",
        "liveness_refinement_time", "liveness_klive_reached_k"}},
      {1,
       1,
       "",
       {"num_predicates", "num_refinements", "refinement_time", "num_liveness_predicates",
        "num_liveness_rankrels", "num_liveness_refinements", "liveness_refinement_time"}},
      {0,
       -5,
       "live refinement failure",
       {"num_predicates", "num_refinements", "refinement_time", "num_liveness_refinements",
        "liveness_refinement_time"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    LiveSys s;
    qrx_ic3_test::live_families()[c.code == 0 ? 1 : 0].build(s);
    OptionsManager opts;
    opts.live.mode = c.mode;
    qrx::Logger logger;
    IC3SmtAbs p(&logger, &s.model, &opts);
    if (c.code >= 0) {
      EXPECT_EQ(static_cast<int>(p.prove(0)), c.code);
    } else {
      try {
        p.prove(0);
        ADD_FAILURE() << "no error";
      } catch (const Prover::error& e) {
        EXPECT_EQ(e.get_code(), c.code);
        EXPECT_EQ(e.get_message(), c.message);
      }
    }
    const Prover::Stats st = p.get_stats();
    EXPECT_EQ(stat_names(st, c.tail.size()), c.tail);
    EXPECT_EQ(stat(st, "num_liveness_refinements"),
              std::to_string(p.live_handler.num_live_refinements));
    if (c.mode == 2) {
      EXPECT_EQ(stat(st, "liveness_klive_reached_k"), std::to_string(p.live_handler.k));
    }
  }
}

TEST(IC3SmtAbsLive, ProgressLineEndsInPredicatesAndRefinements) {
  LiveSys s;
  qrx_ic3_test::live_families()[2].build(s);
  OptionsManager opts;
  qrx_ic3_test::expect_progress_tail(s.model, opts);
}

// The k-liveness data are made by the first proof of the property; a later
// proof (by the same prover or another) reads them instead of adding a
// second counter.
TEST(IC3SmtAbsLive, SecondKLivenessSetUp) {
  LiveSys s;
  qrx_ic3_test::live_families()[1].build(s);
  OptionsManager opts;
  qrx::Logger logger;
  IC3SmtAbs p(&logger, &s.model, &opts);
  ASSERT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  const qrx::Term_* counter = s.model.get_klive_data(0).counter;
  const std::size_t vars = s.model.statevars().size();
  const qrx::Term_* trans = s.model.get_trans();
  EXPECT_EQ(p.prove(0), qrx::ic3::Verdict::HOLDS);
  IC3SmtAbs q(&logger, &s.model, &opts);
  EXPECT_EQ(q.prove(0), qrx::ic3::Verdict::HOLDS);
  EXPECT_EQ(s.model.get_klive_data(0).counter, counter);
  EXPECT_EQ(s.model.statevars().size(), vars);
  EXPECT_EQ(s.model.get_trans(), trans);
}

} // namespace
