// Labels of automaton transitions: the BDD label's operations checked
// against the BDDs of the same formulas, expressions computed from BDDs,
// supports, hybrid labels, the label combinator's partition of the label
// space, and the stops of what a label kind does not provide.
#include "automata_fixture.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/labels/AutomataHybridLabel.h"
#include "tessel/core/automata/labels/AutomataLabelCombinator.h"
#include "tessel/core/automata/utils/AutomataLocSet.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Builds a formula once as an automaton label and once as a plain BDD, then checks that label
// operations and BDD operations give the same result. BDDs are canonical within the one manager
// `dd`, so comparing pointers is enough to compare formulas. The combinator tests carry label and
// location pointers inside cons nodes and take the resulting cells apart the same way, releasing
// the label, location set and node of a cell separately. The last two tests cover refusals: one is
// caught inside the process, the others end a child process whose exit code and message are
// matched.
class AutomataLabelsTest : public AutomataTest {
protected:
  // The label's BDD is the given formula's.
  bool denotes(AutomataLabel_ptr l, bdd_ptr b) {
    // The getter hands back a reference that is released here, while `b` stays with the caller.
    // The comparison is stored first, so the pointer is not used after its release.
    bdd_ptr lb = AutomataBddLabel_get_bdd(AUTOMATA_BDD_LABEL(l));
    const bool same = lb == b;
    bdd_free(dd, lb);
    return same;
  }
  // Each member is followed by a space, so a support of only a would give "a " and an empty
  // support gives "". The set is released here, which leaves the caller only the label to destroy.
  std::string support(AutomataLabel_ptr l) {
    Set_t s = AutomataLabel_get_support(l);
    std::string r;
    for (Set_Iterator_t i = Set_GetFirstIter(s); !Set_IsEndIter(i); i = Set_GetNextIter(i))
      r += print(Set_GetMember(s, i)) + " ";
    Set_ReleaseSet(s);
    return r;
  }
};

// The pairs are picked to reach both outcomes of the predicates. For "a & b" and "a" the
// conjunction is a & b and the disjunction is a, so the first is contained in the second but not
// equivalent to it. "a" and "!a" give an unsatisfiable intersection and a true union, and "a -> b"
// with "!b -> !a" gives two spellings of one BDD.
TEST_F(AutomataLabelsTest, OperationsAgreeWithTheBdds) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"a", "b"},         {"a & b", "b & a"},
      {"a", "!a"},        {"a & b", "a"},
      {"a | c", "!c"},    {"TRUE", "b"},
      {"FALSE", "a | b"}, {"a -> b", "!b -> !a"},
      {"a xor b", "c"},   {"(a <-> b) & c", "a & b"}};
  for (auto [x, y] : cases) {
    SCOPED_TRACE(std::string(x) + " , " + y);
    AutomataLabel_ptr l = label(x), m = label(y);
    bdd_ptr bx = bdd_of(x), by = bdd_of(y);
    bdd_ptr band = bdd_and(dd, bx, by), bor = bdd_or(dd, bx, by), bnot = bdd_not(dd, bx);
    AutomataLabel_ptr i = AutomataLabel_intersection(l, m), u = AutomataLabel_union(l, m),
                      c = AutomataLabel_complement(l), k = AutomataLabel_copy(l);
    EXPECT_TRUE(denotes(i, band));
    EXPECT_TRUE(denotes(u, bor));
    EXPECT_TRUE(denotes(c, bnot));
    EXPECT_TRUE(denotes(k, bx));
    // This compares node pointers, which is stricter than equal BDDs: the copy must yield the very
    // same expression node.
    EXPECT_EQ(AutomataLabel_get_expr(l), AutomataLabel_get_expr(k));
    EXPECT_EQ(bdd_isnot_false(dd, band), AutomataLabel_is_sat(i));
    // The second argument is an expression, not a label, and the answer is whether the two can
    // hold together. "a | c" with "!c" is true through a & !c, although neither contains the
    // other.
    EXPECT_EQ(bdd_isnot_false(dd, band), AutomataLabel_is_model(l, expr(y)));
    EXPECT_EQ(bdd_is_true(dd, bor), AutomataLabel_is_true(u));
    EXPECT_EQ(bx == by, AutomataLabel_is_equivalent(l, m));
    EXPECT_EQ(bdd_entailed(dd, bx, by), AutomataLabel_is_contained(l, m));
    // The expressions of the results denote their BDDs too.
    for (AutomataLabel_ptr r : {i, u, c}) {
      // The expression is encoded again instead of being compared as text, because many
      // expressions denote the same BDD.
      bdd_ptr back = BddEnc_expr_to_bdd(enc, AutomataLabel_get_expr(r), Nil);
      EXPECT_TRUE(denotes(r, back));
      bdd_free(dd, back);
    }
    // The results and the copy are objects separate from their operands, so all six labels are
    // destroyed, once each.
    for (AutomataLabel_ptr r : {l, m, i, u, c, k})
      AutomataLabel_destroy(r);
    for (bdd_ptr b : {bx, by, band, bor, bnot})
      bdd_free(dd, b);
  }
}

