// The records and primitives of the sugar automata: edges and their
// equality test, label conjunction, minimisation of the initial condition,
// clean-up, merging, the elementary automata, the printers, and the
// services beside them (components, odometer).
#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "sugar_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace sugar_test;

namespace {

// A literal with a null name and a mark of 1 stands for FALSE, the same pair the flush test below
// builds by hand. It names no proposition, so the symbol list stays empty, yet the step keeps its
// two nodes and its edge.
TEST(SugarAutomaton, IdentifierWithNullNameIsTheFalseStep) {
  SugarAutomaton_ptr a = SugarAutomatonIdentifier(nullptr, 1, 0);
  EXPECT_EQ(2, lsLength(a->nodes));
  EXPECT_EQ(0, lsLength(a->symbols));
  ASSERT_EQ(1, lsLength(a->edges));
  const std::string text = Sugar_AutomatonToText(a, 2);
  EXPECT_NE(std::string::npos, text.find("\n    q0 -> q1  Label: FALSE\n")) << text;
  Sugar_AutomatonFree(a);
}

TEST(SugarAutomaton, NewEdgeModes) {
  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  SugarAutomatonNode_ptr p = SugarAutomatonNewNode(a);
  SugarAutomatonNode_ptr q = SugarAutomatonNewNode(a);
  array_t* d = nodes({q});
  array_t* l = label({"x", "!y"});
  array_t* swapped = label({"!y", "x"});
  // Mode 1 refuses an equal edge, whatever the literal order.
  EXPECT_NE(nullptr, SugarAutomatonNewEdge(a, p, d, l, 1));
  EXPECT_EQ(nullptr, SugarAutomatonNewEdge(a, p, d, l, 1));
  EXPECT_EQ(nullptr, SugarAutomatonNewEdge(a, p, d, swapped, 1));
  EXPECT_EQ(1, lsLength(a->edges));
  // Mode 0 adds it.
  EXPECT_NE(nullptr, SugarAutomatonNewEdge(a, p, d, l, 0));
  EXPECT_EQ(2, lsLength(a->edges));
  // The destination's list counts edges rather than distinct sources, so both equal edges from p
  // are entered in q.
  EXPECT_EQ(2, lsLength(q->in_edges));
  // Mode 2 drops the repeated destination.
  array_t* aba = nodes({p, q, p});
  SugarAutomatonEdge_ptr e2 = SugarAutomatonNewEdge(a, p, aba, l, 2);
  ASSERT_NE(nullptr, e2);
  EXPECT_EQ((std::vector<int>{0, 1}), ids(e2->dests));
  SugarAutomatonEdge_ptr e0 = SugarAutomatonNewEdge(a, q, aba, l, 0);
  EXPECT_EQ((std::vector<int>{0, 1, 0}), ids(e0->dests));
  EXPECT_EQ(3, lsLength(p->in_edges)); // e2 once, e0 twice
  // An empty label is TRUE; the TRUE loop is refused the second time.
  EXPECT_NE(nullptr, SugarAutomatonNewEdgeLoop(a, q));
  EXPECT_EQ(nullptr, SugarAutomatonNewEdgeLoop(a, q));
  // Freeing an edge unlinks it everywhere.
  SugarAutomatonFreeEdge(e0);
  EXPECT_EQ(1, lsLength(p->in_edges));
  EXPECT_EQ(4, lsLength(q->in_edges));
  EXPECT_EQ(4, lsLength(a->edges));
  // Labels and destination arrays stay with the caller: the same d, l and aba served several
  // edges, and they are released here while edges built from them still exist.
  freeLabel(l);
  freeLabel(swapped);
  array_free(d);
  array_free(aba);
  Sugar_AutomatonFree(a);
}

// Merging conjoins the literals with the base. TRUE disappears, a repeated literal is kept once,
// and a literal meeting its negation or FALSE collapses the whole label: !a merged into a & b
// gives just FALSE.
TEST(SugarAutomaton, MergeLabelArray) {
  struct Case {
    std::initializer_list<const char*> literals, base;
    const char* expected;
  };
  const Case cases[] = {
      {{"a"}, {"TRUE"}, "a"},         {{"!a"}, {"a", "b"}, "FALSE"},
      {{"TRUE"}, {"FALSE"}, "FALSE"}, {{"b"}, {"a"}, "a & b"},
      {{"FALSE"}, {"a"}, "FALSE"},    {{"TRUE"}, {"a"}, "a"},
      {{"a", "b"}, {"a"}, "a & b"},   {{"a"}, {"b", "FALSE"}, "FALSE"},
  };
  for (const Case& c : cases) {
    array_t* lits = label(c.literals);
    array_t* base = label(c.base);
    // The text is taken before the merge to prove that the base is left unchanged. The result is a
    // separate array with its own literals, so all three are freed.
    const std::string before = labelText(base);
    array_t* merged = SugarAutomatonMergeLabelArray(lits, base);
    EXPECT_EQ(c.expected, labelText(merged)) << labelText(lits) << " into " << before;
    EXPECT_EQ(before, labelText(base));
    freeLabel(merged);
    freeLabel(lits);
    freeLabel(base);
  }
}

// The initial condition is a disjunction of conjunctions, so a conjunction that contains another
// one adds nothing. Here q0 & q1 is absorbed by q0, while q2 is unrelated and stays.
TEST(SugarAutomaton, MinimizeTermArray) {
  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  SugarAutomatonNode_ptr n[4];
  newNodes(a, n);
  // Copies the ids into nested vectors, so that the comparison is by value and a failure prints
  // readable numbers.
  auto ids_of = [](array_t* init) {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < array_n(init); ++i) {
      array_t* c = array_fetch(array_t*, init, i);
      out.emplace_back();
      for (int j = 0; j < array_n(c); ++j)
        out.back().push_back(array_fetch(SugarAutomatonNode_ptr, c, j)->id);
    }
    return out;
  };
  // The outer array holds pointers to the inner ones, so releasing a result means freeing the
  // conjunctions first and then the array itself. The inputs are handed over in the call; the test
  // frees just what comes back.
  auto make = [](std::initializer_list<array_t*> cs) {
    array_t* init = array_alloc(array_t*, 0);
    for (auto* c : cs)
      array_insert_last(array_t*, init, c);
    return init;
  };
  array_t* r1 =
      SugarAutomatonMinimizeTermArray(make({nodes({n[0], n[1]}), nodes({n[0]}), nodes({n[2]})}));
  EXPECT_EQ((std::vector<std::vector<int>>{{0}, {2}}), ids_of(r1));
  // [b, d] decides for [a, b, c] and does not contain it: the later [a] is
  // not consulted.
  array_t* r2 = SugarAutomatonMinimizeTermArray(
      make({nodes({n[0], n[1], n[2]}), nodes({n[1], n[3]}), nodes({n[0]})}));
  EXPECT_EQ((std::vector<std::vector<int>>{{0, 1, 2}, {1, 3}, {0}}), ids_of(r2));
  for (array_t* r : {r1, r2}) {
    for (int i = 0; i < array_n(r); ++i)
      array_free(array_fetch(array_t*, r, i));
    array_free(r);
  }
  Sugar_AutomatonFree(a);
}

