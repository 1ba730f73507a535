// The cases of the differential tests of the SMT provers against z3's Horn
// engine: the linear families at their sizes over the integers and the
// rationals, safe and unsafe, z3's verdict on each (found once per
// process), and the check of one proof's answer and witness.
// WARDEX_IC3SMT_SCALE=k runs k times as many random systems and larger
// sizes of the other families.
#pragma once

#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/Prover.h"

#include "qrx_ic3/ic3_witness_z3.h"
#include "qrx_ic3/smt/lin_families.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qrx_ic3_test {

struct Instance {
  std::string name;
  const Family* family;
  bool reals;
  int size;
  bool safe;
};

inline int scale() {
  const char* s = std::getenv("WARDEX_IC3SMT_SCALE");
  const int k = s != nullptr ? std::atoi(s) : 1;
  return k > 1 ? k : 1;
}

inline std::vector<Instance> instances() {
  std::vector<Instance> out;
  const int k = scale();
  for (const Family& f : families()) {
    const std::string name = f.name;
    // Seeded random systems: their sizes are seeds.
    const bool seeded = name == "adders" || name == "facts";
    const bool random = name == "random" || seeded;
    const bool processes = name == "ticket" || name == "fischer";
    std::vector<int> sizes;
    if (random)
      for (int i = 0; i < (seeded ? 5 : 8) * k; ++i)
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
inline int z3_verdict(const Instance& in) {
  static std::map<std::string, int> cache;
  auto it = cache.find(in.name);
  if (it != cache.end()) return it->second;
  static const std::string z3 = test_support::find_program({"z3"});
  static test_support::TempDir dir;
  LinSystem s(in.reals);
  in.family->make(s, in.size, in.safe);
  const int v =
      z3.empty() ? 2 : z3_horn_binary(z3, dir.path() + "/horn.smt2", horn_script(s, 20000000));
  cache[in.name] = v;
  return v;
}

struct Switch {
  const char* name;
  std::function<void(qrx::ic3::OptionsManager&)> set;
  // Only integer systems run (a search over single model states may block
  // points of a continuum one by one).
  bool points = false;
  // The adder and ticket systems are left out: without interpolating cube
  // generation the search over them does not end within the frame bound
  // (it blocks one residue after another, or one ticket difference after
  // another: at frame 10 of ticket int 2 safe the cubes hold some 800
  // disequalities of the model states).
  bool no_adders_or_tickets = false;
};

// The prover's answer r on s agrees with z3's verdict (1 safe, 0 unsafe);
// an invariant passes z3 and the witness checker, z3 replays a trace.
inline void check_answer(qrx::ic3::Prover& prover, qrx::ic3::Verdict r, int expected, LinSystem& s,
                         Z3Session& z3) {
  ASSERT_EQ(r, expected == 1 ? qrx::ic3::Verdict::HOLDS : qrx::ic3::Verdict::VIOLATED);
  if (r == qrx::ic3::Verdict::HOLDS) {
    Cubes inv;
    ASSERT_TRUE(prover.get_final_invariant(&inv));
    check_invariant(s.model, inv, z3);
  } else {
    Cubes trace;
    ASSERT_EQ(prover.get_counterexample_trace(&trace), -1);
    check_trace(s.model, trace, z3);
  }
}

// Every case that z3 decides, proved by a P(logger, model, options) under
// the switch (with a frame bound, so that a diverging search answers 2);
// every answer is checked, at most one case in unsolved_share is left
// open, and more than a fifth of the cases is each of safe and unsafe.
template <class P>
void run_against_z3(const std::vector<Instance>& cases, const Switch& sw, int unsolved_share) {
  SCOPED_TRACE(sw.name);
  Z3Session z3;
  int solved = 0, safe = 0, total = 0;
  for (const Instance& in : cases) {
    SCOPED_TRACE(in.name);
    if (sw.points && in.reals) continue;
    if (sw.no_adders_or_tickets &&
        (in.family->name == std::string("adders") || in.family->name == std::string("ticket")))
      continue;
    const int expected = z3_verdict(in);
    if (expected == 2) continue;
    ++total;
    LinSystem s(in.reals);
    in.family->make(s, in.size, in.safe);
    qrx::ic3::OptionsManager opts;
    sw.set(opts);
    opts.ic3core.max_frames = 40;
    qrx::Logger logger;
    P prover(&logger, &s.model, &opts);
    // A search that reaches its bound of queries ends without an answer,
    // as an undecided proof does.
    qrx::ic3::Verdict r = qrx::ic3::Verdict::UNKNOWN;
    try {
      r = prover.prove(0);
    } catch (const qrx::ic3::Prover::error& e) {
      if (e.get_code() != QRX_IC3_NO_ANSWER) throw;
    }
    if (r == qrx::ic3::Verdict::UNKNOWN) continue;
    ++solved;
    if (r == qrx::ic3::Verdict::HOLDS) ++safe;
    ASSERT_NO_FATAL_FAILURE(check_answer(prover, r, expected, s, z3));
  }
  EXPECT_GE(solved, total - total / unsolved_share) << "solved " << solved << " of " << total;
  EXPECT_GT(safe, total / 5);
  EXPECT_GT(solved - safe, total / 5);
}

} // namespace qrx_ic3_test