// The order of steps matters. The field is read directly to see that creation leaves it Nil, then
// the label is printed before anything has asked for its expression, and only then is the getter
// called. Printing therefore has to work from the BDD alone and still agree with the text of the
// later expression.
TEST_F(AutomataLabelsTest, ExpressionsOfLabelsMadeFromBdds) {
  bdd_ptr b = bdd_of("a & !b");
  AutomataBddLabel_ptr l = AutomataBddLabel_create_from_bdd(enc, b);
  EXPECT_EQ(Nil, l->expr);
  const std::string text = printed([&](FILE* f) { AutomataLabel_print_label(l, env, f); });
  node_ptr e = AutomataLabel_get_expr(l);
  ASSERT_NE(Nil, e);
  EXPECT_EQ(print(e), text);
  bdd_ptr back = BddEnc_expr_to_bdd(enc, e, Nil);
  EXPECT_EQ(b, back);
  bdd_free(dd, back);

  // Disjoint labels: unsatisfiable, with the simplifying conjunction.
  AutomataLabel_ptr x = label("a"), y = label("!a");
  AutomataLabel_ptr both = AutomataLabel_intersection(x, y);
  EXPECT_FALSE(AutomataLabel_is_sat(both));
  // The expected text comes from the expression manager's own conjunction of a and !a, so the
  // check follows whatever simplification that function applies.
  EXPECT_EQ(print(ExprMgr_and(exprs, expr("a"), expr("!a"))), print(AutomataLabel_get_expr(both)));
  // The label was just found unsatisfiable. Once it is given a & !b, satisfiability must be
  // answered from the new BDD, not from the earlier result.
  AutomataBddLabel_set_bdd(AUTOMATA_BDD_LABEL(both), b);
  EXPECT_TRUE(AutomataLabel_is_sat(both));
  for (AutomataLabel_ptr r : {AUTOMATA_LABEL(l), x, y, both})
    AutomataLabel_destroy(r);
  // The test's own reference to `b` is kept until here because it is compared with and also handed
  // to the second label.
  bdd_free(dd, b);
}

// Support follows the BDD and not the text: "b | !b" mentions b but is constant true, so nothing
// is left. "a | (b & !a)" equals a | b and keeps both variables. Collecting into a std::set makes
// the order of the members irrelevant.
TEST_F(AutomataLabelsTest, SupportsAreTheVariablesOfTheBdd) {
  const std::vector<std::pair<const char*, std::set<std::string>>> cases = {
      {"TRUE", {}},
      {"FALSE", {}},
      {"a", {"a"}},
      {"a & b", {"a", "b"}},
      {"a | (b & !a)", {"a", "b"}},
      {"(a -> c) & (c -> a)", {"a", "c"}},
      {"b | !b", {}}};
  for (auto& [text, vars] : cases) {
    AutomataLabel_ptr l = label(text);
    std::set<std::string> got;
    Set_t s = AutomataLabel_get_support(l);
    for (Set_Iterator_t i = Set_GetFirstIter(s); !Set_IsEndIter(i); i = Set_GetNextIter(i))
      got.insert(print(Set_GetMember(s, i)));
    Set_ReleaseSet(s);
    EXPECT_EQ(vars, got) << text;
    AutomataLabel_destroy(l);
  }
  // A label that was given neither an expression nor a BDD must still answer with an empty
  // support.
  AutomataBddLabel_ptr empty = AutomataBddLabel_create(enc);
  EXPECT_EQ("", support(empty));
  AutomataLabel_destroy(empty);
}

