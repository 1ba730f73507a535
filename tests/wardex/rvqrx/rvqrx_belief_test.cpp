// State estimation over SMT monitors: the listing of the unobservable
// variables' values, each confirmed by z3 on the model unrolled over the
// observations (and nothing else possible), the constraint check, and that
// neither changes what later heartbeats answer.
#include "rvqrx_fixture.h"

#include "support/subprocess.h"
#include "wardex/core/rvqrx/rvQrxBelief.h"

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// h is hidden and fixed, o observed: it shows h or 0.
const char* const kModel = "MODULE main VAR o : integer; h : integer;\n"
                           "INIT h = 1 | h = 2\n"
                           "INVAR o >= 0\n"
                           "TRANS next(h) = h & (next(o) = h | next(o) = 0)\n"
                           "LTLSPEC G F (o = 0)\n";

// The model unrolled over the observed values of o, in SMT-LIB.
std::string unrolling(const std::vector<int>& observed) {
  std::ostringstream s;
  for (std::size_t t = 0; t < observed.size(); ++t)
    s << "(declare-fun o" << t << " () Int)(declare-fun h" << t << " () Int)\n"
      << "(assert (>= o" << t << " 0))(assert (= o" << t << " " << observed[t] << "))\n";
  s << "(assert (or (= h0 1) (= h0 2)))\n";
  for (std::size_t t = 1; t < observed.size(); ++t)
    s << "(assert (= h" << t << " h" << t - 1 << "))(assert (or (= o" << t << " h" << t - 1
      << ") (= o" << t << " 0)))\n";
  return s.str();
}

// z3's answer on the script.
std::string z3(const std::string& script) {
  test_support::TempDir dir;
  const std::string file = dir.path() + "/q.smt2";
  std::ofstream(file) << script << "(check-sat)\n";
  std::string out = test_support::run_program({test_support::find_program({"z3"}), file}).output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

class RvQrxBeliefTest : public RvQrxTest {
protected:
  QrxRV_monitor_ptr build_observing_o(unsigned depth = 0) {
    model(kModel);
    NodeList_ptr observables = NodeList_create();
    NodeList_append(observables, flat("o"));
    QrxRV_monitor_ptr m =
        QrxRV_monitor_of(QrxRV_build_monitor_from_prop(prop(0), depth, false, observables));
    NodeList_destroy(observables);
    printed();

    return m;
  }
  std::vector<std::string> listing(QrxRV_monitor_ptr m) {
    NodeList_ptr l = QrxRV_get_unobservable_belief_states(m);
    std::vector<std::string> texts;
    for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      char* t = sprint_node(TesselEnv_wff_printer(env), NodeList_get_elem_at(l, it));
      texts.push_back(t);
      std::free(t);
    }
    NodeList_destroy(l);
    return texts;
  }
  // The listing and the constraint check after each heartbeat of a stream,
  // against z3 on the unrolling.
  void check_listings(QrxRV_monitor_ptr m, bool folds) {
    OptsHandler_set_int_option_value(TesselEnv_options(env), "shown_states", 3);
    // Before any heartbeat: the initial states.
    EXPECT_EQ(listing(m), (std::vector<std::string>{"h = 1", "h = 2"}));
    struct Step {
      int observed;
      std::vector<int> hidden; // the values of h the observations leave
      const char* verdict;
    } steps[] = {
        {0, {1, 2}, "unknown\n"}, {2, {2}, "unknown\n"}, {0, {2}, "unknown\n"}, {1, {}, "error\n"}};
    std::vector<int> observed;
    bool folded = false;
    for (const Step& s : steps) {
      observed.push_back(s.observed);
      const std::string obs = "o = " + std::to_string(s.observed);
      const std::string verdict = beat(obs);
      const std::uint64_t count = m->side_pos == nullptr ? 0 : m->side_pos->count;
      folded = folded || (m->side_pos != nullptr && count == 0);
      const std::vector<std::string> listed = listing(m);
      ASSERT_EQ(listed.size(), s.hidden.size()) << obs << ": " << printed();
      std::string excluded;
      for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i], "h = " + std::to_string(s.hidden[i]));
        const std::string h = "h" + std::to_string(observed.size() - 1);
        EXPECT_EQ(
            z3(unrolling(observed) + "(assert (= " + h + " " + std::to_string(s.hidden[i]) + "))"),
            "sat")
            << obs;
        excluded += "(assert (not (= " + h + " " + std::to_string(s.hidden[i]) + ")))";
      }
      // Nothing else is possible.
      EXPECT_EQ(z3(unrolling(observed) + excluded), "unsat") << obs;
      const bool possible = !s.hidden.empty();
      EXPECT_EQ(QrxRV_is_constraint_consistent_with_belief_states(m, flat(obs)), possible) << obs;
      EXPECT_FALSE(QrxRV_is_constraint_consistent_with_belief_states(
          m, flat("o = " + std::to_string(s.observed + 1))))
          << obs;
      // The questions leave the side as the heartbeat left it.
      EXPECT_EQ(m->side_pos == nullptr ? 0 : m->side_pos->count, count);
      EXPECT_EQ(verdict, s.verdict) << obs;
    }
    EXPECT_EQ(folded, folds);
  }
};

// At depth 1 the positive side folds its observations after its third:
// the questions then read the states of the last observation, not the
// ones the fold steps to. At depth 0 its search finds a lasso at every
// heartbeat and the hidden variable keeps the fold from being exact, so
// the side keeps every observation in its engine and the questions read
// the observations alone.
TEST_F(RvQrxBeliefTest, ListingsAreTheValuesZ3AllowsAndChangeNothing) {
  for (unsigned depth : {0u, 1u}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    fresh();
    QrxRV_monitor_ptr m = build_observing_o(depth);
    check_listings(m, depth == 1);
  }
}

TEST_F(RvQrxBeliefTest, AllObservableAndLookupFailures) {
  model(kModel);
  QrxRV_monitor_ptr m = build(0, 0);
  EXPECT_TRUE(listing(m).empty());
  EXPECT_EQ(beat("o = 0"), "unknown\n");
  EXPECT_TRUE(listing(m).empty());
  EXPECT_EQ(QrxRV_lookup_monitor(env, 3), nullptr);
  EXPECT_EQ(printed(), "There's no property at this index!\n");
  replace_by_finite(0);
  EXPECT_EQ(QrxRV_lookup_monitor(env, 0), nullptr);
  EXPECT_EQ(printed(), "The monitor of this property is not an SMT monitor.\n");
}

} // namespace
