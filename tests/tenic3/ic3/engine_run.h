// One run of an engine made by the factory on a generated model, and the
// checks of what it hands out on the concrete model: a counterexample
// replays on the AIGER record, an invariant passes the library's checker.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libs/aiger/aiger.h"
#include "support/aiger_models.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/proof/ProofChecker.h"
#include "tenic3/prover/Prover.h"

namespace tenic3_test {

struct EngineRun {
  tenic3::Verdict result = tenic3::Verdict::UNDECIDED;
  int loop = -2;
  tenic3::Prover::Trace trace;
  tenic3::Prover::Clauses invariant;
  bool has_invariant = false;
  // The fault of the trace's replay ("" when it reaches the bad state).
  std::string replay = "no trace";
  // The fault of the invariant's check ("" when every obligation holds).
  std::string invariant_check = "no invariant";
  tenic3::Stats stats;

  // The value of a statistic, "absent" without it.
  std::string stat(const std::string& name) const {
    for (const auto& [n, v] : stats)
      if (n == name) return v;
    return "absent";
  }
};

inline std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args)
    s += a + " ";
  return s;
}

// Runs the named engine on property 0 (a safety property) of the record,
// under `base` (the test's own back ends, say) with the arguments set.
inline EngineRun run_engine(const std::string& name, aiger* aig,
                            const std::vector<std::string>& args,
                            const tenic3::Options& base = tenic3::Options()) {
  tenic3::Options opts = base;
  opts.parse(args);
  tenic3::Model model(&opts);
  EXPECT_TRUE(model.init_from_aiger(aig));
  std::unique_ptr<tenic3::Prover> engine(tenic3::Prover::get(name, opts, &model, 0));
  EngineRun r;
  if (!engine) {
    ADD_FAILURE() << "no engine named " << name;
    return r;
  }
  r.result = engine->prove();
  r.loop = engine->get_counterexample_trace(&r.trace);
  if (r.loop == -1) r.replay = replay_safety(aig, aig->bad[0].lit, r.trace);
  r.has_invariant = engine->get_final_invariant(&r.invariant);
  if (r.has_invariant) {
    tenic3::InvarProofChecker checker;
    try {
      checker.check(opts, &model, 0, r.invariant);
      r.invariant_check = "";
    } catch (const tenic3::ProofChecker::invalid&) {
      r.invariant_check = "refused";
    }
  }
  r.stats = engine->get_stats();
  return r;
}

// The answer is `expected`, and what the run hands out passes its check:
// the trace of a failure replays, the invariant of a proof is accepted.
inline void expect_checked_answer(const EngineRun& r, tenic3::Verdict expected,
                                  const std::string& label) {
  EXPECT_EQ(r.result, expected) << label;
  if (r.result == tenic3::Verdict::VIOLATED) {
    EXPECT_EQ(r.loop, -1) << label;
    EXPECT_EQ(r.replay, "") << label;
  } else if (r.result == tenic3::Verdict::HOLDS) {
    EXPECT_EQ(r.loop, -2) << label;
    EXPECT_EQ(r.invariant_check, "") << label;
  }
}

// Calls check(model, answer) for every generated family, safe and unsafe,
// at each size (HOLDS for a safe model, VIOLATED for an unsafe one), under a
// trace that names the model.
inline void for_each_generated_model(
    const std::vector<unsigned>& sizes,
    const std::function<void(test_support::GeneratedModel&, tenic3::Verdict)>& check) {
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      for (unsigned n : sizes) {
        SCOPED_TRACE(family + " " + std::to_string(n) + (safe ? " safe" : " unsafe"));
        test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
        check(g, safe ? tenic3::Verdict::HOLDS : tenic3::Verdict::VIOLATED);
      }
}

} // namespace tenic3_test
