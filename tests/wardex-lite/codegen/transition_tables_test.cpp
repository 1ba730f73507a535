// The tables of synthesised monitor automata against the monitor itself:
// walking the sorted transition tables with the packed key of each
// observation (and the reset table on soft resets) gives the verdicts the
// monitor's own heartbeat gives, on random observation sequences, under
// full observability with one and several key words and under partial
// observability.
#include "monitor_fixture.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"

#include "wardex-lite/core/codegen/codegen.h"
#include "wardex-lite/core/rvsynth/AutomataMonitorLoc.h"
#include "wardex-lite/core/rvsynth/rvSynth.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/utils/Slist.h"

#include <cstdlib>
#include <random>

namespace {

struct Case {
  const char* name;
  std::string model;
  std::vector<std::string> observables; // empty: every variable
  int base;
};

std::string wide_model() {
  // 34 observable bits (two key words), few of their values reachable
  std::string m = "MODULE main\nVAR b : boolean; h : 0..3;\n";
  for (int i = 0; i < 32; ++i) {
    const std::string x = "x" + std::to_string(i);
    m += "VAR " + x + " : boolean;\nASSIGN init(" + x + ") := FALSE; next(" + x +
         ") := " + (i == 0 ? "b" : "x" + std::to_string(i - 1)) + " & " + x + ";\n";
  }
  m += "ASSIGN next(b) := !b;\nLTLSPEC G (b -> F h = 2) & G (x31 -> X !x31)\n";
  return m;
}

class TransitionTablesTest : public MonitorTest {
protected:
  void check(const Case& k);
};

void TransitionTablesTest::check(const Case& k) {
  std::mt19937 rng(17);
  {
    ASSERT_TRUE(build(k.model));
    RV_monitor_ptr m = monitor(k.observables);
    ASSERT_NE(nullptr, m);
    char *all = nullptr, *obs = nullptr;
    std::size_t nbits_all = 0, nbits_obs = 0;
    RV_get_number_of_bits(m, nullptr, &all, &nbits_all, &obs, &nbits_obs);
    ASSERT_EQ("", RV_codegen_refusal(m, all, obs, nbits_obs, k.base));
    ASSERT_EQ(0, RV_synthesize(m, 3, false, k.base == 3));
    Automaton_ptr a = RV_fsm_view(m).automaton;
    const int n = AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a));
    std::vector<RV_trans_entry*> tables(static_cast<std::size_t>(n) + 1, nullptr);
    std::vector<std::size_t> sizes(static_cast<std::size_t>(n) + 1, 0);
    Slist_ptr locs = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a));
    for (Siter i = Slist_first(locs); !Siter_is_end(i); i = Siter_next(i)) {
      auto* l = static_cast<AutomataMonitorLoc_ptr>(Siter_element(i));
      const int id = AutomataLoc_get_id(AUTOMATA_LOC(l));
      ASSERT_GE(id, 1);
      ASSERT_LE(id, n);
      sizes[id] = AutomataMonitorLoc_fill_table(m, &tables[id], id, l, obs, nbits_obs, k.base);
      EXPECT_EQ(sizes[id],
                static_cast<std::size_t>(AutomataLoc_get_transitions_count(AUTOMATA_LOC(l))));
      for (std::size_t e = 1; e < sizes[id]; ++e)
        EXPECT_LT(
            RV_codegen_compare_keys(tables[id][e - 1].key, tables[id][e].key, tables[id][e].width),
            0);
    }
    const std::vector<int> resets = RV_codegen_reset_table(a);
    ASSERT_EQ(resets.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(0, resets[0]);
    const int initial = AutomataLoc_get_id(Automaton_get_unique_init_loc(a));
    EXPECT_EQ(initial, resets[initial]);

    // Random observations: full assignments of the observables under base
    // 2, under base 3 each bit true, false or unknown.
    std::vector<int> obs_index;
    for (int i = 0; i < dd_get_size(dd); ++i)
      if (obs[i] != 2) obs_index.push_back(i);
    int loc = initial;
    std::string history;
    bool fresh = true; // no observation since the last hard reset
    m->reset(true);
    for (int step = 0; step < 300; ++step) {
      const int r = static_cast<int>(rng() % 20);
      if (r == 0) {
        m->reset(true);
        loc = initial;
        fresh = true;
        history += "H ";
      } else if (r == 1 && !fresh) {
        // (a soft reset before any observation is left out: the initial
        // location is its own reset target, while the monitor then moves to
        // the successors of its initial states)
        m->reset(false);
        loc = resets[loc];
        history += "S ";
      }
      bdd_ptr o = bdd_true(dd);
      for (int i : obs_index) {
        const int d = static_cast<int>(rng() % k.base);
        if (d == 0 && k.base == 3) continue;
        bdd_ptr v = bdd_new_var_with_index(dd, i);
        bdd_ptr lit = d == 1 ? bdd_dup(v) : bdd_not(dd, v);
        bdd_ptr next = bdd_and(dd, o, lit);
        for (bdd_ptr f : {v, lit, o})
          bdd_free(dd, f);
        o = next;
      }
      std::int64_t* key = RV_generate_labels_with_masks(dd, o, obs, nbits_obs, k.base);
      const RV_trans_entry* t = RV_codegen_find_transition(tables[loc], sizes[loc], key);
      std::free(key);
      RV_Verdict table_verdict = RV_Verdict::Error;
      if (t != nullptr) {
        table_verdict = t->output;
        loc = t->next;
      }
      m->heartbeat({.bdd = o});
      fresh = false;
      const RV_Verdict verdict = m->current_verdict();
      bdd_free(dd, o);
      history += std::string(RV_verdict_word(verdict)) + "@" + std::to_string(loc) + " ";
      ASSERT_EQ(verdict, table_verdict) << "step " << step << ": " << history;
      if (verdict == RV_Verdict::Error) { // out of the model: start again
        m->reset(true);
        loc = initial;
        fresh = true;
        history += "H ";
      }
    }
    RV_codegen_free_trans_table(tables.data(), sizes.data(), tables.size());
    std::free(all);
    std::free(obs);
  }
}

TEST_F(TransitionTablesTest, OneKeyWord) {
  check({"counter",
         "MODULE main\nVAR c : 0..3; r : boolean;\n"
         "ASSIGN init(c) := 0; next(c) := r ? 0 : (c + 1) mod 4;\n"
         "LTLSPEC G (c = 3 -> X c = 0)\n",
         {},
         2});
}

TEST_F(TransitionTablesTest, TwoKeyWords) {
  check({"two words", wide_model(), {}, 2});
}

TEST_F(TransitionTablesTest, PartialObservability) {
  check({"partial",
         "MODULE main\nVAR a : boolean; b : boolean;\n"
         "ASSIGN next(a) := b;\nLTLSPEC G (a -> X !b)\n",
         {},
         3});
}

} // namespace