// The expected values are nodes compared by pointer, so the shape counts as well as the meaning:
// event first, then guards in the order they were added, then effects, nested to the left as ((a &
// b) & c) & !a.
TEST_F(AutomataLabelsTest, HybridLabelsBuildTheirConjunction) {
  AutomataHybridLabel_ptr h = AutomataHybridLabel_create();
  EXPECT_EQ(AUTOMATA_LABEL_HYBRID, AutomataLabel_get_label_type(h));
  // With no event, guard or effect the result is Nil, not a TRUE expression.
  EXPECT_EQ(Nil, AutomataHybridLabel_compute_expr(h, nodes));
  node_ptr e = expr("a"), g1 = expr("b"), g2 = expr("c"), f = expr("!a");
  AutomataHybridLabel_set_event(h, e);
  AutomataHybridLabel_add_guard(h, g1);
  EXPECT_EQ(op(AND, e, g1), AutomataHybridLabel_compute_expr(h, nodes));
  AutomataHybridLabel_add_guard(h, g2); // clears the cache
  AutomataHybridLabel_add_effect(h, f);
  EXPECT_EQ(op(AND, op(AND, op(AND, e, g1), g2), f), AutomataHybridLabel_compute_expr(h, nodes));
  EXPECT_EQ(2, Olist_get_size(AutomataHybridLabel_get_guards(h)));
  EXPECT_EQ(print(op(AND, op(AND, op(AND, e, g1), g2), f)),
            printed([&](FILE* out) { AutomataLabel_print_label(h, env, out); }));
  AutomataHybridLabel_destroy(h);
}

// Every choice of a label or its complement is a candidate cell, and unsatisfiable ones drop out
// when there are several pairs. For "a" and "a & b" the four candidates are a & b, a & !b, !a & (a
// & b) and !a; the third is false, so three remain. The repeated "a" in the last case adds no
// cells: a and b still split the space in four.
TEST_F(AutomataLabelsTest, CombiningPartitionsTheLabelSpace) {
  struct Case {
    std::vector<const char*> labels;
    int cells;
  };
  // Cells of the partition that are satisfiable (a single pair keeps its
  // complement cell unchecked).
  const std::vector<Case> cases = {{{"TRUE"}, 2},       {{"a"}, 2},          {{"a", "!a"}, 2},
                                   {{"a", "b"}, 4},     {{"a", "a & b"}, 3}, {{"a", "b", "c"}, 8},
                                   {{"a", "a", "b"}, 4}};
  // One combinator serves all cases, so anything it carried over from one call would show up in
  // the counts of the next.
  AutomataLabelCombinator_ptr comb = automata_create_combinator(AUTOMATA_LABEL_BDD, enc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.size());
    std::vector<AutomataLoc_ptr> targets;
    std::vector<AutomataLabel_ptr> ls;
    Set_t pairs = Set_MakeEmpty();
    for (const char* t : c.labels) {
      AutomataLoc_ptr l = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
      // The size is read before the location is pushed, so ids start at 1: the first gets 0 + 1,
      // the second 1 + 1.
      AutomataLoc_set_id(l, static_cast<int>(targets.size()) + 1);
      targets.push_back(l);
      ls.push_back(label(t));
      // The casts only transport pointers: car holds the label and cdr the target location. Such a
      // node must not be printed or walked as an expression.
      pairs =
          Set_AddMember(pairs, NodeMgr_new_node(nodes, CONS, reinterpret_cast<node_ptr>(ls.back()),
                                                reinterpret_cast<node_ptr>(l)));
    }
    Set_t cells = AutomataLabelCombinator_combine(comb, pairs);
    EXPECT_EQ(c.cells, Set_GiveCardinality(cells));
    // Testing each cell against the union of all earlier ones is enough to prove the cells
    // pairwise disjoint. The same union must end as true, which shows that no letter is left out.
    bdd_ptr covered = bdd_false(dd);
    for (Set_Iterator_t i = Set_GetFirstIter(cells); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
      node_ptr cell = Set_GetMember(cells, i);
      auto cl = reinterpret_cast<AutomataLabel_ptr>(car(cell));
      auto cs = reinterpret_cast<AutomataLocSet_ptr>(cdr(cell));
      bdd_ptr cb = AutomataBddLabel_get_bdd(AUTOMATA_BDD_LABEL(cl));
      EXPECT_FALSE(bdd_intersected(dd, cb, covered)) << "cells overlap";
      // The union is updated in place through the pointer, so a single release after the loop is
      // enough.
      bdd_or_accumulate(dd, &covered, cb);
      // A target is in the cell exactly when its label contains the cell.
      for (std::size_t k = 0; k < targets.size(); ++k) {
        if (c.labels.size() > 1) {
          EXPECT_TRUE(AutomataLabel_is_sat(cl));
        }
        const bool inside = AutomataLabel_is_contained(cl, ls[k]);
        // An unsatisfiable cell is contained in every label, so containment says nothing about its
        // targets. That happens for the single label "TRUE", whose complement cell is false.
        if (AutomataLabel_is_sat(cl)) {
          EXPECT_EQ(inside, AutomataLocSet_is_memeber(cs, targets[k])) << k;
        }
      }
      bdd_free(dd, cb);
      // The cell's label, location set and node are the caller's to release, but the locations
      // named in the set are not: they belong to `targets` and are destroyed after the loop.
      AutomataLabel_destroy(cl);
      AutomataLocSet_destroy(cs);
      NodeMgr_free_node(nodes, cell);
    }
    EXPECT_TRUE(bdd_is_true(dd, covered));
    bdd_free(dd, covered);
    Set_ReleaseSet(cells);
    // The pair nodes are reached through the set, so they are freed before it is released. The
    // labels and locations they pointed to are destroyed from their own vectors.
    for (Set_Iterator_t i = Set_GetFirstIter(pairs); !Set_IsEndIter(i); i = Set_GetNextIter(i))
      NodeMgr_free_node(nodes, Set_GetMember(pairs, i));
    Set_ReleaseSet(pairs);
    for (AutomataLabel_ptr l : ls)
      AutomataLabel_destroy(l);
    for (AutomataLoc_ptr l : targets)
      AutomataLoc_destroy(l);
  }
  AutomataLabelCombinator_destroy(comb);
}

