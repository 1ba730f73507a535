// One run of a liveness engine on an AIGER record, as the liveness tests
// compare them: the answer, the lasso and whether it replays on the record,
// and the statistics.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

using tenic3::Verdict;

namespace tenic3_test {

struct LiveAnswer {
  tenic3::Verdict result;
  int loop;
  tenic3::Prover::Trace trace;
  std::string replay; // "" when a violation's lasso replays
  tenic3::Stats stats;
};

// Proves property prop of the record (the justice properties follow the
// bad-state properties) with the engine, the options given as switches.
inline LiveAnswer prove_live(aiger* aig, unsigned prop, const std::string& engine,
                             const std::vector<std::string>& args) {
  tenic3::Options o;
  o.parse(args);
  tenic3::Model m(&o);
  EXPECT_TRUE(m.init_from_aiger(aig));
  std::unique_ptr<tenic3::Prover> p(tenic3::Prover::get(engine, o, &m, prop));
  EXPECT_NE(p, nullptr) << engine;
  LiveAnswer r;
  r.result = p->prove();
  r.loop = p->get_counterexample_trace(&r.trace);
  if (r.result == Verdict::VIOLATED)
    r.replay = replay_lasso(aig, prop - aig->num_bad, r.trace, r.loop);
  r.stats = p->get_stats();
  return r;
}

// Records every bound an engine reports.
struct BoundRecorder : tenic3::Prover::SearchBoundCallback {
  mutable std::vector<unsigned> seen;
  void on_bound(unsigned b) const override { seen.push_back(b); }
};

} // namespace tenic3_test
