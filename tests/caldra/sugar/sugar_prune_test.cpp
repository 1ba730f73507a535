// Pruning of sugar automata and the simulation relation: contradictory,
// universal, parallel and subsumed edges, unreachable and dead nodes,
// the canonical empty automaton, merging of mutually simulating nodes and
// simulated conjuncts.
#include "caldra/core/sugar/sugarAutomaton.h"
#include "sugar_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

using namespace sugar_test;

namespace {

TEST(SugarPrune, Cases) {
  // The automata exactly as the relation of passes makes them; the cases
  // the greatest relation changes are below.
  const SimulationSetting passes(SUGAR_SIMULATION_PASSES);
  const AutomatonCase cases[] = {
      {"a and not a disappears; TRUE and a becomes a",
       2,
       {{0, {1}, {"a", "!a"}}, {0, {1}, {"TRUE", "a"}}, {1, {1}, {"TRUE"}}},
       {{0}},
       {1},
       " -> q0(0)\n    q0 -> q1  Label: 'a'\n    q1 -> q1  Label: TRUE\n\nAccept States:\n  "
       "{q1(1)}\n"},
      {"parallel a and not a become TRUE",
       2,
       {{0, {1}, {"a"}}, {0, {1}, {"!a"}}},
       {{0}},
       {1},
       " -> q0(0)\n    q0 -> q1  Label: TRUE\n\nAccept States:\n  {q1(1)}\n"},
      {"a and b with a and not b become a",
       2,
       {{0, {1}, {"a", "b"}}, {0, {1}, {"a", "!b"}}},
       {{0}},
       {1},
       " -> q0(0)\n    q0 -> q1  Label: 'a'\n\nAccept States:\n  {q1(1)}\n"},
      {"a subsumes a and b",
       2,
       {{0, {1}, {"a"}}, {0, {1}, {"b", "a"}}},
       {{0}},
       {1},
       " -> q0(0)\n    q0 -> q1  Label: 'a'\n\nAccept States:\n  {q1(1)}\n"},
      {"unreachable acceptance gives the canonical empty automaton",
       2,
       {{0, {0}, {"a"}}},
       {{0}},
       {1},
       " -> q2(2)\n    q2 -> q3  Label: TRUE\n\nAccept States:\n  {}\n"},
      {"the smaller of two equivalent nodes loses its incoming edges",
       4,
       {{0, {1}, {"a"}},
        {0, {2}, {"b"}},
        {1, {3}, {"TRUE"}},
        {2, {3}, {"TRUE"}},
        {3, {3}, {"TRUE"}}},
       {{0}},
       {3},
       " -> q0(0)\n    q0 -> q2  Label: 'b'\n    q2 -> q3  Label: TRUE\n    q3 -> q3  Label: TRUE\n"
       "    q0 -> q2  Label: 'a'\n\nAccept States:\n  {q3(3)}\n"},
      {"a universal branch through its non-accepting source stays (a run may take it and "
       "leave later)",
       2,
       {{0, {0, 1}, {"a"}}, {0, {1}, {"b"}}},
       {{0}},
       {1},
       " -> q0(0)\n    q0 -> q0,q1  Label: 'a'\n    q0 -> q1  Label: 'b'\n\nAccept States:\n  "
       "{q1(1)}\n"},
      {"a simulating conjunct is dropped",
       4,
       {{0, {1, 2}, {"t"}}, {1, {3}, {"TRUE"}}, {2, {3}, {"p"}}},
       {{0}},
       {3},
       " -> q0(0)\n    q0 -> q2  Label: 't'\n    q2 -> q3  Label: 'p'\n\nAccept States:\n  "
       "{q3(3)}\n"},
      {"an alternative into a simulated node under a TRUE edge is dropped",
       4,
       {{0, {1}, {"TRUE"}}, {0, {2}, {"a"}}, {1, {3}, {"TRUE"}}, {2, {3}, {"b"}}},
       {{0}},
       {3},
       " -> q0(0)\n    q0 -> q1  Label: TRUE\n    q1 -> q3  Label: TRUE\n\nAccept States:\n  "
       "{q3(3)}\n"},
      {"repeated destinations are merged and sorted",
       3,
       {{0, {2, 1, 2}, {"x"}}, {1, {1}, {"TRUE"}}, {2, {2}, {"y"}}},
       {{0}},
       {1, 2},
       " -> q0(0)\n    q0 -> q1,q2  Label: 'x'\n    q1 -> q1  Label: TRUE\n    q2 -> q2  Label: "
       "'y'\n\n"
       "Accept States:\n  {q1(1),q2(2)}\n"},
  };
  for (const AutomatonCase& c : cases) {
    SugarAutomaton_ptr a = build(c.nodes, c.edges, c.initial, c.accepting);
    SugarAutomatonPruneLocs(a);
    EXPECT_EQ(c.expected, arcs(a)) << c.what;
    for (lsElem* it = a->nodes->top; it != nullptr; it = it->nextPtr)
      EXPECT_EQ(nullptr, static_cast<SugarAutomatonNode_ptr>(it->userData)->mark) << c.what;
    EXPECT_TRUE(dotAccepts(Sugar_AutomatonToDot(a))) << c.what;
    Sugar_AutomatonFree(a);
  }
}

// What the greatest relation changes: nodes that loop alike relate.
TEST(SugarPrune, CasesOfTheGreatestRelation) {
  const AutomatonCase cases[] = {
      {"a conjunct looping on TRUE beside one looping on y is dropped",
       3,
       {{0, {2, 1, 2}, {"x"}}, {1, {1}, {"TRUE"}}, {2, {2}, {"y"}}},
       {{0}},
       {1, 2},
       " -> q0(0)\n    q0 -> q2  Label: 'x'\n    q2 -> q2  Label: 'y'\n\n"
       "Accept States:\n  {q2(2)}\n"},
      {"two accepting TRUE sinks merge, and the edges into them with them",
       3,
       {{0, {1}, {"a"}}, {0, {2}, {"!a"}}, {1, {1}, {"TRUE"}}, {2, {2}, {"TRUE"}}},
       {{0}},
       {1, 2},
       " -> q0(0)\n    q2 -> q2  Label: TRUE\n    q0 -> q2  Label: TRUE\n\nAccept States:\n  "
       "{q2(2)}\n"},
  };
  for (const AutomatonCase& c : cases) {
    SugarAutomaton_ptr a = build(c.nodes, c.edges, c.initial, c.accepting);
    SugarAutomatonPruneLocs(a);
    EXPECT_EQ(c.expected, arcs(a)) << c.what;
    Sugar_AutomatonFree(a);
  }
}

std::vector<std::pair<int, int>> pairs(lsList rel) {
  std::vector<std::pair<int, int>> out;
  for (lsElem* e = rel->top; e != nullptr; e = e->nextPtr) {
    auto* p = static_cast<SugarAutomatonSimPair_ptr>(e->userData);
    out.emplace_back(p->x->id, p->y->id);
  }
  return out;
}

TEST(SugarSimRel, NeverRelatesANonAcceptingNodeAboveAnAcceptingOne) {
  // q0 and q1 both loop on TRUE; q1 accepts. q2 has no edge and accepts.
  SugarAutomaton_ptr a = build(3, {{0, {0}, {"TRUE"}}, {1, {1}, {"TRUE"}}}, {{0}}, {1, 2});
  {
    const SimulationSetting passes(SUGAR_SIMULATION_PASSES);
    lsList rel = SugarAutomatonComputeSimRel(a);
    // (1, 0): q1 matches q0's loop into q0 only through (1, 0) itself, which
    // the passes never assume; q2 is simulated by the accepting q1 alone.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}}), pairs(rel));
    SugarAutomatonSimRelFree(rel);
  }
  // The greatest relation holds (1, 0) as well, in the order of the pairs.
  lsList rel = SugarAutomatonComputeSimRel(a);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 0}, {1, 2}}), pairs(rel));
  SugarAutomatonSimRelFree(rel);
  Sugar_AutomatonFree(a);
}