// Unlike the partition test, this one fixes the order. The pairs go in as a then b, yet the cells
// with b come first, and within the first cell location 2 precedes location 1. Ids are compared as
// vectors, so {1, 2} would fail against {2, 1}.
TEST_F(AutomataLabelsTest, TwoPairsGiveTheirCellsInOrder) {
  AutomataLoc_ptr l1 = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
  AutomataLoc_ptr l2 = AutomataLoc_create(AUTOMATA_LABEL_BDD, false);
  AutomataLoc_set_id(l1, 1);
  AutomataLoc_set_id(l2, 2);
  AutomataLabel_ptr a = label("a"), b = label("b");
  Set_t pairs = Set_MakeEmpty();
  node_ptr p1 =
      NodeMgr_new_node(nodes, CONS, reinterpret_cast<node_ptr>(a), reinterpret_cast<node_ptr>(l1));
  node_ptr p2 =
      NodeMgr_new_node(nodes, CONS, reinterpret_cast<node_ptr>(b), reinterpret_cast<node_ptr>(l2));
  pairs = Set_AddMember(Set_AddMember(pairs, p1), p2);
  AutomataLabelCombinator_ptr comb = automata_create_combinator(AUTOMATA_LABEL_BDD, enc);
  Set_t cells = AutomataLabelCombinator_combine(comb, pairs);
  const std::vector<std::pair<const char*, std::vector<int>>> expected = {
      {"b & a", {2, 1}}, {"b & !a", {2}}, {"!b & a", {1}}, {"!b & !a", {}}};
  std::size_t k = 0;
  for (Set_Iterator_t i = Set_GetFirstIter(cells); !Set_IsEndIter(i); i = Set_GetNextIter(i), ++k) {
    node_ptr cell = Set_GetMember(cells, i);
    auto cl = reinterpret_cast<AutomataLabel_ptr>(car(cell));
    auto cs = reinterpret_cast<AutomataLocSet_ptr>(cdr(cell));
    // Stops the test before `expected` is indexed past its end if too many cells arrive; the count
    // after the loop catches too few.
    ASSERT_LT(k, expected.size());
    bdd_ptr want = bdd_of(expected[k].first);
    EXPECT_TRUE(AutomataLabel_is_sat(cl));
    bdd_ptr got = AutomataBddLabel_get_bdd(AUTOMATA_BDD_LABEL(cl));
    EXPECT_EQ(want, got) << expected[k].first;
    std::vector<int> ids;
    for (Set_Iterator_t j = AutomataLocSet_get_first_iter(cs); !Set_IsEndIter(j);
         j = Set_GetNextIter(j))
      ids.push_back(AutomataLoc_get_id(AutomataLocSet_get_member(cs, j)));
    EXPECT_EQ(expected[k].second, ids);
    bdd_free(dd, want);
    bdd_free(dd, got);
    AutomataLabel_destroy(cl);
    AutomataLocSet_destroy(cs);
    NodeMgr_free_node(nodes, cell);
  }
  EXPECT_EQ(expected.size(), k);
  Set_ReleaseSet(cells);
  Set_ReleaseSet(pairs);
  NodeMgr_free_node(nodes, p1);
  NodeMgr_free_node(nodes, p2);
  AutomataLabelCombinator_destroy(comb);
  for (AutomataLabel_ptr l : {a, b})
    AutomataLabel_destroy(l);
  AutomataLoc_destroy(l1);
  AutomataLoc_destroy(l2);
}

