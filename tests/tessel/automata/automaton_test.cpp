// The automaton object: creation, locations and transitions by id, the
// construction steps the language operations share, and the text and dot
// output (the dot text is read back by graphviz's dot).
#include "automata_fixture.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataNamedLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/utils/AutomataLocHash.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The helpers here turn an automaton into values that compare easily: ids in list order and the
// two printed forms. None of them takes ownership, so a test destroys each automaton it creates
// itself, and a location pointer they return is of use only while its automaton exists.
class AutomatonTest : public AutomataTest {
protected:
  AbstractAutomaton_ptr abs(Automaton_ptr a) { return ABSTRACT_AUTOMATON(a); }
  // Walks the location list until an id matches and gives null when none does. Several callers
  // hand the result straight on without a check, so they must ask for an id that has already been
  // created.
  AutomataLoc_ptr by_id(Automaton_ptr a, int id) {
    for (Siter i = Slist_first(a->locations); !Siter_is_end(i); i = Siter_next(i)) {
      auto l = static_cast<AutomataLoc_ptr>(Siter_element(i));
      if (AutomataLoc_get_id(l) == id) return l;
    }
    return nullptr;
  }
  // Keeps the order of the list, which the expectations rely on: locations come out newest first,
  // so creating 1, 2 and 3 gives {3, 2, 1}.
  std::vector<int> ids(Slist_ptr l) {
    std::vector<int> r;
    for (Siter i = Slist_first(l); !Siter_is_end(i); i = Siter_next(i))
      r.push_back(AutomataLoc_get_id(static_cast<AutomataLoc_ptr>(Siter_element(i))));
    return r;
  }
  std::string text(Automaton_ptr a) {
    return printed([&](FILE* f) { AbstractAutomaton_print(abs(a), env, f); });
  }
  std::string dot(Automaton_ptr a) {
    return printed([&](FILE* f) { AbstractAutomaton_print_dot(abs(a), env, f); });
  }
  // Whether graphviz's dot reads the text and writes SVG.
  bool dot_accepts(const std::string& graph) {
    // mkstemp overwrites the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/wardex_automatonXXXXXX";
    const int fd = mkstemp(path);
    const bool written =
        write(fd, graph.data(), graph.size()) == static_cast<ssize_t>(graph.size());
    close(fd);
    // Standard error follows standard output into the .svg file. A warning that dot writes ahead
    // of the XML therefore becomes the first line and makes the check below fail, even if dot
    // exits with 0.
    const std::string cmd = std::string("dot -Tsvg ") + path + " > " + path + ".svg 2>&1";
    // dot is started only after the whole text was written, so a short write counts as a refusal.
    // A machine without dot gives a nonzero status and also ends in false.
    const bool ok = written && std::system(cmd.c_str()) == 0;
    std::ifstream svg(std::string(path) + ".svg");
    // Stays empty when the output file can't be opened or has no content; find then returns npos
    // and the result is false.
    std::string first;
    std::getline(svg, first);
    unlink(path);
    unlink((std::string(path) + ".svg").c_str());
    return ok && first.find("<?xml") == 0;
  }
};