// The greatest relation holds every pair of the passes' one.
TEST(SugarSimRel, TheGreatestRelationHoldsThePassesOnes) {
  static const char* const literals[] = {"a", "!a", "b", "TRUE"};
  unsigned seed = 777;
  auto rnd = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 300; ++round) {
    const int n = 2 + static_cast<int>(rnd(5));
    std::vector<EdgeSpec> edges;
    for (unsigned i = 0, ne = 1 + rnd(static_cast<unsigned>(3 * n)); i < ne; ++i) {
      EdgeSpec e{static_cast<int>(rnd(static_cast<unsigned>(n))), {}, {literals[rnd(4)]}};
      for (unsigned k = 0, nd = 1 + rnd(2); k < nd; ++k)
        e.to.push_back(static_cast<int>(rnd(static_cast<unsigned>(n))));
      edges.push_back(e);
    }
    std::vector<int> accepting;
    for (int i = 0; i < n; ++i)
      if (rnd(3) == 0) accepting.push_back(i);
    SugarAutomaton_ptr a = build(n, edges, {{0}}, accepting);
    std::vector<std::pair<int, int>> small;
    {
      const SimulationSetting passes(SUGAR_SIMULATION_PASSES);
      lsList rel = SugarAutomatonComputeSimRel(a);
      small = pairs(rel);
      SugarAutomatonSimRelFree(rel);
    }
    lsList rel = SugarAutomatonComputeSimRel(a);
    const std::vector<std::pair<int, int>> great = pairs(rel);
    SugarAutomatonSimRelFree(rel);
    for (const auto& p : small)
      EXPECT_NE(great.end(), std::find(great.begin(), great.end(), p))
          << p.first << " " << p.second << Sugar_AutomatonToText(a, 2);
    Sugar_AutomatonFree(a);
  }
}