// Each text mixes words of different widths, such as 0ud4_1 with four bits and 0ud3_1 with three.
// One label goes through all five failures, so each attempt starts from whatever the previous one
// left, and the BDD of a must survive them all.
TEST_F(AutomataLabelsTest, AnIllTypedWordOperationIsRefusedAndKeepsTheLabel) {
  AutomataLabel_ptr l = label("a");
  bdd_ptr a = bdd_of("a");
  for (const char* text : {"(0ud4_1 xor 0ud3_1) = 0ud4_0", "0ud4_1 = 0ud3_1", "0ud4_1 < 0ud2_1",
                           "(0ud4_1 + 0ud3_1) = 0ud4_0", "(0ud4_1 & 0ud3_1) = 0ud4_0"}) {
    // The expression is built outside the protected call, so the failure that is caught comes from
    // setting it on the label.
    node_ptr e = expr(text);
    EXPECT_NE(protect([&] { AutomataLabel_set_expr(l, e); }), 0) << text;
    EXPECT_NE(errors_text().find("operands of different widths"), std::string::npos) << text;
    EXPECT_TRUE(denotes(l, a)) << text;
  }
  bdd_free(dd, a);
  AutomataLabel_destroy(l);
}

// Each statement runs in a child process, so the parent's labels survive and are destroyed as
// usual. Two kinds of stop are told apart: exit code 1 with a message on the framework's error
// stream, which has to be redirected because only stderr is matched, and exit code 4 for code
// declared invalid, matched without redirection.
TEST_F(AutomataLabelsTest, WhatAKindDoesNotProvideStopsTheProgram) {
  EXPECT_EXIT(
      {
        errors_to_stderr();
        automata_create_label(2, enc);
      },
      testing::ExitedWithCode(1), "Unknown type of label: 2");
  EXPECT_EXIT(automata_create_combinator(AUTOMATA_LABEL_HYBRID, enc), testing::ExitedWithCode(4),
              "core/automata/automata_label_creator:[0-9]+:automata_create_combinator: reached "
              "invalid code");
  EXPECT_EXIT(automata_create_label_from_expr(AUTOMATA_LABEL_HYBRID, enc, expr("a")),
              testing::ExitedWithCode(4), "automata_hybrid_label_set_expr: reached invalid code");
  AutomataHybridLabel_ptr h = AutomataHybridLabel_create();
  EXPECT_EXIT(AutomataLabel_is_sat(h), testing::ExitedWithCode(4),
              "core/automata/labels/AutomataLabel:[0-9]+:automata_label_is_sat");
  EXPECT_EXIT(AutomataLabel_copy(h), testing::ExitedWithCode(4), "automata_label_copy");
  AutomataHybridLabel_destroy(h);
  AutomataLabel_ptr l = label("a");
  EXPECT_EXIT(
      {
        errors_to_stderr();
        AutomataLabel_print_label(l, env, nullptr);
      },
      testing::ExitedWithCode(1), "File point is NULL");
  AutomataLabel_destroy(l);
}

} // namespace
