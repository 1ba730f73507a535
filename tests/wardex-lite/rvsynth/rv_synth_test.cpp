// The synthesised monitor automaton against the monitor it was built from.
// Random small models and LTL formulas; at each level, random walks through
// the automaton (observations mostly taken from the labels of the current
// location, now and then one at random, which may lead nowhere) with resets
// where the level has reset locations; after every step the location's
// output must be the monitor's verdict after the same heartbeat (and reset).
// The automaton's shape at each level is checked too. Also: location counts
// of a fixed case, the dot output, and repeated syntheses leaving the
// decision diagrams as they were.
#include "../../tessel/ltl/ltl_oracle.h"
#include "wardex-lite/core/rvsynth/rvFsm_private.h"
#include "rv_fixture.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/labels/AutomataBddLabel.h"
#include "wardex-lite/core/rvsynth/AutomataMonitorLoc.h"
#include "wardex-lite/core/rvsynth/rvSynth.h"

#include "libs/dd/cudd/cudd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The transitions of a location as (label, target); the labels are new
// references.
std::vector<std::pair<bdd_ptr, AutomataMonitorLoc_ptr>> transitions(AutomataMonitorLoc_ptr loc) {
  std::vector<std::pair<bdd_ptr, AutomataMonitorLoc_ptr>> r;
  Slist_ptr list = AutomataLoc_get_transitions(loc);
  for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
    AutomataTransition_ptr t = static_cast<AutomataTransition_ptr>(Siter_element(it));
    r.emplace_back(AutomataBddLabel_get_bdd(AUTOMATA_BDD_LABEL(AutomataTransition_get_label(t))),
                   AUTOMATA_MONITOR_LOC(AutomataTransition_get_end_location(t)));
  }
  return r;
}

struct Level {
  int level;
  bool hard;
};

class RvSynthTest : public RvModelTest {
protected:
  // A random observation over the monitor's observable bits: each bit true
  // or false, or with partial also unknown.
  bdd_ptr random_observation(std::mt19937& rng, RV_monitor_ptr m, bool partial) {
    bdd_ptr cube = bdd_true(dd);
    for (bdd_ptr bit : RV_fsm_of(m)->obs_bdds) {
      const int digit = std::uniform_int_distribution<int>(partial ? 0 : 1, 2)(rng);
      if (digit == 0) continue;
      bdd_ptr literal = digit == 1 ? bdd_dup(bit) : bdd_not(dd, bit);
      bdd_and_accumulate(dd, &cube, literal);
      bdd_free(dd, literal);
    }
    return cube;
  }

  // One random walk; its failure message, or empty when the automaton and
  // the monitor agreed throughout.
  std::string walk(std::mt19937& rng, RV_monitor_ptr m, const Level& l, bool partial) {
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    m->reset(true);
    AutomataMonitorLoc_ptr loc =
        AUTOMATA_MONITOR_LOC(Automaton_get_unique_init_loc(RV_fsm_of(m)->monitor_automaton));
    std::string trail;
    const int length = 2 + pick(10);
    int since_start = 0;
    for (int step = 0; step < length; ++step) {
      if (l.level == 3 && since_start > 0 && pick(4) == 0) {
        loc = AutomataMonitorLoc_get_reset(loc);
        m->reset(l.hard);
        since_start = 0;
        trail += "reset\n";
        if (loc == nullptr) return trail + "no reset location";
        if (AutomataMonitorLoc_get_output(loc) != m->current_verdict())
          return trail + "after the reset: location " + std::to_string(AutomataLoc_get_id(loc)) +
                 " says " + RV_verdict_word(AutomataMonitorLoc_get_output(loc)) + ", the monitor " +
                 RV_verdict_word(m->current_verdict());
      }
      // At level 4 every step but the first follows a soft reset, so one
      // asked for there is the same single reset for the monitor.
      if (l.level == 4 && since_start > 0 && pick(4) == 0) {
        loc = AutomataMonitorLoc_get_reset(loc);
        trail += "reset\n";
        if (loc == nullptr) return trail + "no reset location";
      }
      auto out = transitions(loc);
      bdd_ptr obs = out.empty() || pick(5) == 0 ? random_observation(rng, m, partial)
                                                : bdd_dup(out[pick(out.size())].first);
      AutomataMonitorLoc_ptr next = nullptr;
      for (auto& t : out) {
        if (t.first == obs) next = t.second;
        bdd_free(dd, t.first);
      }
      if (l.level == 4 && since_start > 0) m->reset(l.hard);
      m->heartbeat({.bdd = obs});
      trail += print(BddEnc_bdd_to_expr(TesselEnv_bdd_enc(env), obs)) + "\n";
      bdd_free(dd, obs);
      ++since_start;
      const RV_Verdict output =
          next == nullptr ? RV_Verdict::Error : AutomataMonitorLoc_get_output(next);
      if (output != m->current_verdict())
        return trail + "the automaton says " + RV_verdict_word(output) + ", the monitor " +
               RV_verdict_word(m->current_verdict());
      loc = next;
      if (loc == nullptr) break;                            // error: nothing follows
      if (l.level == 1 && AutomataLoc_is_final(loc)) break; // a verdict is a sink
    }
    return "";
  }
};

