// IC3Sat against an explicit-state search on Boolean systems: the generated
// families of the AIG engines' tests and random circuits of up to 14
// latches, safe and unsafe, with the default options and with each switch of
// the core on its own. Every invariant passes z3 and the witness checker,
// every trace is replayed by both; on a smaller sample berkeley-abc's pdr
// gives the same answers on the binary AIGER files of the same circuits.
#include "qrx/ic3/sat/IC3Sat.h"

#include "qrx_ic3/ic3_push_witnesses.h"
#include "qrx_ic3/sat/boolean_models.h"
#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::ic3::IC3Sat;
using qrx::ic3::OptionsManager;
using qrx_ic3_test::BoolSystem;
using qrx_ic3_test::Cubes;
using qrx_ic3_test::Z3Session;

struct Model {
  std::string name;
  test_support::GeneratedModel g;
};

std::vector<Model> family_models(const std::vector<unsigned>& sizes) {
  std::vector<Model> out;
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      for (unsigned n : sizes)
        out.push_back({family + std::to_string(n) + (safe ? " safe" : " unsafe"),
                       test_support::generate(family, n, safe, false)});
  return out;
}

std::vector<Model> random_models(unsigned count, unsigned seed, bool uninit = true) {
  std::mt19937 rng(seed);
  std::vector<Model> out;
  for (unsigned k = 0; k < count; ++k) {
    const unsigned n = 3 + k % 12;
    const unsigned ni = 1 + k % 3;
    out.push_back({"random " + std::to_string(k) + " (" + std::to_string(n) + " latches)",
                   qrx_ic3_test::random_circuit(n, ni, rng, uninit)});
  }
  return out;
}

// Proves property 0 and checks the answer against safe, the invariant or
// the trace with z3 and the witness checker.
void prove_and_check(const Model& m, bool safe, const std::function<void(OptionsManager&)>& set,
                     Z3Session& z3) {
  SCOPED_TRACE(m.name);
  BoolSystem sys(m.g.aig.get());
  OptionsManager opts;
  set(opts);
  qrx::Logger logger;
  IC3Sat prover(&logger, &sys.model, &opts);
  const qrx::ic3::Verdict r = prover.prove(0);
  ASSERT_EQ(r, safe ? qrx::ic3::Verdict::HOLDS : qrx::ic3::Verdict::VIOLATED);
  if (safe) {
    Cubes inv;
    ASSERT_TRUE(prover.get_final_invariant(&inv));
    qrx_ic3_test::check_invariant(sys, inv, z3);
  } else {
    Cubes trace;
    ASSERT_EQ(prover.get_counterexample_trace(&trace), -1);
    qrx_ic3_test::check_trace(sys, trace, z3);
  }
}

struct Switch {
  const char* name;
  std::function<void(OptionsManager&)> set;
};

const std::vector<Switch>& switches() {
  static const std::vector<Switch> all = {
      {"defaults", [](OptionsManager&) {}},
      {"use_ctg", [](OptionsManager& o) { o.ic3core.use_ctg = true; }},
      {"use_relind off", [](OptionsManager& o) { o.ic3core.use_relind = false; }},
      {"genmodel_maxfail 0", [](OptionsManager& o) { o.ic3core.genmodel_maxfail = 0; }},
      {"indgen_maxiter 2", [](OptionsManager& o) { o.ic3core.indgen_maxiter = 2; }},
      {"short_cex", [](OptionsManager& o) { o.ic3core.short_cex = true; }},
      {"solve_approx_limit 1000", [](OptionsManager& o) { o.ic3core.solve_approx_limit = 1000; }},
  };
  return all;
}

// Propagation skips a cube whose push failed (in propagation, or in the
// push of a newly blocked cube) while no frame clause cut off the state of
// that query's model: at the end of a proof every kept state is still one
// of its level and every push propagation would skip still fails. (A clause
// that cut off a kept state without dropping it, the cube's own clause
// among them when relative induction is off, would leave a state outside
// the level, or a skipped cube that now goes up.)
// Proves property 0 of every model (families 3 and 6, random circuits of the
// seed) with each of the first switches, a bound left unreached, and hands
// each finished prover to the check.
void for_each_proof(unsigned seed, std::size_t switch_count,
                    const std::function<void(IC3Sat&, BoolSystem&)>& check) {
  std::vector<Model> models = family_models({3, 6});
  for (Model& m : random_models(24, seed))
    models.push_back(std::move(m));
  for (std::size_t s = 0; s < switch_count; ++s)
    for (const Model& m : models) {
      const Switch& sw = switches()[s];
      SCOPED_TRACE(m.name + ", " + sw.name);
      BoolSystem sys(m.g.aig.get());
      OptionsManager opts;
      sw.set(opts);
      qrx::Logger logger;
      IC3Sat prover(&logger, &sys.model, &opts);
      ASSERT_NE(prover.prove(0), qrx::ic3::Verdict::UNKNOWN);
      check(prover, sys);
    }
}

