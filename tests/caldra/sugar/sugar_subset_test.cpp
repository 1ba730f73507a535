// Subset construction, determinisation, duals and suffix implication of
// sugar automata: states found again by their node sets, conflicting
// combinations, the cells of the determinisation, the minterm edges of the
// dual and its sink, the accepting images of the implication; and the
// conjunctions that the subset construction removes keep the finite-word
// language of random universal automata.
#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "sugar_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace sugar_test;

namespace {

// Builds small automata by hand, applies one construction to each and compares a textual listing
// of the result with a fixed text. The implication test follows single locations into the result
// through their aux pointers. The random test has no expected text and compares the words accepted
// before and after the subset construction. Each construction returns a new automaton next to its
// input, and the tests free both.
TEST(SugarSubset, Cases) {
  // The automata exactly as the relation of passes makes them (the greatest
  // relation finds q1 and q2 of the determinisation's case equivalent).
  const SimulationSetting passes(SUGAR_SIMULATION_PASSES);
  // In an input an edge reads source, destinations, label: {0, {1, 2}, {"a", "!b"}} goes from node
  // 0 to both 1 and 2 when a and not b hold. Before the edges stands the number of nodes; after
  // them the initial sets, the accepting nodes and the expected listing.
  struct Case {
    const char* what;
    std::function<SugarAutomaton_ptr(SugarAutomaton_ptr)> construct;
    AutomatonCase input;
  };
  auto subset = [](SugarAutomaton_ptr a) { return Sugar_AutomatonSubsetConstruction(a); };
  auto det = [](SugarAutomaton_ptr a) { return Sugar_AutomatonDeterministic(a); };
  auto dual = [](SugarAutomaton_ptr a) { return SugarAutomatonNegateNFA(nullptr, a); };
  // In the first case {1, 0} and {0, 1} are one set, so the listing has two initial states: q0 for
  // {0} and q1 for {0, 1}. On b, q0 goes to q2, the set {1}. Only q2 accepts, since all nodes of a
  // set must accept and node 0 does not. In the dual of a and b the four minterms lead to the sink
  // q3 (neither), to q1 (a), to q2 (b) and to both at once.
  const Case cases[] = {
      {"one initial node is one state; the same set in another order is the same state",
       subset,
       {"",
        2,
        {{0, {0}, {"a"}}, {0, {1}, {"b"}}, {1, {0}, {"TRUE"}}},
        {{0}, {1, 0}, {0, 1}},
        {1},
        " -> q0(0)\n -> q1(1)\n    q1 -> q0  Label: 'a'\n    q1 -> q1  Label: 'b'\n"
        "    q0 -> q0  Label: 'a'\n    q0 -> q2  Label: 'b'\n    q2 -> q0  Label: TRUE\n\n"
        "Accept States:\n  {q2(2)}\n"}},
      {"a conflicting combination gives no edge",
       subset,
       {"",
        3,
        {{0, {2}, {"a"}}, {1, {2}, {"!a"}}, {1, {2}, {"b"}}},
        {{0, 1}},
        {2},
        " -> q0(0)\n    q0 -> q1  Label: 'a'&'b'\n\nAccept States:\n  {q1(1)}\n"}},
      {"a FALSE label in a combination gives no edge",
       subset,
       {"",
        3,
        {{0, {2}, {"b"}}, {1, {2}, {"FALSE"}}},
        {{0, 1}},
        {2},
        " -> q0(0)\n\nAccept States:\n  {}\n"}},
      {"the determinisation splits a and TRUE into cells of a and not a",
       det,
       {"",
        3,
        {{0, {1}, {"a"}}, {0, {2}, {"TRUE"}}, {1, {1}, {"TRUE"}}, {2, {2}, {"TRUE"}}},
        {{0}},
        {1, 2},
        " -> q0(0)\n    q0 -> q1  Label: 'a'\n    q0 -> q2  Label: !'a'\n"
        "    q1 -> q1  Label: TRUE\n    q2 -> q2  Label: TRUE\n\nAccept States:\n"
        "  {q0(0),q1(1),q2(2)}\n"}},
      {"the dual of a node labelled a and b has four minterms",
       dual,
       {"",
        3,
        {{0, {1}, {"a"}}, {0, {2}, {"b"}}, {1, {1}, {"TRUE"}}, {2, {2}, {"TRUE"}}},
        {{0}},
        {1, 2},
        " -> q0(0)\n    q3 -> q3  Label: TRUE\n    q0 -> q3  Label: !'b'&!'a'\n"
        "    q0 -> q1  Label: !'b'&'a'\n    q0 -> q2  Label: 'b'&!'a'\n"
        "    q0 -> q1,q2  Label: 'b'&'a'\n    q1 -> q3  Label: FALSE\n    q1 -> q1  Label: TRUE\n"
        "    q2 -> q3  Label: FALSE\n    q2 -> q2  Label: TRUE\n\nAccept States:\n"
        "  {q3(3),q0(0)}\n"}},
      {"a non-accepting node without edges goes to the accepting sink",
       dual,
       {"",
        2,
        {{0, {1}, {"a"}}},
        {{0}},
        {},
        " -> q0(0)\n    q2 -> q2  Label: TRUE\n    q0 -> q2  Label: !'a'\n"
        "    q0 -> q1  Label: 'a'\n    q1 -> q2  Label: TRUE\n\nAccept States:\n"
        "  {q2(2),q0(0),q1(1)}\n"}},
  };
  for (const Case& c : cases) {
    const AutomatonCase& in = c.input;
    SugarAutomaton_ptr a = build(in.nodes, in.edges, in.initial, in.accepting);
    SugarAutomaton_ptr r = c.construct(a);
    EXPECT_EQ(in.expected, arcs(r)) << c.what;
    // The nodes of a result must come back with aux and mark cleared, so that whatever uses these
    // fields next does not take leftovers for its own values.
    for (lsElem* it = r->nodes->top; it != nullptr; it = it->nextPtr) {
      EXPECT_EQ(nullptr, static_cast<SugarAutomatonNode_ptr>(it->userData)->aux) << c.what;
      EXPECT_EQ(nullptr, static_cast<SugarAutomatonNode_ptr>(it->userData)->mark) << c.what;
    }
    EXPECT_TRUE(dotAccepts(Sugar_AutomatonToDot(r))) << c.what;
    Sugar_AutomatonFree(r);
    Sugar_AutomatonFree(a);
  }
}

TEST(SugarSubset, ImplicationOfType3MakesEveryConsequenceImageAccepting) {
  // Each type gets freshly built automata, because the implication writes into the aux fields of
  // the consequence's nodes.
  for (int type : {0, 1, 2, 3}) {
    SugarAutomaton_ptr p = SugarAutomatonIdentifier("a", 0, 0);
    SugarAutomaton_ptr c = SugarAutomatonConcat(SugarAutomatonIdentifier("b", 0, 0),
                                                SugarAutomatonIdentifier("c", 0, 0), 0);
    SugarAutomatonPruneLocs(c);
    // Collected after the pruning, so the vector holds just nodes that are still in c, and before
    // the implication, which sets each node's aux to its image in q.
    std::vector<SugarAutomatonNode_ptr> cnodes = listItemsOf(c->nodes);
    SugarAutomaton_ptr q = SugarAutomatonImplyNFA(nullptr, p, c, type);
    int imagesAccepting = 0;
    for (auto* n : cnodes)
      imagesAccepting +=
          SugarAutomatonLocIsAccepting(q, static_cast<SugarAutomatonNode_ptr>(n->aux));
    // For types 0 to 2 one image accepts, the end of b followed by c; for type 3 the count must
    // equal the number of the consequence's nodes.
    EXPECT_EQ(type == 3 ? static_cast<int>(cnodes.size()) : 1, imagesAccepting) << type;
    // The premise's names stay the premise's, the consequence's are copies.
    for (lsElem* s = q->symbols->top; s != nullptr; s = s->nextPtr)
      EXPECT_NE(std::string("a"), static_cast<const char*>(s->userData));
    EXPECT_TRUE(dotAccepts(Sugar_AutomatonToDot(q))) << type;
    Sugar_AutomatonFree(q);
    Sugar_AutomatonFree(c);
    Sugar_AutomatonFree(p);
  }
}

// Random automata with universal edges and conjunctions: the subset
// construction removes the branching and keeps the finite-word language.
TEST(SugarSubset, KeepsTheFiniteLanguageOfRandomUniversalAutomata) {
  static const char* const literals[] = {"a", "!a", "b", "!b", "TRUE"};
  unsigned seed = 4242;
  auto rnd = [&](unsigned n) {
    // A linear congruential step in unsigned arithmetic, which wraps without undefined behaviour.
    // The upper bits are used because the low ones of such a generator repeat after short periods.
    // The fixed start value makes a failing round reproducible.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const auto words = wordsUpTo(4, 0);
  for (int round = 0; round < 200; ++round) {
    const unsigned n = 1 + rnd(4);
    std::vector<EdgeSpec> edges;
    // Between 1 and 2n + 1 edges, so up to 9 for four nodes. Destinations may repeat and a label
    // may contain both a and !a, so the construction also meets duplicates and edges that can
    // never be taken.
    for (unsigned i = 0, ne = 1 + rnd(2 * n + 1); i < ne; ++i) {
      EdgeSpec e{static_cast<int>(rnd(n)), {}, {}};
      for (unsigned k = 0, nd = 1 + rnd(2); k < nd; ++k)
        e.to.push_back(static_cast<int>(rnd(n)));
      for (unsigned k = 0, nl = 1 + rnd(2); k < nl; ++k)
        e.label.push_back(literals[rnd(5)]);
      edges.push_back(e);
    }
    std::vector<int> accepting;
    for (unsigned i = 0; i < n; ++i)
      if (rnd(2) == 0) accepting.push_back(static_cast<int>(i));
    std::vector<std::vector<int>> initial{{0}};
    // The second initial set is a conjunction: node 0 and the last node must both accept. With a
    // single node it would name node 0 twice, hence the test on n.
    if (n > 1 && rnd(2) == 0) initial.push_back({0, static_cast<int>(n) - 1});
    SugarAutomaton_ptr a = build(static_cast<int>(n), edges, initial, accepting);
    SugarAutomaton_ptr s = Sugar_AutomatonSubsetConstruction(a);
    // One destination per edge is what it means for the universal branching to be gone; the words
    // below then check that the language stayed the same.
    for (lsElem* it = s->edges->top; it != nullptr; it = it->nextPtr)
      ASSERT_EQ(1, lsLength(static_cast<SugarAutomatonEdge_ptr>(it->userData)->dests));
    for (const auto& w : words)
      ASSERT_EQ(acceptsFinite(a, w), acceptsFinite(s, w))
          << Sugar_AutomatonToText(a, 2) << "subsets:" << Sugar_AutomatonToText(s, 2);
    Sugar_AutomatonFree(s);
    Sugar_AutomatonFree(a);
  }
}

} // namespace
