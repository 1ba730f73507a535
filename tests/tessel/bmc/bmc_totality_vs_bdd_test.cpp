// SAT BMC and SBMC on generated finite machines whose totality only their
// form shows (no BDD machine is built before they run): saturating counters
// y and x, a range v and an enumeration e of 2 to 17 values stepped round
// their values (or, now and then, out of the range; the enumeration's steps
// sometimes implications that leave it a choice), a range d defined by
// an INVAR from x that fits x's values or (a dead end) does not, and
// sometimes an input that holds v where it is. The BDD checkers are the
// oracle: each counterexample is one of a property the BDD checker says is
// false, a path of the machine, and a lasso on a machine with a dead end;
// on a machine total by construction each G p whose shortest counterexample
// (the BDD invariant checker's trace) is within the bound is found at its
// length.
#include "bmc_env_fixture.h"

#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBound = 8;

struct Machine {
  std::string smv;
  std::vector<std::string> props; // each checked as G p and as an invariant
  bool total = true;              // total by construction
};

Machine generate(std::mt19937& rng) {
  Machine m;
  const int n = 2 + static_cast<int>(rng() % 16), k = 2 + static_cast<int>(rng() % 16);
  const std::string last = std::to_string(n - 1), n_text = std::to_string(n);
  const bool input = rng() % 3 == 0;
  // d : 1..hi follows x + 1, whose values are 1..11.
  const int hi = rng() % 4 == 0 ? 3 + static_cast<int>(rng() % 8) : 11;
  m.total = hi == 11;
  std::string values;
  for (int j = 0; j < k; ++j)
    values += (j == 0 ? "s" : ", s") + std::to_string(j);
  std::string text = "MODULE main\nVAR y : 0..10; x : 0..10; d : 1.." + std::to_string(hi) +
                     "; v : 0.." + last + "; e : {" + values + "};\n";
  if (input) text += "IVAR hold : boolean;\n";
  text += "INIT y = 0 & x = 0 & v = 0 & e = s0\n"
          "TRANS next(y) = case y < 10 : y + 1; TRUE : 10; esac\n"
          "TRANS next(x) = case x < 10 : x + 1; TRUE : 10; esac\n"
          "INVAR d = x + 1\n";
  std::string step;
  switch (rng() % 4) {
  case 0:
    step = "(v + 1) mod " + n_text;
    break;
  case 1:
    step = "(v = " + last + " ? 0 : v + 1)";
    break;
  case 2:
    step = "(v < " + last + " ? v + 1 : v)";
    break;
  default:
    step = "v + 1"; // no successor at v = n - 1
    m.total = false;
    break;
  }
  text += "TRANS next(v) = " + (input ? "(hold ? v : " + step + ")" : step) + "\n";
  const unsigned e_step = rng() % 4;
  if (e_step == 0) {
    text += "TRANS next(e) = e\n";
  } else if (e_step == 1) {
    // Steps as implications, each value's one of two, or none for the last.
    for (int j = 0; j + 1 < k; ++j)
      text += "TRANS (e = s" + std::to_string(j) + " -> next(e) in {s" + std::to_string(j) + ", s" +
              std::to_string(j + 1) + "})\n";
  } else {
    std::string steps;
    for (int j = 0; j + 1 < k; ++j)
      steps += "e = s" + std::to_string(j) + " : s" + std::to_string(j + 1) + "; ";
    text += "TRANS next(e) = case " + steps + "TRUE : s0; esac\n";
  }
  const int c = 1 + static_cast<int>(rng() % 7);
  m.props = {"y < " + std::to_string(1 + rng() % 6), "v < " + std::to_string(std::min(c, n - 1)),
             "e != s" + std::to_string(std::min(c, k - 1))};
  for (const std::string& p : m.props)
    text += "LTLSPEC G (" + p + ")\n";
  for (const std::string& p : m.props)
    text += "INVARSPEC " + p + "\n";
  m.smv = text;
  return m;
}

class BmcTotalityVsBdd : public BmcEnvTest<testing::TestWithParam<int>> {
protected:
  // The trace made last.
  Trace_ptr last_trace() {
    TraceMgr_ptr traces = TesselEnv_traces(env);
    return TraceMgr_get_trace_at_index(traces, TraceMgr_get_size(traces) - 1);
  }
};

TEST_P(BmcTotalityVsBdd, RangesAndEnumerationsOfEverySizeKeepTheShortest) {
  std::mt19937 rng(0x7a1e + GetParam());
  const Machine m = generate(rng);
  SCOPED_TRACE(m.smv);
  ASSERT_TRUE(load(m.smv)) << printed();
  TraceMgr_ptr traces = TesselEnv_traces(env);
  auto* executor = COMPLETE_TRACE_EXECUTOR(TraceMgr_get_complete_trace_executor(traces, "sat"));
  const int props = static_cast<int>(m.props.size());
  // BMC first, while no BDD machine tells it the machine is total: for each
  // property and command the counterexample's transitions (-1: none) and
  // whether it loops.
  std::vector<std::pair<int, bool>> found;
  for (int i = 0; i < props; ++i) {
    for (const char* cmd : {"check_ltlspec_bmc -k 8", "check_ltlspec_sbmc_inc -k 8"}) {
      const int before = TraceMgr_get_size(traces);
      if (run(i, cmd) != Prop_False) {
        found.push_back({-1, false});
        continue;
      }
      ASSERT_EQ(TraceMgr_get_size(traces), before + 1) << cmd;
      Trace_ptr t = last_trace();
      EXPECT_TRUE(CompleteTraceExecutor_execute(executor, t, nullptr)) << cmd << printed();
      found.push_back({static_cast<int>(Trace_get_length(t)), Trace_has_loopback(t)});
    }
  }
  printed();
  ASSERT_EQ(Cmd_CommandExecute(env, "go"), 0) << printed();
  for (int i = 0; i < props; ++i) {
    SCOPED_TRACE("G (" + m.props[i] + ")");
    const Prop_Status bdd = run(i, "check_ltlspec");
    ASSERT_TRUE(bdd == Prop_True || bdd == Prop_False) << printed();
    // The shortest path to a state that violates p.
    int shortest = -1;
    if (run(props + i, "check_invar") == Prop_False)
      shortest = static_cast<int>(Trace_get_length(last_trace()));
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE(c == 0 ? "BMC" : "SBMC");
      const auto [length, loops] = found[static_cast<std::size_t>(2 * i + c)];
      if (length >= 0) {
        EXPECT_EQ(bdd, Prop_False);
        if (!m.total) {
          EXPECT_TRUE(loops) << "a finite counterexample on a machine with a dead end";
        }
      }
      if (m.total && shortest >= 0 && shortest <= kBound) {
        EXPECT_EQ(length, shortest) << "the shortest counterexample missed";
      }
    }
  }
  printed();
}

INSTANTIATE_TEST_SUITE_P(Generated, BmcTotalityVsBdd, testing::Range(0, 30));

} // namespace