TEST(SugarAutomaton, FlushDropsFalseEdgesAndUnreachableNodes) {
  SugarAutomaton_ptr a = SugarAutomatonIdentifier("x", 0, 0);
  SugarAutomatonEdge_ptr e = static_cast<SugarAutomatonEdge_ptr>(a->edges->top->userData);
  // Appending FALSE to the label makes the whole conjunction x & FALSE unsatisfiable. The edge
  // goes, and q1, reachable through that edge alone, goes with it and also leaves the accepting
  // list. The initial node q0 remains although it has no edges left.
  SugarLabel_ptr falseLit = new SugarLabel{nullptr, 1};
  array_insert_last(SugarLabel_ptr, e->label, falseLit);
  SugarAutomatonFlush(a);
  EXPECT_EQ((std::vector<int>{0}), ids(a->nodes));
  EXPECT_EQ(0, lsLength(a->edges));
  EXPECT_EQ(0, array_n(a->accepting));
  Sugar_AutomatonFree(a);

  // A node kept alive by its incoming edge stays.
  SugarAutomaton_ptr b = SugarAutomatonIdentifier("x", 0, 0);
  SugarAutomatonNode_ptr q1 = static_cast<SugarAutomatonNode_ptr>(b->nodes->bottom->userData);
  SugarAutomatonFreeNode(q1);
  EXPECT_EQ(2, lsLength(b->nodes));
  EXPECT_EQ(1, lsLength(b->edges));
  Sugar_AutomatonFree(b);
}

