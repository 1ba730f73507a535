// Hybrid automata (declarations, completion to a sink) and the automaton of
// a model written as an automaton, whose language is compared with an
// explicit simulation of the generated module on every input word up to
// length 6.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/automata/HybridAutomaton.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/automata_label_creator.h"
#include "tessel/core/automata/labels/AutomataHybridLabel.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/node/NodeList.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks small automata by reading them back through helpers that copy the library's linked lists
// into vectors and fold a transition's guards into one expression. Hand-made automata go straight
// to the HybridAutomaton calls; SMV text goes through build(), which needs the model flattened and
// encoded before the automaton is made. The randomised test keeps its own table of moves, writes a
// module from it, and walks table and automaton side by side. The tests destroy what build()
// returns and the manager it hands out, the automaton first.
class HybridTest : public CaldraEnvTest {
public:
  HybridTest() { extended_commands = true; }

protected:
  // The seed is fixed and belongs to the fixture object, which gtest makes anew for each test, so
  // a failing round comes back on the next run.
  unsigned seed = 20261229u;
  // A linear congruential step that relies on unsigned wrap-around. The low bits of such a
  // generator repeat with short periods, so the result is taken from bit 16 upwards. It lies in
  // 0..k-1, and k must not be 0.
  unsigned rnd(unsigned k) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % k;
  }
  std::vector<AutomataLoc_ptr> locations(AbstractAutomaton_ptr a) {
    std::vector<AutomataLoc_ptr> out;
    Slist_ptr l = AbstractAutomaton_get_location_list(a);
    for (Siter i = Slist_first(l); !Siter_is_end(i); i = Siter_next(i))
      out.push_back(static_cast<AutomataLoc_ptr>(Siter_element(i)));
    return out;
  }
  // Keeps the order of the list: the sink test expects the transition to the sink at index 0.
  std::vector<AutomataTransition_ptr> transitions(AutomataLoc_ptr l) {
    std::vector<AutomataTransition_ptr> out;
    Slist_ptr ts = AutomataLoc_get_transitions(l);
    for (Siter i = Slist_first(ts); !Siter_is_end(i); i = Siter_next(i))
      out.push_back(static_cast<AutomataTransition_ptr>(Siter_element(i)));
    return out;
  }
  // The conjunction of a hybrid transition's guards, simplified.
  node_ptr guard(AutomataTransition_ptr t) {
    ExprMgr_ptr em = TesselEnv_exprs(env);
    // Starting from TRUE makes a label without guards read as TRUE. The result is simplified so
    // that callers can compare it by pointer with the shared TRUE node.
    node_ptr g = ExprMgr_true(em);
    Olist_ptr gs =
        AutomataHybridLabel_get_guards(AUTOMATA_HYBRID_LABEL(AutomataTransition_get_label(t)));
    for (Oiter i = Olist_first(gs); !Oiter_is_end(i); i = Oiter_next(i))
      g = ExprMgr_and(em, g, static_cast<node_ptr>(Oiter_element(i)));
    return ExprMgr_simplify(em, st(), g);
  }
  // Whether the guard has no model (a BDD label over the encoding).
  bool unsat(node_ptr g) {
    // A contradiction need not simplify to the constant FALSE, so the question is put to a BDD.
    // The model's variables must be encoded by then.
    AutomataLabel_ptr l =
        automata_create_label_from_expr(AUTOMATA_LABEL_BDD, TesselEnv_bdd_enc(env), g);
    const bool r = !AutomataLabel_is_sat(l);
    AutomataLabel_destroy(l);
    return r;
  }
  Automaton_ptr build(const std::string& model, AutomataManager_ptr* manager) {
    EXPECT_EQ(run(model, "flatten_hierarchy; encode_variables"), 0) << model << printed();
    *manager = AutomataManager_create(env);
    auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
    return automata_builder_build_from_smv(*manager, fh, st());
  }
};