TEST(IC3SatPushes, EveryPushPropagationWouldSkipStillFails) {
  int skipped = 0;
  for_each_proof(5, 3, [&](IC3Sat& prover, BoolSystem&) {
    // The solver answers, not the kept steps.
    prover.core.drop_witnesses = false;
    skipped += qrx_ic3_test::expect_kept_pushes_fail(prover.core);
  });
  EXPECT_GT(skipped, 60);
}

// A blocking query without a wanted model (a drop, a push) that a kept step
// answers is not asked. At the end of a proof every kept step is still a
// step from a state of its level (its state not excluded there, the
// transition relation holding between its states), and the blocking query
// the step answers (of its successor's cube, one level up) is satisfiable
// for the solver too.
TEST(IC3SatDrops, EveryKeptStepAnswersAsTheSolver) {
  int answered = 0;
  for_each_proof(9, 2, [&](IC3Sat& prover, BoolSystem& sys) {
    qrx::ic3::IC3State& st = prover.core.state;
    const std::vector<qrx::ic3::IC3Core::KeptStep> steps = prover.core.kept_steps();
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const qrx::ic3::IC3Core::KeptStep& step = steps[i];
      if (step.level + 1 >= static_cast<int>(st.frames.size())) continue;
      SCOPED_TRACE("step " + std::to_string(i) + " of level " + std::to_string(step.level));
      EXPECT_FALSE(st.level_excludes(step.level, step.from));
      std::vector<qrx::TheoryLit> as = {~st.bad_label, ~st.init_label, st.trans_label};
      as.insert(as.end(), step.from.begin(), step.from.end());
      for (qrx::TheoryLit l : step.to)
        as.emplace_back(sys.model.next(l.atom()), l.negated());
      EXPECT_TRUE(st.solve(as, false));
      qrx::ic3::Cube d = step.to;
      std::sort(d.begin(), d.end(), qrx::ic3::cube_lt);
      if (prover.core.known_step(d, step.level + 1) == nullptr) continue;
      ++answered;
      qrx::ic3::Cube out;
      int level = 0;
      prover.core.drop_witnesses = false;
      EXPECT_EQ(prover.core.try_blocking(d, step.level + 1, &out, &level, false, nullptr),
                qrx::ic3::IC3Core::BlockingOutcome::PREDECESSOR);
      prover.core.drop_witnesses = true;
    }
  });
  EXPECT_GT(answered, 60);
}

class IC3SatExplicit : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IC3SatExplicit, AgreesWithTheExplicitSearchAndItsWitnessesHold) {
  const Switch& sw = switches()[GetParam()];
  SCOPED_TRACE(sw.name);
  Z3Session z3;
  std::vector<Model> models = family_models({2, 4});
  for (Model& m : random_models(36, 7))
    models.push_back(std::move(m));
  int safe_count = 0;
  for (const Model& m : models) {
    const bool safe = qrx_ic3_test::explicit_bad_depth(m.g.aig.get()) < 0;
    safe_count += safe;
    prove_and_check(m, safe, sw.set, z3);
  }
  EXPECT_GT(safe_count, 8);
  EXPECT_LT(safe_count, int(models.size()) - 8);
}

INSTANTIATE_TEST_SUITE_P(Switches, IC3SatExplicit,
                         ::testing::Range<std::size_t>(0, switches().size()));

TEST(IC3SatAbc, AgreesWithPdrOnTheBinaryAigerFiles) {
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty()) GTEST_SKIP() << "berkeley-abc is not installed";
  test_support::TempDir dir;
  Z3Session z3;
  std::vector<Model> models = family_models({3});
  for (Model& m : random_models(8, 11, false))
    models.push_back(std::move(m));
  int k = 0;
  for (Model& m : models) {
    SCOPED_TRACE(m.name);
    const std::string file = dir.path() + "/m" + std::to_string(k++) + ".aig";
    ASSERT_TRUE(aiger_open_and_write_to_file(m.g.aig.get(), file.c_str()));
    const test_support::RunResult r =
        test_support::run_program({abc, "-c", "read " + file + "; pdr"});
    const bool proved = r.output.find("Property proved") != std::string::npos;
    const bool asserted = r.output.find("asserted in frame") != std::string::npos;
    ASSERT_TRUE(proved != asserted) << r.output;
    prove_and_check(
        m, proved, [](OptionsManager&) {}, z3);
  }
}

} // namespace