TEST(SugarAutomaton, MoveRightToLeftRenumbersAndSharesSymbols) {
  SugarAutomaton_ptr left = SugarAutomatonIdentifier("p", 0, 0);
  SugarAutomaton_ptr right = SugarAutomatonSelfLoopIdentifier("p", 1);
  SugarAutomatonEdge_ptr moved = static_cast<SugarAutomatonEdge_ptr>(right->edges->top->userData);
  // The two arrays are fetched before the move because right is not used after it. Their contents
  // now live in left, but the arrays themselves are still the caller's to free, including the
  // inner conjunction of the initial condition.
  array_t* rinit = right->initial;
  array_t* racc = right->accepting;
  SugarAutomatonMoveRightToLeft(left, right);
  // Left already has q0 and q1, so the node from right becomes q2 and the next free id is 3.
  EXPECT_EQ((std::vector<int>{0, 1, 2}), ids(left->nodes));
  EXPECT_EQ(1, lsLength(left->symbols));
  EXPECT_EQ(2, lsLength(left->edges));
  // This compares addresses, not text: the moved literal must point at left's own symbol p, since
  // the two equal names have been reduced to one entry.
  EXPECT_EQ(left->symbols->top->userData, array_fetch(SugarLabel_ptr, moved->label, 0)->name);
  EXPECT_EQ(3, left->next_id);
  array_free(array_fetch(array_t*, rinit, 0));
  array_free(rinit);
  array_free(racc);
  Sugar_AutomatonFree(left);
}

// An automaton with a two-node initial conjunction, a universal edge and a
// name, as both printers show it.
SugarAutomaton_ptr printSample(const char* name) {
  // The last argument 1 adds a TRUE loop on the final node, which is the q1 -> q1 arc in the
  // expected outputs.
  SugarAutomaton_ptr a = SugarAutomatonIdentifier("req", 0, 1);
  SugarAutomatonNode_ptr q0 = static_cast<SugarAutomatonNode_ptr>(a->nodes->top->userData);
  SugarAutomatonNode_ptr q1 = static_cast<SugarAutomatonNode_ptr>(a->nodes->bottom->userData);
  SugarAutomatonNode_ptr q2 = SugarAutomatonNewNode(a);
  array_t* d = nodes({q1, q2});
  array_t* l = label({"!req", "ack"});
  SugarAutomatonNewEdge(a, q2, d, l, 1);
  // Unlike d and l, this conjunction is stored in the automaton itself, so it must not be freed
  // here.
  array_insert_last(array_t*, a->initial, nodes({q0, q2}));
  if (name != nullptr) a->name = strdup(name);
  freeLabel(l);
  array_free(d);
  return a;
}

TEST(SugarAutomaton, TextGolden) {
  SugarAutomaton_ptr a = printSample("resp");
  // The comparison is exact, including the blank after the name. The initial states are listed as
  // conjunction sizes, {1,2} for q0 and q0 & q2. One symbol is counted because ack entered through
  // an edge label, which does not add it to the symbol list.
  EXPECT_EQ(std::string(R"(
Automaton:
-----------------------------------------------
Name: resp 
-----------------------------------------------

States:
  q0:   IN 0 / OUT 1 (0)
  q1:   IN 3 / OUT 1 (1)
  q2:   IN 1 / OUT 1 (2)

Arcs:
 -> q0(0)
 -> q0(0) & q2(2)
    q0 -> q1  Label: 'req'
    q1 -> q1  Label: TRUE
    q2 -> q1,q2  Label: !'req'&'ack'

Accept States:
  {q1(1)}

Number of states:         3
Number of symbols:        1
Number of arcs:           3
Number of initial states: {1,2}
Number of accept states:  1

)"),
            Sugar_AutomatonToText(a, 3));
  // Level 0 stops after the header with the name.
  EXPECT_EQ(
      std::string("\nAutomaton:\n-----------------------------------------------\nName: resp \n"
                  "-----------------------------------------------\n"),
      Sugar_AutomatonToText(a, 0));
  EXPECT_EQ("", Sugar_AutomatonToText(nullptr, 3));
  Sugar_AutomatonFree(a);
}