// What every monitor automaton of the level looks like: outputs 0 to 3,
// final exactly for true and false (and counted); at level 1 a verdict has
// no way out; reset locations only at level 3 (where each location has one,
// itself a reset location of its own), at level 4 each location its own
// (its transitions already follow a soft reset), elsewhere only on the
// initial location. Empty when it does.
std::string shape_failure(RV_monitor_ptr m, int level) {
  AutomataLoc_ptr initial = Automaton_get_unique_init_loc(RV_fsm_of(m)->monitor_automaton);
  int finals = 0;
  Slist_ptr list = AbstractAutomaton_get_location_list(RV_fsm_of(m)->monitor_automaton);
  for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
    AutomataMonitorLoc_ptr loc = AUTOMATA_MONITOR_LOC(Siter_element(it));
    const std::string where = "location " + std::to_string(AutomataLoc_get_id(loc)) + ": ";
    const RV_Verdict output = AutomataMonitorLoc_get_output(loc);
    const bool verdict = output == RV_Verdict::True || output == RV_Verdict::False;
    AutomataMonitorLoc_ptr reset = AutomataMonitorLoc_get_reset(loc);
    const int code = static_cast<int>(output);
    if (code < 0 || code > 3) return where + "output " + std::to_string(code);
    if (AutomataLoc_is_final(loc) != verdict) return where + "final flag";
    finals += verdict ? 1 : 0;
    if (level == 1 && verdict && AutomataLoc_get_transitions_count(loc) != 0)
      return where + "a verdict with transitions";
    if (level == 3 && (reset == nullptr || AutomataMonitorLoc_get_reset(reset) != reset))
      return where + "reset location";
    if (level == 4 && reset != loc) return where + "reset location";
    if (level < 3 && reset != (loc == initial ? loc : nullptr)) return where + "reset location";
  }
  if (finals != RV_fsm_of(m)->final_location_count) return "final location count";
  return "";
}

class RvSynthAgreementTest : public RvSynthTest, public ::testing::WithParamInterface<int> {};

