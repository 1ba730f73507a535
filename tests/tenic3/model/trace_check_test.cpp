// The check a counterexample passes before the C interface hands it out:
// a table of traces on small models, each with the fault it must show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/TraceCheck.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/prover/Prover.h"

using namespace tenic3_test;

namespace {

// Input x, latch l := x (initially 0), bad l.
const char* kCopy = "aag 2 1 1 0 0 1\n2\n4 2\n4\n";
// Inputs x and y, latch l := x, bad l, constraint !y.
const char* kConstrained = "aag 3 2 1 0 0 1 1\n2\n4\n6 2\n6\n5\n";
// A toggling latch, justice: the latch infinitely often.
const char* kToggle = "aag 1 0 1 0 0 0 0 1 0\n2 3\n1\n2\n";
// A latch that stays 0, justice: the latch infinitely often.
const char* kStuck = "aag 1 0 1 0 0 0 0 1 0\n2 2\n1\n2\n";

TEST(TraceCheckTest, FaultsOfCounterexamples) {
  struct Case {
    const char* what;
    const char* model;
    // Steps as signed AIGER variable indices (negative: false).
    std::vector<std::vector<int>> steps;
    int loop;
    std::string fault;
  };
  const Case cases[] = {
      {"reaches the bad state", kCopy, {{1}, {}}, -1, ""},
      {"lists the latches it reaches", kCopy, {{1, -2}, {2}}, -1, ""},
      {"extra steps after the violation", kCopy, {{1}, {}, {-1}}, -1, ""},
      {"a latch contradicts the replay",
       kCopy,
       {{-1}, {2}},
       -1,
       "a listed latch value differs from the replay at step 1"},
      {"starts outside the initial states",
       kCopy,
       {{2}, {}},
       -1,
       "a latch leaves its initial value"},
      {"never fails", kCopy, {{-1}, {-1}}, -1, "the property does not fail"},
      {"an open input leaves the property open", kCopy, {{}, {}}, -1, "the property does not fail"},
      {"a loop on a safety property",
       kCopy,
       {{1}, {}},
       0,
       "the loop step does not fit the property"},
      {"the constraint holds throughout", kConstrained, {{1, -2}, {-2}}, -1, ""},
      {"the constraint fails on the way",
       kConstrained,
       {{1, 2}, {-2}},
       -1,
       "the constraint fails at step 0"},
      {"the constraint fails where the property does",
       kConstrained,
       {{1, -2}, {2}},
       -1,
       "the constraint fails at step 1"},
      {"an open input leaves the constraint open",
       kConstrained,
       {{1, -2}, {}},
       -1,
       "the constraint fails at step 1"},
      {"a lasso", kToggle, {{-1}, {1}}, 0, ""},
      {"a lasso without its loop step",
       kToggle,
       {{-1}, {1}},
       -1,
       "the loop step does not fit the property"},
      {"a loop that does not close",
       kToggle,
       {{-1}},
       0,
       "the last step does not return to the loop step"},
      {"a loop past the trace", kToggle, {{-1}, {1}}, 2, "the loop step does not fit the property"},
      {"a loop without the signal",
       kStuck,
       {{-1}},
       0,
       "a fairness condition never holds on the loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedModel l = load_model(c.model);
    tenic3::Prover::Trace trace;
    for (const std::vector<int>& step : c.steps) {
      trace.emplace_back();
      for (int v : step) {
        const unsigned long lit = l.model->aig_mgr->aig_var(v < 0 ? -v : v);
        trace.back().push_back(v < 0 ? tenic3::AigManager::aig_not(lit) : lit);
      }
    }
    EXPECT_EQ(tenic3::trace_fault(*l.model, 0, trace, c.loop), c.fault);
  }
}

} // namespace
