// K-zeno LTL checks against the framework's BDD LTL checker on generated
// discrete-time automata. The checked model has an explicit integer time
// and integer clocks; each step either elapses a delay of 1 or 2 (time and
// clocks advance, the location stays) or keeps the time and takes an edge
// (guard, target, resets), and location invariants hold after every step.
// The oracle's model is the same automaton with the clocks capped just
// above the largest constant, without time, under the justice "time
// elapses". Decided verdicts of the K-zeno check agree with the oracle's,
// and check_ltlspec_kzeno answers "true" only for properties the oracle
// proves; every counterexample starts in an initial state and follows the
// automaton's steps, as the test evaluates them.
#include "timed_automata.h"
#include "vidori_fixture.h"

#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using timedtest::Automaton;
using timedtest::random_automaton;
using timedtest::random_formula;

constexpr int kMaxK = 4;      // bound of k-liveness in the K-zeno checks
constexpr int kMaxDepth = 10; // bound of the BMC that finds their counterexamples

class VidoriKzenoDifferentialTest : public VidoriTest, public testing::WithParamInterface<int> {
protected:
  std::vector<std::vector<long>> states(Trace_ptr t) {
    std::vector<std::vector<long>> out;
    std::vector<long> last(4, -1);
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
      // A frame shows the values that changed; the others carry over.
      const char* names[] = {"loc", "x1", "x2", "time"};
      for (int k = 0; k < 4; ++k) {
        node_ptr v = Trace_step_get_value(
            t, s, NodeMgr_find_node(TesselEnv_nodes(env), DOT, Nil, sym_intern(env, names[k])));
        if (v != Nil) last[k] = std::strtol(wff(v).c_str(), nullptr, 10);
      }
      out.push_back(last);
    }
    return out;
  }
};

TEST_P(VidoriKzenoDifferentialTest, VerdictsAgreeWithTheBddCheckerOnTheCappedModel) {
  std::mt19937 rng(7000 + GetParam());
  const Automaton a = random_automaton(rng);
  std::vector<std::string> formulas{random_formula(rng, a.locations),
                                    random_formula(rng, a.locations)};
  std::string timed = a.timed(), capped = a.capped();
  for (const std::string& f : formulas) {
    timed += "LTLSPEC " + f + "\n";
    capped += "LTLSPEC " + f + "\n";
  }
  model(timed);
  zopts.k_zeno_max_k = kMaxK;
  zopts.bmc_max_k = kMaxDepth;
  std::vector<Prop_Status> kzeno;
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    const std::string what = timed + "\nformula " + formulas[i];
    Prop_ptr p = prop(static_cast<int>(i));
    ASSERT_EQ(vidori_check_ltl_property_kzeno(env, p, nullptr, zopts), 0) << what << printed();
    kzeno.push_back(Prop_get_status(p));
    if (kzeno.back() != Prop_False) continue;
    Trace_ptr t = trace_of(p);
    ASSERT_NE(t, nullptr) << what;
    const std::vector<std::vector<long>> run = states(t);
    ASSERT_FALSE(run.empty()) << what;
    EXPECT_TRUE(a.initial(run[0])) << what;
    for (std::size_t k = 0; k + 1 < run.size(); ++k)
      EXPECT_TRUE(a.step(run[k], run[k + 1])) << what << "\nstep " << k;
  }
  // The command on the same properties, with its own options.
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    if (kzeno[i] != Prop_True) continue;
    Prop_set_status(prop(static_cast<int>(i)), Prop_Unchecked);
    const std::string cmd =
        "check_ltlspec_kzeno -t time -l " + std::to_string(kMaxK) + " -n " + std::to_string(i);
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << printed();
    EXPECT_EQ(Prop_get_status(prop(static_cast<int>(i))), Prop_True) << timed << formulas[i];
  }
  printed();

  exec_reset();
  ASSERT_EQ(run(capped, "go"), 0) << printed();
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    ASSERT_EQ(Cmd_CommandExecute(env, ("check_ltlspec -n " + std::to_string(i)).c_str()), 0)
        << printed();
    const Prop_Status oracle = Prop_get_status(prop(static_cast<int>(i)));
    if (kzeno[i] != Prop_Unchecked) {
      EXPECT_EQ(kzeno[i], oracle) << timed << "\n" << capped << "\nformula " << formulas[i];
    }
  }
  printed();
}

INSTANTIATE_TEST_SUITE_P(Generated, VidoriKzenoDifferentialTest, testing::Range(0, 100));

} // namespace
