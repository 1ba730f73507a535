// Expansion of alternating sugar automata: the states of single nodes with
// and without acceptance, members without edges, contradictory
// combinations, subsumed edges in either order, the empty argument, and the
// result's own symbol texts.
#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "sugar_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace sugar_test;

namespace {

TEST(SugarExpand, Cases) {
  // Expected texts name states by their place in the result. In the loop and accepting step row,
  // q0 is the node set {0, 1}: x and z lead to {0, 2}, printed as q1, while y and z lead to {2},
  // printed as q2. From q1 the TRUE loop of node 2 adds no literal, so the labels are just x or y.
  // Only q2 accepts, since node 0 can keep looping in q1.
  const AutomatonCase cases[] = {
      {"a non-accepting looping node is one obligation state",
       1,
       {{0, {0}, {"TRUE"}}},
       {{0}},
       {},
       " -> q0(0)\n    q0 -> q0  Label: TRUE\n\nAccept States:\n  {}\n"},
      {"an accepting looping node is one accepting state",
       1,
       {{0, {0}, {"TRUE"}}},
       {{0}},
       {0},
       " -> q0(0)\n    q0 -> q0  Label: TRUE\n\nAccept States:\n  {q0(0)}\n"},
      {"a member without edges leaves its state without edges",
       3,
       {{0, {1, 2}, {"p"}}, {1, {1}, {"TRUE"}}},
       {{0}},
       {1},
       " -> q0(0)\n    q0 -> q1  Label: 'p'\n\nAccept States:\n  {q0(0),q1(1)}\n"},
      {"a and not a combine to no edge",
       2,
       {{0, {0}, {"a"}}, {1, {1}, {"!a"}}},
       {{0, 1}},
       {},
       " -> q0(0)\n\nAccept States:\n  {}\n"},
      {"a subsumes a and b (a first)",
       2,
       {{0, {1}, {"a"}}, {0, {1}, {"a", "b"}}, {1, {1}, {"TRUE"}}},
       {{0}},
       {1},
       " -> q0(0)\n    q0 -> q1  Label: 'a'\n    q1 -> q1  Label: TRUE\n\nAccept States:\n  "
       "{q0(0),q1(1)}\n"},
      {"a subsumes a and b (a and b first)",
       2,
       {{0, {1}, {"a", "b"}}, {0, {1}, {"a"}}, {1, {1}, {"TRUE"}}},
       {{0}},
       {1},
       " -> q0(0)\n    q0 -> q1  Label: 'a'\n    q1 -> q1  Label: TRUE\n\nAccept States:\n  "
       "{q0(0),q1(1)}\n"},
      {"a conjunction of a loop and an accepting step",
       3,
       {{0, {0}, {"x"}}, {0, {2}, {"y"}}, {1, {2}, {"z"}}, {2, {2}, {"TRUE"}}},
       {{0, 1}},
       {2},
       " -> q0(0)\n    q0 -> q1  Label: 'x'&'z'\n    q0 -> q2  Label: 'y'&'z'\n    q2 -> q2  "
       "Label: TRUE\n"
       "    q1 -> q1  Label: 'x'\n    q1 -> q2  Label: 'y'\n\n"
       "Accept States:\n  {q2(2)}\n"},
      {"no initial conjunction gives the empty result",
       1,
       {{0, {0}, {"TRUE"}}},
       {},
       {0},
       "\nAccept States:\n  {}\n"},
  };
  for (const AutomatonCase& c : cases) {
    SugarAutomaton_ptr a = build(c.nodes, c.edges, c.initial, c.accepting);
    // The text is taken before and after the expansion, so a change to the input automaton that
    // shows at this level fails the row.
    const std::string before = Sugar_AutomatonToText(a, 3);
    SugarAutomaton_ptr x = Sugar_AutomatonExpand(a);
    EXPECT_EQ(c.expected, arcs(x)) << c.what;
    EXPECT_EQ(before, Sugar_AutomatonToText(a, 3)) << c.what;
    // The result has no universal branching left: a set of destinations has become a single state.
    // acceptsLasso depends on this, as it reads only the first destination.
    for (lsElem* it = x->edges->top; it != nullptr; it = it->nextPtr)
      EXPECT_EQ(1, lsLength(static_cast<SugarAutomatonEdge_ptr>(it->userData)->dests)) << c.what;
    for (lsElem* it = x->nodes->top; it != nullptr; it = it->nextPtr) {
      auto* n = static_cast<SugarAutomatonNode_ptr>(it->userData);
      EXPECT_EQ(nullptr, n->aux);
      EXPECT_EQ(nullptr, n->mark);
    }
    // This runs the external dot program through the shell, so the test needs Graphviz on the
    // search path.
    EXPECT_TRUE(dotAccepts(Sugar_AutomatonToDot(x))) << c.what;
    Sugar_AutomatonFree(x);
    Sugar_AutomatonFree(a);
  }
}

// The two identifier automata are joined by hand into one that requires both p and not q on the
// first letter, then expanded.
TEST(SugarExpand, ResultHasItsOwnSymbolTexts) {
  SugarAutomaton_ptr a = SugarAutomatonIdentifier("p", 0, 1);
  SugarAutomaton_ptr b = SugarAutomatonIdentifier("q", 1, 0);
  array_t* conj = array_alloc(SugarAutomatonNode_ptr, 0);
  array_insert_last(SugarAutomatonNode_ptr, conj,
                    array_fetch(SugarAutomatonNode_ptr, array_fetch(array_t*, b->initial, 0), 0));
  // The initial and accepting arrays of b are remembered before the move, because b is not used
  // again after it and the test still has to free them.
  array_t* binit = b->initial;
  array_t* bacc = b->accepting;
  SugarAutomatonNode_ptr bfinal = array_fetch(SugarAutomatonNode_ptr, bacc, 0);
  SugarAutomatonMoveRightToLeft(a, b);
  // Adding b's start node to the same inner array makes a conjunction: a run has to satisfy both
  // nodes. A second inner array would have made it a choice between them.
  array_insert_last(SugarAutomatonNode_ptr, array_fetch(array_t*, a->initial, 0),
                    array_fetch(SugarAutomatonNode_ptr, conj, 0));
  // Both final nodes must be accepting in the joined automaton, so b's is added to a's list.
  array_insert_last(SugarAutomatonNode_ptr, a->accepting, bfinal);
  array_free(conj);
  // The inner array goes first, as it is reached through the outer one. The nodes themselves live
  // on in a.
  array_free(array_fetch(array_t*, binit, 0));
  array_free(binit);
  array_free(bacc);
  SugarAutomaton_ptr x = Sugar_AutomatonExpand(a);
  // Without an edge the label loop below would pass having compared nothing.
  ASSERT_GT(lsLength(x->edges), 0);
  std::vector<const void*> own;
  // These are addresses, not texts. The search below compares pointers, so a label with an equal
  // string stored elsewhere does not match.
  for (lsElem* s = x->symbols->top; s != nullptr; s = s->nextPtr)
    own.push_back(s->userData);
  EXPECT_EQ(2u, own.size());
  for (lsElem* it = x->edges->top; it != nullptr; it = it->nextPtr) {
    array_t* l = static_cast<SugarAutomatonEdge_ptr>(it->userData)->label;
    for (int i = 0; i < array_n(l); ++i) {
      const char* name = array_fetch(SugarLabel_ptr, l, i)->name;
      // TRUE and FALSE literals have a null name and so no symbol text to look up.
      if (name != nullptr) {
        EXPECT_NE(own.end(), std::find(own.begin(), own.end(), name));
      }
    }
  }
  // The input is freed before the result is printed, so the labels of x must not depend on texts
  // that belonged to a.
  Sugar_AutomatonFree(a);
  EXPECT_NE(std::string::npos, Sugar_AutomatonToText(x, 2).find("'p'&!'q'"));
  Sugar_AutomatonFree(x);
}

TEST(SugarExpand, KeepsTheLassoLanguageOfRandomBuchiAutomata) {
  static const char* const literals[] = {"a", "!a", "b", "!b", "TRUE"};
  // There are 1 + 4 + 16 = 21 prefixes and 4 + 16 = 20 loops, so each round compares 420 lassos.
  // The minimum length of 1 keeps the loop from being empty.
  const auto prefixes = wordsUpTo(2, 0);
  const auto loops = wordsUpTo(2, 1);
  // A fixed seed and a private generator repeat the same automata on each run, so a failing round
  // can be reproduced. Adding or reordering calls to rnd changes all later automata.
  unsigned seed = 777;
  auto rnd = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat with short periods.
    // The result lies in 0 to n - 1, so n must not be zero.
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 150; ++round) {
    const unsigned n = 1 + rnd(4);
    std::vector<EdgeSpec> edges;
    // This gives 1 to 2n + 1 edges, for example up to 9 with four nodes; duplicates and nodes
    // without edges may occur.
    const unsigned ne = 1 + rnd(2 * n + 1);
    for (unsigned i = 0; i < ne; ++i) {
      // One destination per edge, with the single initial node below, lets acceptsLasso judge the
      // input directly as well as its expansion. Braced initialisation evaluates the two rnd calls
      // from left to right, which keeps the sequence fixed.
      EdgeSpec e{static_cast<int>(rnd(n)), {static_cast<int>(rnd(n))}, {}};
      // One or two literals are drawn independently, so a label may repeat a literal or contradict
      // itself, as a with !a does; such an edge is never enabled.
      for (unsigned k = 0, nl = 1 + rnd(2); k < nl; ++k)
        e.label.push_back(literals[rnd(5)]);
      edges.push_back(e);
    }
    std::vector<int> accepting;
    // Each node accepts with a chance of about one in three. Possibly none does, and then both
    // automata must reject every lasso.
    for (unsigned i = 0; i < n; ++i)
      if (rnd(3) == 0) accepting.push_back(static_cast<int>(i));
    SugarAutomaton_ptr a = build(static_cast<int>(n), edges, {{0}}, accepting);
    SugarAutomaton_ptr x = Sugar_AutomatonExpand(a);
    for (const auto& u : prefixes)
      for (const auto& v : loops)
        ASSERT_EQ(acceptsLasso(a, u, v), acceptsLasso(x, u, v))
            << Sugar_AutomatonToText(a, 2) << "expanded:" << Sugar_AutomatonToText(x, 2);
    Sugar_AutomatonFree(x);
    Sugar_AutomatonFree(a);
  }
}