TEST_P(RvSynthAgreementTest, AutomatonAgreesWithHeartbeats) {
  std::mt19937 rng(9100 + GetParam());
  ltl_oracle::Model m = ltl_oracle::random_model(rng);
  ltl_oracle::FormulaPtr f = ltl_oracle::random_formula(rng, 3);
  ASSERT_TRUE(build(m.smv())) << m.smv();
  // An observed input constrains a different transition in the two: the
  // heartbeat's image takes it as the input that led into the observed
  // state, the automaton keeps it in the state set it reaches, so that it
  // constrains the next transition. Inputs stay unobserved here.
  std::vector<std::string> observables;
  if (m.has_input || GetParam() % 2 == 1) observables.push_back("s");
  RV_monitor_ptr mon = monitor(add_property(ltl_oracle::text(f)), observables);
  ASSERT_NE(nullptr, mon);
  const bool partial = GetParam() % 4 == 3;
  const Level levels[] = {{1, true}, {2, true}, {3, false}, {3, true}, {4, false}, {4, true}};
  for (const Level& l : levels) {
    ASSERT_EQ(0, RV_synthesize(mon, l.level, l.hard, partial));
    EXPECT_EQ("", shape_failure(mon, l.level)) << "level " << l.level;
    for (int w = 0; w < 15; ++w) {
      const std::string failure = walk(rng, mon, l, partial);
      ASSERT_EQ("", failure) << "level " << l.level << (l.hard ? " hard" : " soft")
                             << (partial ? " partial" : "") << "\nformula " << ltl_oracle::text(f)
                             << "\nmodel\n"
                             << m.smv();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RvSynthAgreementTest, ::testing::Range(0, 32));

// x toggles from FALSE; "X x" holds at the start and fails one step later.
class RvSynthToggleTest : public RvSynthTest {
protected:
  RV_monitor_ptr toggle() {
    EXPECT_TRUE(build("MODULE main\nVAR x : boolean;\nASSIGN init(x) := FALSE; next(x) := !x;\n"));
    return monitor(add_property("X x"), {});
  }
};

TEST_F(RvSynthToggleTest, LocationCountsPerLevel) {
  RV_monitor_ptr m = toggle();
  ASSERT_NE(nullptr, m);
  struct Case {
    Level level;
    int locations;
    int finals;
  };
  // 1: Initial, true. 2: true after !x, true after x. 3 (soft): also the
  // resets (false, true) and the restarted run's two false locations. 4:
  // true, then false at every later step. 3 (hard): the hard reset has no
  // failing side, so it is a reset location of its own (true), not Initial.
  const Case cases[] = {{{1, false}, 2, 1},
                        {{2, false}, 3, 2},
                        {{3, false}, 7, 6},
                        {{4, false}, 3, 2},
                        {{3, true}, 4, 3}};
  for (const Case& c : cases) {
    ASSERT_EQ(0, RV_synthesize(m, c.level.level, c.level.hard, false));
    EXPECT_EQ(c.locations, AbstractAutomaton_get_location_count(RV_fsm_of(m)->monitor_automaton))
        << "level " << c.level.level;
    EXPECT_EQ(c.finals, RV_fsm_of(m)->final_location_count) << "level " << c.level.level;
  }
  // Under partial observability with one observable bit, three cubes per
  // split; at the start x is false, so "unknown" and "false" lead on, to the
  // same location.
  ASSERT_EQ(0, RV_synthesize(m, 1, true, true));
  std::set<std::string> labels;
  std::set<AutomataMonitorLoc_ptr> targets;
  for (auto& t : transitions(
           AUTOMATA_MONITOR_LOC(Automaton_get_unique_init_loc(RV_fsm_of(m)->monitor_automaton)))) {
    labels.insert(print(BddEnc_bdd_to_expr(TesselEnv_bdd_enc(env), t.first)));
    targets.insert(t.second);
    bdd_free(dd, t.first);
  }
  EXPECT_EQ((std::set<std::string>{"TRUE", "!x"}), labels);
  ASSERT_EQ(1u, targets.size());
  EXPECT_EQ(RV_Verdict::True, AutomataMonitorLoc_get_output(*targets.begin()));
}

TEST_F(RvSynthToggleTest, DotOutputIsAGraph) {
  RV_monitor_ptr m = toggle();
  ASSERT_NE(nullptr, m);
  char path[] = "/tmp/wardex_monitor_dotXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  struct Case {
    int level;
    bool with_resets;
    std::vector<std::string> lines; // some of the lines written
  };
  const Case cases[] = {
      {3,
       true,
       {"init -> \"node1\"", "node1 [shape = square] [label = \"1\"]",
        "node2 [peripheries = 2] [shape = circle] [label = \"2 : Y", "[4]\"]",
        "\"node1\" -> \"node2\" [label = \"!x\"]"}},
      // Without reset locations, printed with resets, every location shows
      // the initial one.
      {2, true, {"node3 [peripheries = 2] [shape = circle] [label = \"3 : Y", "[1]\"]"}},
      {2, false, {"node2 [peripheries = 2] [shape = circle] [label = \"2 : Y\"]"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, RV_synthesize(m, c.level, false, false));
    FILE* file = std::fopen(path, "w");
    Automata_print_monitor_dot(RV_fsm_of(m)->monitor_automaton, env, file, c.with_resets);
    std::fclose(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
      lines.push_back(line);
    for (const std::string& want : c.lines)
      EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), want)) << want << "\n"
                                                                          << text.str();
    const std::string check = "dot -Tsvg " + std::string(path) + " -o /dev/null";
    EXPECT_EQ(0, std::system(check.c_str())) << text.str();
  }
  unlink(path);
}

TEST_F(RvSynthToggleTest, RepeatedSynthesesLeaveDecisionDiagramsAsTheyWere) {
  RV_monitor_ptr m = toggle();
  ASSERT_NE(nullptr, m);
  DdManager* raw = DDMgr_get_dd_manager(dd);
  auto round = [&] {
    for (int level = 1; level <= 4; ++level)
      ASSERT_EQ(0, RV_synthesize(m, level, level < 3, level == 2));
    RV_monitor_reset_automata(RV_fsm_of(m));
  };
  round();
  Cudd_CheckZeroRef(raw);
  const long live = Cudd_ReadNodeCount(raw);
  for (int i = 0; i < 20; ++i)
    round();
  Cudd_CheckZeroRef(raw);
  EXPECT_EQ(live, Cudd_ReadNodeCount(raw));
  EXPECT_EQ(nullptr, RV_fsm_of(m)->monitor_automaton);
  EXPECT_EQ(0, RV_fsm_of(m)->final_location_count);
}

} // namespace
