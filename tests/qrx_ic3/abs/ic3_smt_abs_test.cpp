// IC3SmtAbs on small systems: its statistics, learnt information carried to
// a second prover, determinism and the refusal of liveness properties.
#include "qrx/ic3/abs/IC3SmtAbs.h"

#include "qrx_ic3/smt/lin_families.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::ic3::IC3SmtAbs;
using qrx::ic3::OptionsManager;
using qrx::ic3::Prover;
using Cubes = qrx::ic3::Prover::Cubes;
using qrx_ic3_test::LinSystem;

std::string text(LinSystem& s, const Cubes& cubes) {
  std::ostringstream out;
  out << qrx::ic3::outcubelist{&s.model, &cubes};
  return out.str();
}

std::string stat(const Prover::Stats& st, const std::string& name) {
  for (const auto& [n, v] : st)
    if (n == name) return v;
  return "";
}

TEST(IC3SmtAbs, StatisticsEndWithPredicatesAndRefinements) {
  LinSystem s(false);
  qrx_ic3_test::counter_family(s, 3, true);
  OptionsManager opts;
  qrx::Logger logger;
  IC3SmtAbs p(&logger, &s.model, &opts);
  ASSERT_EQ(p.prove(0), 0);
  const Prover::Stats st = p.get_stats();
  ASSERT_GE(st.size(), 3U);
  const std::vector<std::string> tail = {st[st.size() - 3].first, st[st.size() - 2].first,
                                         st[st.size() - 1].first};
  EXPECT_EQ(tail,
            (std::vector<std::string>{"num_predicates", "num_refinements", "refinement_time"}));
  EXPECT_GT(std::stoi(stat(st, "num_predicates")), 0);
}

// The invariant and the predicates of one proof let a second prover on the
// model prove it without a refinement.
TEST(IC3SmtAbs, LearntInformationCarriesClausesAndPredicates) {
  LinSystem s(false);
  qrx_ic3_test::twocounter_family(s, 4, true);
  OptionsManager opts;
  qrx::Logger logger;
  IC3SmtAbs first(&logger, &s.model, &opts);
  ASSERT_EQ(first.prove(0), 0);
  ASSERT_GT(std::stoi(stat(first.get_stats(), "num_refinements")), 0);
  std::unique_ptr<Prover::LearntInfo> info(first.get_learnt_info());
  auto* abs = dynamic_cast<qrx::ic3::IC3SmtAbsLearntInfo*>(info.get());
  ASSERT_NE(abs, nullptr);
  EXPECT_FALSE(abs->clauses.empty());
  const std::size_t npreds = abs->predicates.size();
  EXPECT_GT(npreds, 0U);
  IC3SmtAbs second(&logger, &s.model, &opts);
  second.set_learnt_info(info.get());
  ASSERT_EQ(second.prove(0), 0);
  EXPECT_EQ(stat(second.get_stats(), "num_refinements"), "0");
  EXPECT_GE(static_cast<std::size_t>(std::stoi(stat(second.get_stats(), "num_predicates"))),
            npreds);
}

// Two runs on models built the same way give the same invariant or trace,
// predicate for predicate.
TEST(IC3SmtAbs, RunsAreDeterministic) {
  for (const qrx_ic3_test::Family& f : qrx_ic3_test::families())
    for (bool safe : {true, false}) {
      SCOPED_TRACE(std::string(f.name) + (safe ? " safe" : " unsafe"));
      std::string out[2];
      for (std::string& o : out) {
        LinSystem s(!f.ints);
        f.make(s, 2, safe);
        OptionsManager opts;
        opts.ic3core.max_frames = 40;
        qrx::Logger logger;
        IC3SmtAbs p(&logger, &s.model, &opts);
        const qrx::lbool r = p.prove(0);
        Cubes w;
        if (r == 0) p.get_final_invariant(&w);
        if (r == 1) p.get_counterexample_trace(&w);
        o = std::to_string(r) + text(s, w);
      }
      EXPECT_EQ(out[0], out[1]);
    }
}

TEST(IC3SmtAbs, RefusesLivenessProperties) {
  LinSystem s(false);
  qrx_ic3_test::counter_family(s, 2, true);
  s.model.properties()[0].prop_kind = qrx::ic3::Property::LIVENESS;
  OptionsManager opts;
  qrx::Logger logger;
  IC3SmtAbs p(&logger, &s.model, &opts);
  try {
    p.prove(0);
    FAIL() << "no error";
  } catch (const Prover::error& e) {
    EXPECT_EQ(e.get_message(), "IC3-IPA proves only invariant properties");
    EXPECT_EQ(e.get_code(), -1);
  }
}

} // namespace