// The greatest relation against its definition, worked out from the edge
// lists alone: start from every pair the acceptance allows and drop the
// pairs that fail the one-step test under the pairs left, until none does.
// The one-step test: every edge f of y is matched by an edge e of x whose
// label is TRUE, or, f's not being TRUE, whose literals are all f's, and each
// of whose destinations is one of f's or related to one.
TEST(SugarSimRel, TheGreatestRelationIsTheLargestOneStepFixpoint) {
  static const char* const literals[] = {"a", "!a", "b", "!b", "c"};
  unsigned seed = 4242;
  auto rnd = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 400; ++round) {
    const int n = 2 + static_cast<int>(rnd(7));
    std::vector<EdgeSpec> edges;
    for (unsigned i = 0, ne = 1 + rnd(static_cast<unsigned>(3 * n)); i < ne; ++i) {
      EdgeSpec e{static_cast<int>(rnd(static_cast<unsigned>(n))), {}, {}};
      for (unsigned k = 0, nd = 1 + rnd(3); k < nd; ++k) {
        const int to = static_cast<int>(rnd(static_cast<unsigned>(n)));
        if (std::find(e.to.begin(), e.to.end(), to) == e.to.end()) e.to.push_back(to);
      }
      if (rnd(4) == 0) {
        e.label.push_back("TRUE");
      } else {
        const unsigned first = rnd(5);
        e.label.push_back(literals[first]);
        const unsigned second = rnd(5);
        if (rnd(2) == 0 && second / 2 != first / 2) e.label.push_back(literals[second]);
      }
      edges.push_back(e);
    }
    std::vector<char> accepting(static_cast<size_t>(n), 0);
    std::vector<int> acceptingList;
    for (int i = 0; i < n; ++i)
      if (rnd(3) == 0) {
        accepting[static_cast<size_t>(i)] = 1;
        acceptingList.push_back(i);
      }
    auto isTrue = [](const EdgeSpec& e) {
      return e.label.size() == 1 && std::string(e.label[0]) == "TRUE";
    };
    auto has = [](const EdgeSpec& e, const char* l) {
      return std::any_of(e.label.begin(), e.label.end(),
                         [&](const char* m) { return std::string(m) == l; });
    };
    std::vector<std::vector<char>> rel(static_cast<size_t>(n),
                                       std::vector<char>(static_cast<size_t>(n), 0));
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y)
        rel[static_cast<size_t>(x)][static_cast<size_t>(y)] =
            x != y && !(accepting[static_cast<size_t>(y)] && !accepting[static_cast<size_t>(x)]);
    auto related = [&](int c, int d) {
      return c == d || rel[static_cast<size_t>(c)][static_cast<size_t>(d)] != 0;
    };
    auto matches = [&](const EdgeSpec& e, const EdgeSpec& f) {
      bool labelOk = isTrue(e);
      if (!labelOk && !isTrue(f))
        labelOk =
            std::all_of(e.label.begin(), e.label.end(), [&](const char* l) { return has(f, l); });
      if (!labelOk) return false;
      for (int c : e.to)
        if (std::none_of(f.to.begin(), f.to.end(), [&](int d) { return related(c, d); }))
          return false;
      return true;
    };
    auto steps = [&](int x, int y) {
      for (const EdgeSpec& f : edges) {
        if (f.from != y) continue;
        if (std::none_of(edges.begin(), edges.end(),
                         [&](const EdgeSpec& e) { return e.from == x && matches(e, f); }))
          return false;
      }
      return true;
    };
    for (bool changed = true; changed;) {
      changed = false;
      for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
          if (rel[static_cast<size_t>(x)][static_cast<size_t>(y)] && !steps(x, y)) {
            rel[static_cast<size_t>(x)][static_cast<size_t>(y)] = 0;
            changed = true;
          }
    }
    std::vector<std::pair<int, int>> expected;
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y)
        if (rel[static_cast<size_t>(x)][static_cast<size_t>(y)]) expected.emplace_back(x, y);
    SugarAutomaton_ptr a = build(n, edges, {{0}}, acceptingList);
    lsList computed = SugarAutomatonComputeSimRel(a);
    EXPECT_EQ(expected, pairs(computed)) << Sugar_AutomatonToText(a, 2);
    SugarAutomatonSimRelFree(computed);
    Sugar_AutomatonFree(a);
  }
}

