// IC3SmtAbs against z3's Horn engine on the generated linear families over
// the integers and the rationals, safe and unsafe, with the defaults and
// with each switch of the refiner and the abstraction. Every invariant
// (clauses over predicates) passes z3 and the witness checker on the
// concrete system; every trace is the refiner's concrete one and z3
// replays it. WARDEX_IC3SMT_SCALE=k runs k times as many random systems
// and larger sizes of the other families.
#include "qrx/ic3/abs/IC3SmtAbs.h"

#include "qrx_ic3/smt/lin_horn_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::ic3::IC3SmtAbs;
using qrx::ic3::OptionsManager;
using qrx_ic3_test::Cubes;
using qrx_ic3_test::LinSystem;

using qrx_ic3_test::Instance;
using qrx_ic3_test::Switch;

// The linear families and the families that mix Int and Real.
std::vector<Instance> instances() {
  const qrx_ic3_test::Family& mixed = qrx_ic3_test::mixed_families()[0];
  std::vector<Instance> out = qrx_ic3_test::instances();
  for (int n = 2; n <= 2 + qrx_ic3_test::scale(); ++n)
    for (bool safe : {true, false})
      out.push_back(
          {std::string(mixed.name) + " " + std::to_string(n) + (safe ? " safe" : " unsafe"), &mixed,
           false, n, safe});
  return out;
}
using qrx_ic3_test::z3_verdict;

const std::vector<Switch>& switches() {
  static const std::vector<Switch> all = {
      {"defaults", [](OptionsManager&) {}},
      {"refinement_mode 1", [](OptionsManager& o) { o.ic3ipa.refiner.refinement_mode = 1; }},
      {"refinement_mode 2", [](OptionsManager& o) { o.ic3ipa.refiner.refinement_mode = 2; }},
      {"refine_consider_trace off",
       [](OptionsManager& o) { o.ic3ipa.refiner.refine_consider_trace = false; }},
      {"refine_minimize_preds off",
       [](OptionsManager& o) { o.ic3ipa.refiner.refine_minimize_preds = false; }},
      {"abstract_bool_vars off", [](OptionsManager& o) { o.ic3ipa.abstract_bool_vars = false; }},
      {"max_init_preds 2", [](OptionsManager& o) { o.ic3ipa.refiner.max_init_preds = 2; }},
      {"add_initial_reset", [](OptionsManager& o) { o.ic3ipa.add_initial_reset = true; }},
  };
  return all;
}

class IC3SmtAbsHorn : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IC3SmtAbsHorn, AgreesWithZ3AndItsWitnessesHold) {
  qrx_ic3_test::run_against_z3<IC3SmtAbs>(instances(), switches()[GetParam()], 5);
}

// A second proof on one prover starts from a fresh predicate set: the
// labels of the first proof belong to a main solver that is gone.
TEST(IC3SmtAbs, StalePredicateLabelsOnASecondProof) {
  for (const Instance& in : instances()) {
    if (in.name.rfind("random", 0) == 0) continue;
    SCOPED_TRACE(in.name);
    const int expected = z3_verdict(in);
    if (expected == 2) continue;
    LinSystem s(in.reals);
    in.family->make(s, in.size, in.safe);
    OptionsManager opts;
    opts.ic3core.max_frames = 40;
    qrx::Logger logger;
    IC3SmtAbs prover(&logger, &s.model, &opts);
    const qrx::ic3::Verdict first = prover.prove(0);
    if (first == qrx::ic3::Verdict::UNKNOWN) continue;
    ASSERT_EQ(prover.prove(0), first);
  }
}

INSTANTIATE_TEST_SUITE_P(Switches, IC3SmtAbsHorn,
                         ::testing::Range<std::size_t>(0, switches().size()));

} // namespace
