// Locations of explicit automata: transitions and their labels, merging of
// transitions to one target, determinism, completion towards a sink,
// support sets, named and BDD locations, and the text and dot output.
#include "automata_fixture.h"
#include "tessel/core/automata/AutomataBddLoc.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataTransition.h"

#include <string>
#include <vector>

namespace {

// Builds small automata by hand from locations and BDD-labelled transitions and checks what the
// location operations make of them. `loc` records each location it creates in `locs`, and the
// destructor destroys them, so a test only destroys what it kept out of that list. Transitions are
// listed most recent first, and `first`, the merge test and the printed output all depend on that
// order. Labels are compared either as printed text, through `transitions`, or by BDD, through
// `label_is`.
class AutomataLocationTest : public AutomataTest {
protected:
  ~AutomataLocationTest() override {
    // This runs before the base class destructor, so the locations are gone by the time the
    // manager is destroyed.
    for (AutomataLoc_ptr l : locs)
      AutomataLoc_destroy(l);
  }
  // The result is owned by the fixture and must not be destroyed by the test. Ids need not be
  // unique; several loops reuse the same numbers.
  AutomataLoc_ptr loc(int id, bool keep_support = false) {
    AutomataLoc_ptr l = AutomataLoc_create(AUTOMATA_LABEL_BDD, keep_support);
    AutomataLoc_set_id(l, id);
    locs.push_back(l);
    return l;
  }
  // The label is created here and not kept by the test, which never destroys it; from this call on
  // it belongs with the transition.
  void add(AutomataLoc_ptr from, AutomataLoc_ptr to, const char* text) {
    AutomataLoc_create_transition(from, to, label(text), errors);
  }
  // (target id, label BDD == formula) of each transition in list order.
  std::vector<std::pair<int, std::string>> transitions(AutomataLoc_ptr l) {
    // The second member is the label's expression as printed, so callers compare text: a label
    // made from "a" appears as "a".
    std::vector<std::pair<int, std::string>> r;
    Slist_ptr ts = AutomataLoc_get_transitions(l);
    for (Siter i = Slist_first(ts); !Siter_is_end(i); i = Siter_next(i)) {
      auto t = static_cast<AutomataTransition_ptr>(Siter_element(i));
      r.emplace_back(AutomataLoc_get_id(AutomataTransition_get_end_location(t)),
                     print(AutomataLabel_get_expr(AutomataTransition_get_label(t))));
    }
    return r;
  }
  // Comparing BDDs leaves the spelling of the label free, so "a | c" also matches c | a.
  bool label_is(AutomataTransition_ptr t, const char* text) {
    bdd_ptr want = bdd_of(text);
    bdd_ptr got = AutomataBddLabel_get_bdd(AUTOMATA_BDD_LABEL(AutomataTransition_get_label(t)));
    const bool same = want == got;
    bdd_free(dd, want);
    bdd_free(dd, got);
    return same;
  }
  // Needs a location that has at least one transition; callers check the count first.
  AutomataTransition_ptr first(AutomataLoc_ptr l) {
    return static_cast<AutomataTransition_ptr>(Slist_top(AutomataLoc_get_transitions(l)));
  }
  std::vector<AutomataLoc_ptr> locs;
};

TEST_F(AutomataLocationTest, NewLocationsAndTransitions) {
  // This location does not come from `loc`, so it is added to the list by hand to be destroyed
  // with the others.
  AutomataLoc_ptr l = AutomataLoc_create_from_manager(mgr);
  locs.push_back(l);
  EXPECT_EQ(-1, AutomataLoc_get_id(l));
  EXPECT_FALSE(AutomataLoc_is_final(l));
  EXPECT_FALSE(AutomataLoc_is_complete(l));
  // A location without transitions counts as deterministic.
  EXPECT_EQ(AUTOMATA_TYPE_DETERMINISTIC, AutomataLoc_get_type(l));
  AutomataLoc_ptr t1 = loc(1), t2 = loc(2);
  AutomataLoc_set_id(l, 7);
  add(l, t1, "a");
  add(l, t2, "b");
  EXPECT_EQ(2, AutomataLoc_get_transitions_count(l));
  // The transition on a was added first and comes out last.
  EXPECT_EQ((std::vector<std::pair<int, std::string>>{{2, "b"}, {1, "a"}}), transitions(l));
  AutomataLoc_set_final(l, true);
  // The copy takes over the final mark but neither the id nor the transitions: the source has id 7
  // and two transitions, the copy has -1 and none.
  AutomataLoc_ptr c = AutomataLoc_copy(l, true, AUTOMATA_LABEL_BDD, false);
  locs.push_back(c);
  EXPECT_TRUE(AutomataLoc_is_final(c));
  EXPECT_EQ(-1, AutomataLoc_get_id(c));
  EXPECT_EQ(0, AutomataLoc_get_transitions_count(c));
  AutomataLoc_reset_transitions(l);
  EXPECT_EQ(0, AutomataLoc_get_transitions_count(l));
  EXPECT_TRUE(Slist_is_empty(AutomataLoc_get_transitions(l)));
}

// Two labels meet when their conjunction is satisfiable. "a | b" and "!a" share !a & b, so the
// type is 1, while "a & b", "a & !b" and "!a" are pairwise disjoint and give 0. Two "FALSE" labels
// are equal but share no letter, so they stay at 0 as well.
TEST_F(AutomataLocationTest, TypeIsNonDeterministicWhenTwoLabelsMeet) {
  struct Case {
    std::vector<const char*> labels;
    int type;
  };
  const std::vector<Case> cases = {{{}, 0},
                                   {{"a"}, 0},
                                   {{"a", "!a"}, 0},
                                   {{"a", "!a", "a & b"}, 1},
                                   {{"a & b", "a & !b", "!a"}, 0},
                                   {{"a | b", "!a"}, 1},
                                   {{"FALSE", "FALSE"}, 0}};
  for (const Case& c : cases) {
    AutomataLoc_ptr l = loc(1);
    for (const char* t : c.labels)
      add(l, loc(2), t);
    // The update returns the type and also stores it; the next check reads the stored value.
    EXPECT_EQ(c.type, AutomataLoc_update_type(l)) << c.labels.size();
    EXPECT_EQ(c.type, AutomataLoc_get_type(l));
  }
}

TEST_F(AutomataLocationTest, MergingFoldsTransitionsToOneTarget) {
  AutomataLoc_ptr l = loc(1), t1 = loc(2), t2 = loc(3);
  // In list order (most recent first): t1 with a, t2 with b, t1 with c.
  add(l, t1, "c");
  // Adding t2 between the two transitions to t1 makes the duplicates non-adjacent, so merging has
  // to look beyond the neighbouring element. The merged transition ends up behind t2, in the place
  // of the older duplicate.
  add(l, t2, "b");
  add(l, t1, "a");
  AutomataLoc_merge_duplicates(l);
  // A fatal check, because the second element is fetched below without testing for the end of the
  // list.
  ASSERT_EQ(2, AutomataLoc_get_transitions_count(l));
  Slist_ptr ts = AutomataLoc_get_transitions(l);
  auto first_t = static_cast<AutomataTransition_ptr>(Siter_element(Slist_first(ts)));
  auto second_t = static_cast<AutomataTransition_ptr>(Siter_element(Siter_next(Slist_first(ts))));
  EXPECT_EQ(t2, AutomataTransition_get_end_location(first_t));
  EXPECT_TRUE(label_is(first_t, "b"));
  EXPECT_EQ(t1, AutomataTransition_get_end_location(second_t));
  EXPECT_TRUE(label_is(second_t, "a | c"));
}

// The label towards the sink is the complement of the union of the existing labels: "a & b" and
// "c" leave !(a & b) & !c, and no transitions at all leave TRUE. The return value tells whether a
// transition was added, not whether the location is complete, which it is afterwards in either
// case.
TEST_F(AutomataLocationTest, CompletionAddsTheUncoveredLettersTowardsTheSink) {
  struct Case {
    std::vector<const char*> labels;
    const char* to_sink; // null: nothing added
  };
  const std::vector<Case> cases = {{{"a", "!a"}, nullptr},
                                   {{"a"}, "!a"},
                                   {{}, "TRUE"},
                                   {{"a & b", "c"}, "!(a & b) & !c"},
                                   {{"TRUE"}, nullptr}};
  for (const Case& c : cases) {
    AutomataLoc_ptr l = loc(1), sink = loc(9);
    for (const char* t : c.labels)
      add(l, loc(2), t);
    const int before = AutomataLoc_get_transitions_count(l);
    EXPECT_EQ(c.to_sink != nullptr, AutomataLoc_update_is_complete(l, sink, enc));
    EXPECT_TRUE(AutomataLoc_is_complete(l));
    if (c.to_sink != nullptr) {
      ASSERT_EQ(before + 1, AutomataLoc_get_transitions_count(l));
      // The added transition sits at the head of the list, which is why `first` finds it.
      EXPECT_EQ(sink, AutomataTransition_get_end_location(first(l)));
      EXPECT_TRUE(label_is(first(l), c.to_sink)) << c.to_sink;
    } else {
      EXPECT_EQ(before, AutomataLoc_get_transitions_count(l));
    }
  }
  // The sink passed as its own sink is the exception: it has no transitions, yet nothing is added
  // and it is simply marked complete. An ordinary location in that state would get a TRUE
  // transition.
  AutomataLoc_ptr sink = loc(9);
  EXPECT_FALSE(AutomataLoc_update_is_complete(sink, sink, enc));
  EXPECT_TRUE(AutomataLoc_is_complete(sink));
  EXPECT_EQ(0, AutomataLoc_get_transitions_count(sink));
}

// Both locations get labels over a, b and c, so both report three variables. They differ after a
// reset: the one that keeps its support still has all three, while the other derives the set from
// its current transitions and ends up empty.
TEST_F(AutomataLocationTest, SupportSetsAccumulatedOrComputed) {
  AutomataLoc_ptr kept = loc(1, true), computed = loc(2, false), t = loc(3);
  for (AutomataLoc_ptr l : {kept, computed}) {
    add(l, t, "a & b");
    add(l, t, "!c");
  }
  AutomataLoc_reset_transitions(kept); // the accumulated support stays
  for (AutomataLoc_ptr l : {kept, computed}) {
    Set_t s = AutomataLoc_get_support_set(l);
    EXPECT_EQ(3, Set_GiveCardinality(s));
    EXPECT_TRUE(Set_IsMember(s, atom("c")));
  }
  AutomataLoc_reset_transitions(computed);
  EXPECT_TRUE(Set_IsEmpty(AutomataLoc_get_support_set(computed)));
}

TEST_F(AutomataLocationTest, NamedAndBddLocations) {
  // Named and BDD locations have destroy functions of their own, so they stay out of `locs`, whose
  // members go through the plain one.
  AutomataNamedLoc_ptr n = AutomataNamedLoc_create_from_manager(mgr);
  AutomataNamedLoc_ptr m = AutomataNamedLoc_create(AUTOMATA_LABEL_BDD, false);
  EXPECT_EQ(nullptr, AutomataNamedLoc_get_name(n));
  // Two locations without a name do not count as having the same name.
  EXPECT_FALSE(AutomataNamedLoc_have_same_name(n, m));
  std::string name = "idle";
  AutomataNamedLoc_set_name(n, name.c_str());
  name = "busy"; // the location keeps its own copy
  AutomataNamedLoc_set_name(m, "idle");
  EXPECT_STREQ("idle", AutomataNamedLoc_get_name(n));
  EXPECT_TRUE(AutomataNamedLoc_have_same_name(n, m));
  AutomataNamedLoc_destroy(n);
  AutomataNamedLoc_destroy(m);

  AutomataBddLoc_ptr b = AutomataBddLoc_create_from_manager(mgr);
  EXPECT_EQ(nullptr, AutomataBddLoc_get_states(b));
  bdd_ptr s = bdd_of("a & !c");
  // Counts are compared with this starting value, because other holders of the same BDD node make
  // the absolute number unpredictable.
  const int refs = bdd_ref_count(dd, s);
  AutomataBddLoc_set_states(b, s);
  EXPECT_EQ(refs + 1, bdd_ref_count(dd, s));
  bdd_ptr got = AutomataBddLoc_get_states(b);
  EXPECT_EQ(s, got);
  // Without this release the count after destroying the location would be refs + 1 instead of
  // refs.
  bdd_free(dd, got);
  AutomataLoc_create_transition(b, b, label("a"), errors);
  AutomataBddLoc_destroy(b); // releases its reference and its transitions
  EXPECT_EQ(refs, bdd_ref_count(dd, s));
  bdd_free(dd, s);
}

// The transition added last, the loop on !a, is printed first in both formats. A location without
// transitions says so in the text form, but in dot form it is just its node line, and the final
// mark shows as a double circle.
TEST_F(AutomataLocationTest, TextAndDotOutput) {
  AutomataLoc_ptr l = loc(3), t = loc(4);
  AutomataLoc_set_final(l, true);
  EXPECT_EQ("STATE 3\nFINAL STATE\nNO OUT TRANS\n",
            printed([&](FILE* f) { AutomataLoc_print(l, env, f); }));
  add(l, t, "a & b");
  add(l, l, "!a");
  EXPECT_EQ("STATE 3\nFINAL STATE\nSTART TRANS: \nEnd location: 3 - label: !a\n"
            "End location: 4 - label: (a & b)\nEND TRANS\n",
            printed([&](FILE* f) { AutomataLoc_print(l, env, f); }));
  EXPECT_EQ("node3 [shape = doublecircle] [label = \"3\"]\n"
            "\"node3\" -> \"node3\" [label = \"!a\"]\n"
            "\"node3\" -> \"node4\" [label = \"(a & b)\"]\n",
            printed([&](FILE* f) { AutomataLoc_print_dot(l, env, f); }));
  EXPECT_EQ("node4 [shape = circle] [label = \"4\"]\n",
            printed([&](FILE* f) { AutomataLoc_print_dot(t, env, f); }));
}

// The transition is attempted only in the child process, so in the parent the location stays
// without transitions until the destructor destroys it. The numbers in the message are the label
// kinds: 1 is the location's hybrid kind, 0 that of the BDD label.
TEST_F(AutomataLocationTest, ALabelOfAnotherKindIsRefused) {
  AutomataLoc_ptr l = AutomataLoc_create(AUTOMATA_LABEL_HYBRID, false);
  locs.push_back(l);
  EXPECT_EXIT(
      {
        errors_to_stderr();
        add(l, l, "a");
      },
      testing::ExitedWithCode(1), "Different label types used in an operation- old 1 and new 0");
}

} // namespace