TEST_F(HybridTest, SinkCompletesEveryLocation) {
  ASSERT_EQ(run("MODULE main\nVAR a : boolean;\n", "flatten_hierarchy; encode_variables"), 0);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  HybridAutomaton_ptr h = HybridAutomaton_create(env);
  AutomataHybridInitLoc_ptr l0 = AutomataHybridInitLoc_create(1);
  AutomataHybridLoc_ptr l1 = AutomataHybridLoc_create(2);
  AbstractAutomaton_add_location(h, l0);
  AbstractAutomaton_add_location(h, l1);
  HybridAutomaton_add_initial_location(h, l0);
  node_ptr a = flat("a");
  // The guards a and !a leave no input uncovered at l0, while l1 stays without transitions: the
  // two extremes for a completion.
  for (node_ptr g : {a, ExprMgr_not(em, a)}) {
    AutomataHybridLabel_ptr label = AutomataHybridLabel_create();
    AutomataHybridLabel_add_guard(label, g);
    AutomataLoc_create_transition(l0, l1, label, TesselEnv_errors(env));
  }
  AutomataLoc_ptr sink = HybridAutomaton_add_sink(h, env);
  ASSERT_EQ(HybridAutomaton_get_sink_location(h), sink);
  // l1 had none: TRUE; l0's guards cover every input: FALSE; the sink loops.
  for (AutomataLoc_ptr l : {AUTOMATA_LOC(l1), sink}) {
    ASSERT_EQ(AutomataLoc_get_transitions_count(l), 1);
    EXPECT_EQ(guard(transitions(l)[0]), ExprMgr_true(em));
  }
  // The two transitions to l1 plus one to the sink, which is added even though its guard can never
  // hold.
  ASSERT_EQ(AutomataLoc_get_transitions_count(l0), 3);
  EXPECT_TRUE(unsat(guard(transitions(l0)[0])));
  // A second completion: one more transition each, all guarded by FALSE.
  EXPECT_EQ(HybridAutomaton_add_sink(h, env), sink);
  // The first completion's transitions now count as cover too: l1 and the sink already have a TRUE
  // one, so nothing is left over for them either.
  for (AutomataLoc_ptr l : locations(h)) {
    const std::vector<AutomataTransition_ptr> ts = transitions(l);
    EXPECT_EQ(AutomataTransition_get_end_location(ts[0]), sink);
    EXPECT_TRUE(unsat(guard(ts[0])));
  }
  EXPECT_EQ(AutomataLoc_get_transitions_count(l0), 4);
  HybridAutomaton_destroy(h);
}

TEST_F(HybridTest, DeclarationsTakeTheAutomatonNameAsContext) {
  load("MODULE main\nVAR a : boolean;\n");
  HybridAutomaton_ptr h = HybridAutomaton_create(env);
  HybridAutomaton_set_name(h, NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, "p1")));
  HybridAutomaton_declare_var(h, sym_intern(env, "var"),
                              SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil), 0, nullptr);
  HybridAutomaton_declare_define(h, sym_intern(env, "d"), Nil, sym_intern(env, "var"), nullptr);
  // NodeMgr_find_node gives the same node for the same parts, so the names rebuilt here are the
  // very pointers the declarations are looked up by.
  node_ptr p1 = NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, "p1"));
  node_ptr var = NodeMgr_find_node(nm(), DOT, p1, sym_intern(env, "var"));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st(), var));
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(SymbTable_get_layer(st(), "model"), var));
  EXPECT_TRUE(
      SymbTable_is_symbol_define(st(), NodeMgr_find_node(nm(), DOT, p1, sym_intern(env, "d"))));
  HybridAutomaton_add_param_binding(h, sym_intern(env, "formal"), sym_intern(env, "actual"));
  EXPECT_EQ(Olist_get_size(HybridAutomaton_get_param_binding_list(h)), 1);
  HybridAutomaton_destroy(h);
}

TEST_F(HybridTest, SelfTestCommandLeavesTheSymbolTableAlone) {
  load("MODULE main\nVAR a : boolean;\n");
  const int layers = NodeList_get_length(SymbTable_get_layers(st()));
  EXPECT_EQ(Cmd_CommandExecute(env, "_automata_test_hybrid"), 0) << printed();
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st())), layers);
  // The layer count alone would miss a symbol left behind in a layer that was there before, so
  // p1.var is looked up as well.
  EXPECT_FALSE(SymbTable_is_symbol_declared(
      st(), NodeMgr_find_node(nm(), DOT, NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, "p1")),
                              sym_intern(env, "var"))));
}

TEST_F(HybridTest, FinalInitialLocationAndUnguardedTargets) {
  AutomataManager_ptr m = nullptr;
  Automaton_ptr a = build("MODULE main\nVAR location : {l0, l1};\nIVAR i : boolean;\n"
                          "DEFINE final_locations := location in {l0};\n"
                          "ASSIGN init(location) := l0;\n"
                          "TRANS (location = l0 -> next(location) = l1) &\n"
                          "      (location = l1 -> (i & next(location) = l0))\n",
                          &m);
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(a);
  EXPECT_TRUE(AutomataLoc_is_final(init));
  ASSERT_EQ(AutomataLoc_get_transitions_count(init), 1);
  // The TRANS gives l0 a target but no condition on i, so the label has to be TRUE.
  EXPECT_TRUE(AutomataLabel_is_true(AutomataTransition_get_label(transitions(init)[0])));
  Automaton_destroy(a);
  AutomataManager_destroy(m);
}