// Regression: a universal edge of x covers an edge of y only when each of
// its destinations covers one of y's. x = q0 enters {q2, q3} where y = q1
// enters {q2} alone; q3 accepts nothing, so q0 does not simulate q1 (it
// did when only y's destinations were checked).
TEST(SugarSimRel, AUniversalEdgeCoversOnlyWithEveryDestination) {
  SugarAutomaton_ptr a =
      build(4, {{0, {2, 3}, {"TRUE"}}, {1, {2}, {"TRUE"}}, {2, {2}, {"TRUE"}}, {3, {3}, {"a"}}},
            {{0}, {1}}, {2});
  lsList rel = SugarAutomatonComputeSimRel(a);
  const auto p = pairs(rel);
  EXPECT_EQ(p.end(), std::find(p.begin(), p.end(), std::make_pair(0, 1)));
  EXPECT_NE(p.end(), std::find(p.begin(), p.end(), std::make_pair(1, 0)));
  SugarAutomatonSimRelFree(rel);
  Sugar_AutomatonFree(a);
}

TEST(SugarSimRel, EquivalentNodesSimulateEachOther) {
  SugarAutomaton_ptr a =
      build(4, {{0, {1}, {"a"}}, {0, {2}, {"b"}}, {1, {3}, {"p", "q"}}, {2, {3}, {"p", "q"}}},
            {{0}}, {3});
  lsList rel = SugarAutomatonComputeSimRel(a);
  const auto p = pairs(rel);
  auto has = [&](int x, int y) {
    return std::find(p.begin(), p.end(), std::make_pair(x, y)) != p.end();
  };
  EXPECT_TRUE(has(1, 2));
  EXPECT_TRUE(has(2, 1));
  EXPECT_FALSE(has(1, 3)); // q3 accepts, q1 does not
  EXPECT_FALSE(has(0, 1)); // q1's edge p & q has no match among a and b
  for (const auto& [x, y] : p)
    EXPECT_NE(x, y);
  SugarAutomatonSimRelFree(rel);
  Sugar_AutomatonFree(a);
}

} // namespace

namespace {

// Acceptance of a finite word (letters are valuations of a and b, bit 0 and
// bit 1) from a node of an automaton with single destinations: some edge
// whose label holds on the first letter leads to a node that accepts the
// rest; the empty word is accepted by accepting nodes.

bool acceptsFrom(SugarAutomaton_ptr a, SugarAutomatonNode_ptr n, const std::vector<int>& w,
                 size_t at) {
  if (at == w.size()) {
    for (int i = 0; i < array_n(a->accepting); ++i)
      if (array_fetch(SugarAutomatonNode_ptr, a->accepting, i) == n) return true;
    return false;
  }
  for (lsElem* it = n->out_edges->top; it != nullptr; it = it->nextPtr) {
    auto* e = static_cast<SugarAutomatonEdge_ptr>(it->userData);
    if (!labelHolds(e->label, w[at])) continue;
    bool all = true;
    for (lsElem* d = e->dests->top; d != nullptr && all; d = d->nextPtr)
      all = acceptsFrom(a, static_cast<SugarAutomatonNode_ptr>(d->userData), w, at + 1);
    if (all) return true;
  }
  return false;
}

bool accepts(SugarAutomaton_ptr a, const std::vector<int>& w) {
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    bool all = true;
    for (int j = 0; j < array_n(c) && all; ++j)
      all = acceptsFrom(a, array_fetch(SugarAutomatonNode_ptr, c, j), w, 0);
    if (all) return true;
  }
  return false;
}