TEST(SugarAutomaton, DotGoldenIsAcceptedByDot) {
  SugarAutomaton_ptr a = printSample(nullptr);
  const std::string dot = Sugar_AutomatonToDot(a);
  // Without a name the graph is titled "automaton". Literals appear here without the single quotes
  // of the text form, and the accepting node q1 is bold.
  EXPECT_EQ(R"(digraph "automaton" {
  center = true;
  "title" [label="automaton", shape=plaintext]
  edge [fontname="Courier", fontsize=10];
  q0 [shape=box];
  q0 [shape=box];
  q1 [style=bold];
  q0 -> q1 [label="req"];
  q1 -> q1 [label="TRUE"];
  q2 -> q1 [label="!req & ack"];
}
)",
            dot);
  EXPECT_TRUE(dotAccepts(dot));
  // Names that need quoting in dot stay one string.
  a->name = strdup("say \"hi\"");
  EXPECT_TRUE(dotAccepts(Sugar_AutomatonToDot(a)));
  Sugar_AutomatonFree(a);
  // These cover a graph without any edge and an edge whose literal has no name.
  for (SugarAutomaton_ptr e :
       {SugarAutomatonEpsilon(nullptr, 0, 0), SugarAutomatonSelfLoopIdentifier(nullptr, 1)}) {
    EXPECT_TRUE(dotAccepts(Sugar_AutomatonToDot(e)));
    Sugar_AutomatonFree(e);
  }
}

TEST(SugarAutomaton, ElementaryAutomata) {
  SugarAutomaton_ptr eps = SugarAutomatonEpsilon(nullptr, 0, 0);
  EXPECT_EQ(1, lsLength(eps->nodes));
  EXPECT_EQ(0, lsLength(eps->edges));
  // The single node is both start and accepting, so epsilon accepts the empty word. The
  // identifier's first node below is not accepting, because one letter has to be read first.
  EXPECT_EQ(1, SugarAutomatonLocIsAccepting(
                   eps, static_cast<SugarAutomatonNode_ptr>(eps->nodes->top->userData)));
  SugarAutomaton_ptr loop = SugarAutomatonSelfLoopIdentifier("b", 1);
  ASSERT_EQ(1, lsLength(loop->edges));
  auto* e = static_cast<SugarAutomatonEdge_ptr>(loop->edges->top->userData);
  EXPECT_EQ("!b", labelText(e->label));
  EXPECT_EQ(e->source, e->dests->top->userData);
  SugarAutomaton_ptr id = SugarAutomatonIdentifier("b", 0, 1);
  // One edge reads b, the other is the TRUE loop asked for by the last argument.
  EXPECT_EQ(2, lsLength(id->edges));
  EXPECT_EQ(0, SugarAutomatonLocIsAccepting(
                   id, static_cast<SugarAutomatonNode_ptr>(id->nodes->top->userData)));
  for (auto* x : {eps, loop, id})
    Sugar_AutomatonFree(x);
}

TEST(SugarServices, FindSCCsPartitionsTheNodes) {
  // q0 -> q1 <-> q2, q3 loops alone, q4 accepting loop, q5 isolated.
  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  SugarAutomatonNode_ptr n[6];
  newNodes(a, n);
  auto edge = [&](int from, int to) {
    array_t* d = nodes({n[to]});
    array_t* l = label({"TRUE"});
    SugarAutomatonNewEdge(a, n[from], d, l, 0);
    freeLabel(l);
    array_free(d);
  };
  edge(0, 1);
  edge(1, 2);
  edge(2, 1);
  edge(3, 3);
  edge(4, 4);
  edge(1, 3);
  array_insert_last(SugarAutomatonNode_ptr, a->accepting, n[4]);
  SugarAutomatonSCCs_ptr s = SugarAutomatonFindSCCs(a);
  auto sorted = [](lsList l) {
    std::vector<int> v = ids(l);
    std::sort(v.begin(), v.end());
    return v;
  };
  // A self loop alone does not put a node here: q4 has one too, but it is accepting and is listed
  // under single with the loop-free q0 and q5.
  EXPECT_EQ((std::vector<int>{3}), sorted(s->loops));
  EXPECT_EQ((std::vector<int>{0, 4, 5}), sorted(s->single));
  EXPECT_EQ((std::vector<int>{1, 2}), sorted(s->multi));
  // The search must leave the mark of every node null again.
  for (auto* x : n)
    EXPECT_EQ(nullptr, x->mark);
  // The null free function releases just the list cells. The nodes still belong to the automaton,
  // which frees them afterwards.
  for (lsList l : {s->loops, s->single, s->multi})
    lsDestroy(l, nullptr);
  delete s;
  Sugar_AutomatonFree(a);
}