// Three ways to create an automaton are compared: empty and empty word, which get their settings
// from the manager, and a bare one that is created without a manager and so has no location at
// all.
TEST_F(AutomatonTest, EmptyAutomataTakeTheManagersSettings) {
  Automaton_ptr a = Automaton_create_empty(mgr);
  EXPECT_EQ(1, AbstractAutomaton_get_location_count(abs(a)));
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(a);
  ASSERT_NE(nullptr, init);
  EXPECT_EQ(1, AutomataLoc_get_id(init));
  EXPECT_FALSE(AutomataLoc_is_final(init));
  EXPECT_EQ(AUTOMATA_TYPE_UNKNOWN, a->automaton_type);
  EXPECT_EQ("Print of automaton:\nType of automaton = 2\nIs complete = 0\nType of labels = 0\n"
            "Number of locations 1\nInitial location: 1\nSTATE 1\nNO OUT TRANS\n",
            text(a));
  Automaton_destroy(a);

  // Both settings must be in place before the next creation, because the new automaton is expected
  // to show them at once in its printed type and completeness.
  AutomataManager_set_keep_complete(mgr, true);
  AutomataManager_set_keep_automaton_type(mgr, true);
  a = Automaton_create_empty_word(mgr);
  EXPECT_NE(std::string::npos, text(a).find("Type of automaton = 0\nIs complete = 1\n"));
  // The initial location has to be accepting here, unlike in the empty automaton above. The flag
  // and the list of final locations are kept separately, so both are checked.
  EXPECT_TRUE(AutomataLoc_is_final(Automaton_get_unique_init_loc(a)));
  EXPECT_EQ((std::vector<int>{1}), ids(a->final_locations));
  Automaton_destroy(a);

  // With no initial location, the text leaves out the "Initial location" line and the dot output
  // must still be a graph that dot can read.
  Automaton_ptr bare = Automaton_create();
  EXPECT_EQ(nullptr, Automaton_get_unique_init_loc(bare));
  EXPECT_EQ("Print of automaton:\nType of automaton = 0\nIs complete = 0\nType of labels = 0\n"
            "Number of locations 0\n",
            text(bare));
  EXPECT_TRUE(dot_accepts(dot(bare)));
  Automaton_destroy(bare);
}

TEST_F(AutomatonTest, OneLetterAutomata) {
  struct Case {
    const char* expr;
    bool complete;
    int locations;
    int transitions;
  };
  // For "a" completed, the four transitions are 1 to 2 on a, 1 to the sink on !a, 2 to the sink,
  // and the sink's loop. TRUE leaves nothing over at location 1, so that one edge drops out and
  // three remain. FALSE adds neither a transition nor a sink, even when completeness is asked for.
  const std::vector<Case> cases = {{"FALSE", false, 1, 0},
                                   {"a", false, 2, 1},
                                   {"a", true, 3, 4},
                                   {"TRUE", true, 3, 3},
                                   {"FALSE", true, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expr) + (c.complete ? " complete" : ""));
    // The manager is shared by all rows, so the setting is written for each one; otherwise a row
    // would run with the value of the row before it.
    AutomataManager_set_keep_complete(mgr, c.complete);
    Automaton_ptr a = Automaton_create_from_expr(mgr, expr(c.expr));
    EXPECT_EQ(c.locations, AbstractAutomaton_get_location_count(abs(a)));
    EXPECT_EQ(c.transitions, AbstractAutomaton_get_transitions_count(abs(a)));
    AutomataLoc_ptr sink = AbstractAutomaton_get_sink_location(abs(a));
    // Three locations occur only in the completed rows that have a letter to read. The sink is
    // made after the accepting location 2, which is why its id is 3.
    if (c.locations == 3) {
      ASSERT_NE(nullptr, sink);
      EXPECT_EQ(3, AutomataLoc_get_id(sink));
      EXPECT_TRUE(a->is_complete);
    } else {
      EXPECT_EQ(nullptr, sink);
    }
    // The FALSE rows are left out because they have a single location and no accepting location 2
    // to look for.
    if (c.locations > 1) {
      EXPECT_EQ((std::vector<int>{2}), ids(a->final_locations));
      EXPECT_EQ(AUTOMATA_TYPE_DETERMINISTIC, a->automaton_type);
    }
    EXPECT_TRUE(dot_accepts(dot(a)));
    Automaton_destroy(a);
  }
}

