// IC3Smt against z3's Horn engine on the generated linear families over
// the integers and the rationals (counters, lock-step and two-counter
// systems, ticket mutual exclusion, Fischer's protocol, random systems),
// safe and unsafe, with the defaults and with each switch of the preimage,
// the generaliser, semantic subsumption and the core's CTG on its own.
// Every invariant passes z3 and the witness checker; z3 replays every
// trace. WARDEX_IC3SMT_SCALE=k runs k times as many random systems and
// larger sizes of the other families.
#include "qrx/ic3/smt/IC3Smt.h"

#include "qrx_ic3/ic3_witness_z3.h"
#include "qrx_ic3/smt/lin_families.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using qrx::ic3::IC3Smt;
using qrx::ic3::OptionsManager;
using qrx_ic3_test::Cubes;
using qrx_ic3_test::LinSystem;

struct Instance {
  std::string name;
  const qrx_ic3_test::Family* family;
  bool reals;
  int size;
  bool safe;
};

int scale() {
  const char* s = std::getenv("WARDEX_IC3SMT_SCALE");
  const int k = s != nullptr ? std::atoi(s) : 1;
  return k > 1 ? k : 1;
}

std::vector<Instance> instances() {
  std::vector<Instance> out;
  const int k = scale();
  for (const qrx_ic3_test::Family& f : qrx_ic3_test::families()) {
    const bool random = std::string(f.name) == "random";
    const bool processes = std::string(f.name) == "ticket" || std::string(f.name) == "fischer";
    std::vector<int> sizes;
    if (random)
      for (int i = 0; i < 8 * k; ++i)
        sizes.push_back(i);
    else if (processes)
      sizes = k > 1 ? std::vector<int>{2, 3} : std::vector<int>{2};
    else
      for (int n = 2; n <= 2 + k; ++n)
        sizes.push_back(n);
    for (bool reals : {false, true}) {
      if ((reals && !f.reals) || (!reals && !f.ints)) continue;
      for (int n : sizes)
        for (bool safe : {true, false})
          out.push_back({std::string(f.name) + (reals ? " real " : " int ") + std::to_string(n) +
                             (random ? (safe ? "a" : "b") : (safe ? " safe" : " unsafe")),
                         &f, reals, random ? 2 * n + safe : n, safe});
    }
  }
  return out;
}

// z3's verdict per instance, found once for every switch.
int z3_verdict(const Instance& in) {
  static std::map<std::string, int> cache;
  auto it = cache.find(in.name);
  if (it != cache.end()) return it->second;
  static const std::string z3 = test_support::find_program({"z3"});
  static test_support::TempDir dir;
  LinSystem s(in.reals);
  in.family->make(s, in.size, in.safe);
  const int v = z3.empty() ? 2
                           : qrx_ic3_test::z3_horn_binary(z3, dir.path() + "/horn.smt2",
                                                          qrx_ic3_test::horn_script(s, 20000000));
  cache[in.name] = v;
  return v;
}

struct Switch {
  const char* name;
  std::function<void(OptionsManager&)> set;
  // Preimages are single model states: over the rationals a search may
  // block points of a continuum one by one, so only integer systems run.
  bool points = false;
};

const std::vector<Switch>& switches() {
  static const std::vector<Switch> all = {
      {"defaults", [](OptionsManager&) {}},
      {"preimage_use_qelim off",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_use_qelim = false; }, true},
      {"preimage_use_vts off",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_use_vts = false; }},
      {"preimage_diseq_mode 0",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_diseq_mode = 0; }},
      {"preimage_diseq_mode 1",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_diseq_mode = 1; }},
      {"preimage_diseq_mode 2",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_diseq_mode = 2; }},
      {"preimage_qelim_maxpivots 0",
       [](OptionsManager& o) { o.ic3smt.preimage.preimage_qelim_maxpivots = 0; }},
      {"cube_semsub off", [](OptionsManager& o) { o.ic3smt.cube_semsub = false; }},
      {"use_ctg", [](OptionsManager& o) { o.ic3core.use_ctg = true; }},
      {"cubegen_use_itp off",
       [](OptionsManager& o) { o.ic3smt.generalizer.cubegen_use_itp = false; }},
  };
  return all;
}

class IC3SmtHorn : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IC3SmtHorn, AgreesWithZ3AndItsWitnessesHold) {
  const Switch& sw = switches()[GetParam()];
  SCOPED_TRACE(sw.name);
  qrx_ic3_test::Z3Session z3;
  int solved = 0, safe = 0, total = 0;
  for (const Instance& in : instances()) {
    SCOPED_TRACE(in.name);
    if (sw.points && in.reals) continue;
    const int expected = z3_verdict(in);
    if (expected == 2) continue;
    ++total;
    LinSystem s(in.reals);
    in.family->make(s, in.size, in.safe);
    OptionsManager opts;
    sw.set(opts);
    // A frame bound keeps a diverging search finite; its answer is 2.
    opts.ic3core.max_frames = 40;
    qrx::Logger logger;
    IC3Smt prover(&logger, &s.model, &opts);
    const qrx::lbool r = prover.prove(0);
    if (r == 2) continue;
    ++solved;
    ASSERT_EQ(r, expected == 1 ? 0 : 1);
    if (r == 0) {
      ++safe;
      Cubes inv;
      ASSERT_TRUE(prover.get_final_invariant(&inv));
      qrx_ic3_test::check_invariant(s.model, inv, z3);
    } else {
      Cubes trace;
      ASSERT_EQ(prover.get_counterexample_trace(&trace), -1);
      qrx_ic3_test::check_trace(s.model, trace, z3);
    }
  }
  EXPECT_GE(solved, total - total / 10) << "solved " << solved << " of " << total;
  EXPECT_GT(safe, total / 5);
  EXPECT_GT(solved - safe, total / 5);
}

INSTANTIATE_TEST_SUITE_P(Switches, IC3SmtHorn, ::testing::Range<std::size_t>(0, switches().size()));

} // namespace