// A search recursing once per node would go about 200000 calls deep on this chain.
TEST(SugarServices, FindSCCsOfALongChainNeedsNoDeepStack) {
  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  SugarAutomatonNode_ptr prev = SugarAutomatonNewNode(a);
  SugarAutomatonNode_ptr first = prev;
  array_t* l = label({"TRUE"});
  for (int i = 0; i < 200000; ++i) {
    SugarAutomatonNode_ptr next = SugarAutomatonNewNode(a);
    array_t* d = nodes({next});
    SugarAutomatonNewEdge(a, prev, d, l, 0);
    array_free(d);
    prev = next;
  }
  array_t* d = nodes({first});
  // The closing edge turns the chain into one cycle, so all 200001 nodes form a single component.
  // Without it each node would be a component of its own.
  SugarAutomatonNewEdge(a, prev, d, l, 0);
  array_free(d);
  freeLabel(l);
  SugarAutomatonSCCs_ptr s = SugarAutomatonFindSCCs(a);
  EXPECT_EQ(200001, lsLength(s->multi));
  for (lsList x : {s->loops, s->single, s->multi})
    lsDestroy(x, nullptr);
  delete s;
  Sugar_AutomatonFree(a);
}

// The counter works like an odometer with the lowest digit first and exclusive bounds. It returns
// 1 when it wraps round to all zeros, and also at once when there are no digits, which ends a loop
// over an empty product.
TEST(SugarServices, CounterArrayIncrAndNodeOrder) {
  array_t* digits = array_alloc(int, 0);
  array_t* bounds = array_alloc(int, 0);
  EXPECT_EQ(1, counter_array_incr(digits, bounds));
  array_insert_last(int, digits, 1);
  array_insert_last(int, digits, 0);
  array_insert_last(int, bounds, 2);
  array_insert_last(int, bounds, 2);
  // Digit 0 goes from 1 to its bound 2, is reset to 0 and carries into digit 1: {1,0} becomes
  // {0,1}.
  EXPECT_EQ(0, counter_array_incr(digits, bounds));
  EXPECT_EQ(0, array_fetch(int, digits, 0));
  EXPECT_EQ(1, array_fetch(int, digits, 1));
  array_fetch(int, digits, 0) = 1;
  // From {1,1} both digits overflow, so the carry leaves the last digit and the wrap is reported.
  EXPECT_EQ(1, counter_array_incr(digits, bounds));
  EXPECT_EQ(0, array_fetch(int, digits, 0));
  EXPECT_EQ(0, array_fetch(int, digits, 1));
  array_free(digits);
  array_free(bounds);

  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  SugarAutomatonNode_ptr n0 = SugarAutomatonNewNode(a);
  SugarAutomatonNode_ptr n1 = SugarAutomatonNewNode(a);
  SugarAutomatonNode_ptr n2 = SugarAutomatonNewNode(a);
  // Ids follow the order of creation. With n0 first and n2 last after sorting, n1 can only be in
  // the middle.
  array_t* arr = nodes({n2, n0, n1});
  array_sort(arr, SugarCompareNodeID);
  EXPECT_EQ(n0, array_fetch(SugarAutomatonNode_ptr, arr, 0));
  EXPECT_EQ(n2, array_fetch(SugarAutomatonNode_ptr, arr, 2));
  array_free(arr);
  Sugar_AutomatonFree(a);
}

} // namespace