TEST_F(AutomatonTest, TransitionsAndLocationsById) {
  Automaton_ptr a = Automaton_create_empty(mgr);
  // The return value is the id of the new location. Id 1 already belongs to the initial location,
  // so the first addition gets 2, and the true argument also enters it in the final list.
  EXPECT_EQ(2, AbstractAutomaton_new_location(mgr, abs(a), true));
  EXPECT_EQ((std::vector<int>{2}), ids(a->final_locations));
  AutomataTransition_ptr t = Automaton_new_transition(mgr, a, 1, 2, expr("a & b"));
  // New transitions go to the front of the source's list. This check must come before the next
  // additions, which put other transitions on top.
  EXPECT_EQ(t, Slist_top(AutomataLoc_get_transitions(by_id(a, 1))));
  EXPECT_EQ(by_id(a, 2), AutomataTransition_get_end_location(t));
  Automaton_new_transition(mgr, a, 1, 2, expr("c"));
  Automaton_new_transition(mgr, a, 1, 1, expr("!c"));
  Automaton_new_transition(mgr, a, 2, 2, expr("TRUE"));
  EXPECT_EQ(4, AbstractAutomaton_get_transitions_count(abs(a)));
  // Only the pair 1 to 2 occurs twice, with the labels "a & b" and "c", so one transition counts
  // as a duplicate although the labels differ.
  EXPECT_EQ(1, AbstractAutomaton_get_transitions_duplicate_count(abs(a)));

  // A named location draws its id from the same sequence as plain ones and joins the same list, at
  // the front.
  AutomataNamedLoc_ptr n =
      AutomataNamedLoc_create_and_add_to_automaton(mgr, abs(a), false, "Initial");
  EXPECT_EQ(3, AutomataLoc_get_id(n));
  EXPECT_EQ((std::vector<int>{3, 2, 1}), ids(AbstractAutomaton_get_location_list(abs(a))));

  // The table is keyed by the transition pointer and holds the source location, both cast to
  // node_ptr because that is what the table stores. The caller creates and frees it.
  hash_ptr sources = new_assoc();
  Automaton_compute_all_trans_source_location(a, sources);
  EXPECT_EQ(reinterpret_cast<node_ptr>(by_id(a, 1)),
            find_assoc(sources, reinterpret_cast<node_ptr>(t)));
  free_assoc(sources);
  Automaton_destroy(a);
}

TEST_F(AutomatonTest, TextAndDotOfASmallAutomaton) {
  // 1 --a--> 2 --b--> 3 (accepting), 3 --TRUE--> 3, 1 --!a--> 1
  Automaton_ptr a = Automaton_create_empty(mgr);
  AbstractAutomaton_new_location(mgr, abs(a), false);
  AbstractAutomaton_new_location(mgr, abs(a), true);
  // The loop on !a is added first but printed second: locations and their transitions are both
  // listed newest first, so this order of calls fixes the expected text below.
  Automaton_new_transition(mgr, a, 1, 1, expr("!a"));
  Automaton_new_transition(mgr, a, 1, 2, expr("a"));
  Automaton_new_transition(mgr, a, 2, 3, expr("b"));
  Automaton_new_transition(mgr, a, 3, 3, expr("TRUE"));
  EXPECT_EQ("Print of automaton:\n"
            "Type of automaton = 2\n"
            "Is complete = 0\n"
            "Type of labels = 0\n"
            "Number of locations 3\n"
            "Initial location: 1\n"
            "STATE 3\n"
            "FINAL STATE\n"
            "START TRANS: \n"
            "End location: 3 - label: TRUE\n"
            "END TRANS\n"
            "STATE 2\n"
            "START TRANS: \n"
            "End location: 3 - label: b\n"
            "END TRANS\n"
            "STATE 1\n"
            "START TRANS: \n"
            "End location: 2 - label: a\n"
            "End location: 1 - label: !a\n"
            "END TRANS\n",
            text(a));
  const std::string d = dot(a);
  // Each node's edges follow its own line, and accepting locations get a double circle. The edge
  // from init names node1 before that node is described, which the dot language allows.
  EXPECT_EQ("digraph {\n"
            "  center = true;\n"
            "  edge [fontname=\"Courier\", fontsize=10];\n"
            "init [shape=plaintext,label=\"\"]\n"
            "init -> \"node1\"\n"
            "node3 [shape = doublecircle] [label = \"3\"]\n"
            "\"node3\" -> \"node3\" [label = \"TRUE\"]\n"
            "node2 [shape = circle] [label = \"2\"]\n"
            "\"node2\" -> \"node3\" [label = \"b\"]\n"
            "node1 [shape = circle] [label = \"1\"]\n"
            "\"node1\" -> \"node2\" [label = \"a\"]\n"
            "\"node1\" -> \"node1\" [label = \"!a\"]\n"
            "}\n",
            d);
  EXPECT_TRUE(dot_accepts(d));
  // The statement runs in a child process, so its exit leaves the automaton here intact for the
  // destroy below. Errors must go to standard error first, since that is the stream the pattern is
  // matched against.
  EXPECT_EXIT(
      {
        errors_to_stderr();
        AbstractAutomaton_print_dot(abs(a), env, nullptr);
      },
      testing::ExitedWithCode(1), "File point is NULL");
  Automaton_destroy(a);
}