TEST_F(HybridTest, BuiltAutomataAcceptWhatTheModuleAllows) {
  // Entry g here and case g in holds describe the same guard and must stay in step; the default
  // case stands for entry 6. Entry 0 is empty and means no guard.
  const char* const guards[] = {"", "i", "!i", "j", "i & j", "!j", "!i & j"};
  auto holds = [](unsigned g, unsigned letter) {
    const bool i = (letter & 1) != 0, j = (letter & 2) != 0;
    switch (g) {
    case 0:
      return true;
    case 1:
      return i;
    case 2:
      return !i;
    case 3:
      return j;
    case 4:
      return i && j;
    case 5:
      return !j;
    default:
      return !i && j;
    }
  };
  for (int round = 0; round < 40; ++round) {
    const unsigned n = 2 + rnd(3);
    struct Move {
      unsigned guard, target;
    };
    std::vector<std::vector<Move>> moves(n);
    std::set<unsigned> finals;
    for (unsigned l = 0; l < n; ++l) {
      if (rnd(2) == 0) finals.insert(l);
      // Each location gets one to three moves, never none, since its part of the TRANS below would
      // otherwise be an empty pair of parentheses. Repeated moves are harmless: both sides of the
      // comparison collect targets in sets.
      for (unsigned k = 1 + rnd(3); k > 0; --k)
        moves[l].push_back({rnd(7), rnd(n)});
    }
    std::ostringstream m;
    m << "MODULE main\nVAR location : {";
    for (unsigned l = 0; l < n; ++l)
      m << (l ? ", " : "") << "l" << l;
    m << "};\nIVAR i : boolean; j : boolean;\nDEFINE final_locations := location in {";
    std::string sep;
    // With no final location drawn, the last one is written instead, so that the set in the DEFINE
    // is not empty. The same choice goes into finals afterwards, or the simulation would disagree
    // with the module.
    for (unsigned f : finals.empty() ? std::set<unsigned>{n - 1} : finals) {
      m << sep << "l" << f;
      sep = ", ";
    }
    if (finals.empty()) finals.insert(n - 1);
    m << "};\nASSIGN init(location) := l0;\nTRANS\n";
    // One implication per location, joined by &. Moves {1, 2} and {0, 0} of l1 give (location = l1
    // -> ((i & next(location) = l2) | (next(location) = l0))).
    for (unsigned l = 0; l < n; ++l) {
      m << (l ? " &\n" : "") << "  (location = l" << l << " -> (";
      for (size_t k = 0; k < moves[l].size(); ++k) {
        const Move& mv = moves[l][k];
        m << (k ? " | " : "") << "(" << guards[mv.guard] << (mv.guard ? " & " : "")
          << "next(location) = l" << mv.target << ")";
      }
      m << "))";
    }
    m << "\n";
    // Every round declares location, i and j again, so the previous model has to go first. Its
    // automaton and manager were destroyed at the end of that round, before this reset.
    Cmd_CommandExecute(env, "reset");
    AutomataManager_ptr mgr = nullptr;
    Automaton_ptr a = build(m.str(), &mgr);
    ASSERT_NE(a, nullptr) << m.str();
    // Letter w uses the bits that holds reads, bit 0 for i and bit 1 for j: w = 2 is "!i & j".
    // Each expression fixes both inputs, so it describes exactly one letter.
    node_ptr letters[4];
    for (unsigned w = 0; w < 4; ++w)
      letters[w] = flat(std::string((w & 1) ? "i" : "!i") + " & " + ((w & 2) ? "j" : "!j"));
    // Every word up to length 6, breadth first over (model set, automaton set).
    struct Item {
      std::set<unsigned> model;
      std::set<AutomataLoc_ptr> aut;
      int len;
    };
    // Used as a stack: the item pushed last is taken first. Each expansion removes one item and
    // adds four, so at most 1 + 6 * 3 = 19 items wait at once. The order of the words does not
    // affect the result.
    std::vector<Item> todo{{{0u}, {Automaton_get_unique_init_loc(a)}, 0}};
    int words = 0;
    while (!todo.empty()) {
      Item it = todo.back();
      todo.pop_back();
      bool want = false, got = false;
      // Both sides are nondeterministic: a word is accepted when at least one location reached by
      // it is final. At length 0 this compares whether the initial location is final.
      for (unsigned l : it.model)
        want = want || finals.count(l) != 0;
      for (AutomataLoc_ptr l : it.aut)
        got = got || AutomataLoc_is_final(l);
      ASSERT_EQ(got, want) << m.str() << "word length " << it.len;
      ++words;
      if (it.len == 6) continue;
      for (unsigned w = 0; w < 4; ++w) {
        // When no guard admits the letter the set becomes empty, and the item is still pushed.
        // Such words must be rejected by both sides, and keeping them makes the number of words
        // below exact.
        Item next{{}, {}, it.len + 1};
        for (unsigned l : it.model)
          for (const Move& mv : moves[l])
            if (holds(mv.guard, w)) next.model.insert(mv.target);
        for (AutomataLoc_ptr l : it.aut)
          for (AutomataTransition_ptr t : transitions(l))
            if (AutomataLabel_is_model(AutomataTransition_get_label(t), letters[w]))
              next.aut.insert(AutomataTransition_get_end_location(t));
        todo.push_back(next);
      }
    }
    EXPECT_EQ(words, 1 + 4 + 16 + 64 + 256 + 1024 + 4096);
    Automaton_destroy(a);
    AutomataManager_destroy(mgr);
  }
}

} // namespace