// Node sets and labels of more than one machine word: each core automaton,
// moved behind unreachable padding nodes (so its nodes get the high ids)
// whose self-loops name other propositions (so its own names get the high
// literal positions), expands to the same arcs as alone.
TEST(SugarExpand, PaddedAutomataExpandAsTheirCores) {
  // The expected arcs are the core's own expansion.
  const AutomatonCase cores[] = {
      {"a loop and an accepting step",
       3,
       {{0, {0}, {"x"}}, {0, {2}, {"y"}}, {1, {2}, {"z"}}, {2, {2}, {"TRUE"}}},
       {{0, 1}},
       {2},
       ""},
      {"always a implies next a",
       5,
       {{0, {0, 1}, {"TRUE"}},
        {0, {0, 2}, {"TRUE"}},
        {1, {3}, {"!x"}},
        {2, {4}, {"TRUE"}},
        {4, {3}, {"x"}},
        {3, {3}, {"TRUE"}}},
       {{0}},
       {0, 3},
       ""},
      {"a repeated initial member, contradictions and subsumed labels",
       3,
       {{0, {1}, {"a"}},
        {0, {1}, {"a", "z"}},
        {0, {2}, {"!a"}},
        {1, {1}, {"y"}},
        {2, {2}, {"TRUE"}}},
       {{0, 0}, {1}},
       {2},
       ""},
      {"an obligation loop released by z",
       3,
       {{0, {0, 1}, {"TRUE"}},
        {0, {2}, {"b"}},
        {1, {1}, {"a"}},
        {1, {2}, {"z"}},
        {2, {2}, {"TRUE"}}},
       {{0}},
       {0, 2},
       ""},
  };
  // All names are made before any c_str() is taken, since a growing vector could move its strings
  // and leave the edge labels dangling. The vector outlives the edge lists that point into it.
  std::vector<std::string> padNames;
  for (int i = 0; i < 40; ++i)
    padNames.push_back("n" + std::to_string(100 + i));
  // With 64-bit words, 70 padding nodes push the core past the first word, 140 past the second and
  // 200 past the third. The second number limits how many different names the self-loops use.
  const struct { int nodes, names; } paddings[] = {{70, 3}, {140, 3}, {10, 40}, {200, 40}};
  for (const AutomatonCase& c : cores) {
    SugarAutomaton_ptr alone = build(c.nodes, c.edges, c.initial, c.accepting);
    SugarAutomaton_ptr x = Sugar_AutomatonExpand(alone);
    const std::string expected = arcs(x);
    Sugar_AutomatonFree(x);
    Sugar_AutomatonFree(alone);
    for (const auto& pad : paddings) {
      std::vector<EdgeSpec> edges;
      // Padding node i only loops on itself and is absent from the initial conjunctions, so it
      // cannot be reached. Names repeat in turn: with 3 names, node 4 carries n101.
      for (int i = 0; i < pad.nodes; ++i)
        edges.push_back({i, {i}, {padNames[static_cast<size_t>(i % pad.names)].c_str()}});
      // Core node 2 behind 70 padding nodes becomes node 72. Edges, initial conjunctions and
      // accepting nodes all have to be shifted by the same amount.
      auto moved = [&pad](int i) { return pad.nodes + i; };
      for (const EdgeSpec& e : c.edges) {
        EdgeSpec m{moved(e.from), {}, e.label};
        for (int t : e.to)
          m.to.push_back(moved(t));
        edges.push_back(m);
      }
      // The shape is kept as it is, including repeated members: {0, 0} becomes {70, 70} behind 70
      // nodes.
      std::vector<std::vector<int>> initial;
      for (const auto& conj : c.initial) {
        initial.emplace_back();
        for (int i : conj)
          initial.back().push_back(moved(i));
      }
      std::vector<int> accepting;
      for (int i : c.accepting)
        accepting.push_back(moved(i));
      SugarAutomaton_ptr a = build(pad.nodes + c.nodes, edges, initial, accepting);
      SugarAutomaton_ptr y = Sugar_AutomatonExpand(a);
      // The texts are compared character by character, so the order of the result's states, arcs
      // and label literals must not depend on how high the ids and literal positions are.
      EXPECT_EQ(expected, arcs(y))
          << c.what << " behind " << pad.nodes << " nodes and " << pad.names << " names";
      Sugar_AutomatonFree(y);
      Sugar_AutomatonFree(a);
    }
  }
}

} // namespace