TEST_F(AutomatonTest, CopyingWhatIsReachableMapsSinkToSink) {
  AutomataManager_set_keep_complete(mgr, true);
  // S: the one-letter automaton of a, completed (1 -a-> 2, 1 -!a-> 3, 2 -> 3, 3 -> 3).
  Automaton_ptr s = Automaton_create_from_expr(mgr, expr("a"));
  // R: a fresh automaton with a sink of its own.
  Automaton_ptr r = Automaton_create_empty(mgr);
  AutomataLoc_ptr r_init = Automaton_get_unique_init_loc(r);
  // R's initial location has no transitions yet, so everything goes to the new sink. Building the
  // sink before the copy is what gives S's sink a counterpart to map to.
  automaton_complete_location(r, mgr, r_init); // makes R's sink (id 2)
  AutomataLoc_ptr r_sink = AbstractAutomaton_get_sink_location(abs(r));
  ASSERT_NE(nullptr, r_sink);
  EXPECT_EQ(2, AutomataLoc_get_id(r_sink));
  EXPECT_EQ(2, AbstractAutomaton_get_transitions_count(abs(r))); // init -> sink, sink loop

  // Maps each copied location of S to its counterpart in R. S's own initial location gets no copy:
  // its outgoing transitions are attached to R's initial location instead.
  AutomataLocHash_ptr table = AutomataLocHash_create();
  automaton_copy_initial_successors(r, s, table, true, errors);
  // S's accepting location is copied (id 3), S's sink is R's sink.
  EXPECT_EQ(3, AbstractAutomaton_get_location_count(abs(r)));
  EXPECT_EQ(r_sink, AutomataLocHash_find(table, AbstractAutomaton_get_sink_location(abs(s))));
  // Ids are not carried over by the copy. The accepting location is 2 in S, but R already uses 1
  // and 2, so it becomes 3.
  AutomataLoc_ptr f = by_id(r, 3);
  ASSERT_NE(nullptr, f);
  EXPECT_TRUE(AutomataLoc_is_final(f));
  EXPECT_EQ((std::vector<int>{3}), ids(r->final_locations));
  // init: its own transition to the sink and copies of S's two; F: one to
  // the sink; the sink: its loop and S's loop copied again.
  EXPECT_EQ(3, AutomataLoc_get_transitions_count(r_init));
  EXPECT_EQ(1, AutomataLoc_get_transitions_count(f));
  EXPECT_EQ(2, AutomataLoc_get_transitions_count(r_sink));
  EXPECT_TRUE(dot_accepts(dot(r)));

  // Clearing the flag must also take the location out of the final list, or the two records would
  // disagree.
  automaton_set_location_final(r, f, false);
  EXPECT_TRUE(Slist_is_empty(r->final_locations));
  AutomataLocHash_destroy(table);
  Automaton_destroy(r);
  Automaton_destroy(s);
}