// Every word of up to four letters, as the bits of the acceptance answers.
std::vector<bool> language(SugarAutomaton_ptr a) {
  std::vector<bool> out;
  for (const auto& w : wordsUpTo(4, 0))
    out.push_back(accepts(a, w));
  return out;
}

TEST(SugarPrune, KeepsTheFiniteWordLanguageOfRandomAutomata) {
  static const char* const literals[] = {"a", "!a", "b", "!b", "TRUE", "FALSE"};
  unsigned seed = 12345;
  auto rnd = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 400; ++round) {
    const int n = 2 + static_cast<int>(rnd(4));
    std::vector<EdgeSpec> edges;
    const unsigned ne = 1 + rnd(static_cast<unsigned>(2 * n));
    for (unsigned i = 0; i < ne; ++i) {
      EdgeSpec e{static_cast<int>(rnd(static_cast<unsigned>(n))),
                 {static_cast<int>(rnd(static_cast<unsigned>(n)))},
                 {}};
      const unsigned nl = 1 + rnd(2);
      for (unsigned k = 0; k < nl; ++k)
        e.label.push_back(literals[rnd(rnd(4) == 0 ? 6 : 4)]);
      edges.push_back(e);
    }
    std::vector<std::vector<int>> initial{{static_cast<int>(rnd(static_cast<unsigned>(n)))}};
    if (rnd(3) == 0) initial.push_back({static_cast<int>(rnd(static_cast<unsigned>(n)))});
    std::vector<int> accepting;
    for (int i = 0; i < n; ++i)
      if (rnd(3) == 0) accepting.push_back(i);
    SugarAutomaton_ptr a = build(n, edges, initial, accepting);
    const std::vector<bool> before = language(a);
    const std::string shown = Sugar_AutomatonToText(a, 2);
    SugarAutomatonPruneLocs(a);
    EXPECT_EQ(before, language(a)) << shown << "pruned:" << Sugar_AutomatonToText(a, 2);
    Sugar_AutomatonFree(a);
  }
}

} // namespace

namespace {

// Whether the address sanitizer runs (its quarantine keeps freed memory
// resident, so peaks say nothing then).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The peak resident memory of the process so far, in kilobytes.
long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A chain of n nodes, each step reading a letter of its own, to an
// accepting TRUE loop: the only pairs of the relation, with either
// computation, are the loop's over every node. The pruning keeps the chain,
// and its memory grows with the pairs, not with the square of the nodes
// (for these 5,000 nodes, tens or hundreds of megabytes).
TEST(SugarPrune, TheRelationOfALongChainTakesMemoryForItsPairsOnly) {
  constexpr int kNodes = 5000;
  std::vector<std::string> names;
  for (int i = 0; i < kNodes; ++i)
    names.push_back("x" + std::to_string(i));
  for (const SugarSimulationKind kind : {SUGAR_SIMULATION_GREATEST, SUGAR_SIMULATION_PASSES}) {
    const SimulationSetting setting(kind);
    std::vector<EdgeSpec> edges;
    for (int i = 0; i + 1 < kNodes; ++i)
      edges.push_back({i, {i + 1}, {names[static_cast<size_t>(i)].c_str()}});
    edges.push_back({kNodes - 1, {kNodes - 1}, {"TRUE"}});
    SugarAutomaton_ptr a = build(kNodes, edges, {{0}}, {kNodes - 1});
    const long before = peakKilobytes();
    lsList rel = SugarAutomatonComputeSimRel(a);
    EXPECT_EQ(lsLength(rel), kNodes - 1) << kind;
    SugarAutomatonSimRelFree(rel);
    SugarAutomatonPruneLocs(a);
    EXPECT_EQ(lsLength(a->nodes), kNodes) << kind;
    EXPECT_EQ(lsLength(a->edges), kNodes) << kind;
    if (!kSanitized) {
      EXPECT_LT(peakKilobytes() - before, 16 * 1024) << kind;
    }
    Sugar_AutomatonFree(a);
  }
}

} // namespace