TEST_F(AutomatonTest, CompletingALocationTracksTypes) {
  AutomataManager_set_keep_automaton_type(mgr, true);
  Automaton_ptr a = Automaton_create_empty(mgr);
  AbstractAutomaton_new_location(mgr, abs(a), true);
  Automaton_new_transition(mgr, a, 1, 2, expr("a"));
  // Overlaps with the transition before it: when a holds, both a and a | b are enabled, leading to
  // 2 and to 1. That makes the automaton nondeterministic.
  Automaton_new_transition(mgr, a, 1, 1, expr("a | b"));
  // With completeness switched off, the call still updates the type but adds no sink and no
  // transition.
  automaton_complete_location(a, mgr, by_id(a, 1)); // not kept complete
  EXPECT_EQ(AUTOMATA_TYPE_NON_DETERMINISTIC, a->automaton_type);
  EXPECT_FALSE(a->is_complete);
  EXPECT_EQ(nullptr, AbstractAutomaton_get_sink_location(abs(a)));

  AutomataManager_set_keep_complete(mgr, true);
  automaton_complete_location(a, mgr, by_id(a, 2)); // no transitions: all to a new sink
  AutomataLoc_ptr sink = AbstractAutomaton_get_sink_location(abs(a));
  ASSERT_NE(nullptr, sink);
  EXPECT_EQ(3, AutomataLoc_get_id(sink));
  // The labels a and a | b leave !a & !b uncovered. One transition for that rest brings location 1
  // to three, and the location count stays at 3 because the sink is reused.
  automaton_complete_location(a, mgr, by_id(a, 1)); // !a & !b to the existing sink
  EXPECT_EQ(3, AbstractAutomaton_get_location_count(abs(a)));
  EXPECT_EQ(3, AutomataLoc_get_transitions_count(by_id(a, 1)));
  Automaton_destroy(a);

  // A star automaton: accepting initial location with a self-loop.
  Automaton_ptr star = automaton_create_expr_star(mgr, expr("a"));
  EXPECT_TRUE(AutomataLoc_is_final(Automaton_get_unique_init_loc(star)));
  EXPECT_EQ(1, AbstractAutomaton_get_transitions_count(abs(star)));
  Automaton_destroy(star);
  // A loop on FALSE could never be taken, so none is made. The manager still asks for completeness
  // at this point, yet neither star automaton gets transitions to a sink.
  Automaton_ptr none = automaton_create_expr_star(mgr, expr("FALSE"));
  EXPECT_EQ(0, AbstractAutomaton_get_transitions_count(abs(none)));
  Automaton_destroy(none);
}

TEST_F(AutomatonTest, AbstractAndUnprovidedOperationsStop) {
  AbstractAutomaton_ptr base = AbstractAutomaton_create();
  // Each call ends its own child process with status 4, so base remains valid for the next check.
  // The pattern leaves the source line open as digits, and edits that move the code don't break
  // it.
  EXPECT_EXIT(AbstractAutomaton_print(base, env, stdout), testing::ExitedWithCode(4),
              "core/automata/AbstractAutomaton:[0-9]+:abstract_automaton_print: reached invalid");
  EXPECT_EXIT(AbstractAutomaton_print_dot(base, env, stdout), testing::ExitedWithCode(4),
              "abstract_automaton_print_dot: reached invalid code");
  AbstractAutomaton_destroy(base);
  Automaton_ptr a = Automaton_create_empty(mgr);
  EXPECT_EXIT(Automaton_automa2sere(mgr, a), testing::ExitedWithCode(4),
              "core/automata/Automaton:[0-9]+:automaton_automa2sere: reached invalid code");
  EXPECT_EXIT(Automaton_automaton2smv(mgr, a), testing::ExitedWithCode(4),
              "automaton_automaton2smv: reached invalid code");
  Automaton_destroy(a);
}

} // namespace
