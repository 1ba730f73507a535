// The operator constructions of sugar automata: the shapes that always,
// eventually, concatenation and fusion, the single-letter conjunction and
// disjunction, star and the abort edges leave; and what until, star, goto,
// concatenation and fusion accept on every word up to a length, against the
// operators' meaning.
#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarAutomatonInt.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "sugar_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace sugar_test;

namespace {

using Word = std::vector<int>;
// A letter is a valuation packed into an int, bit 0 for a and bit 1 for b: letter 2 has b alone,
// letter 3 both.
bool bitA(int l) {
  return (l & 1) != 0;
}
bool bitB(int l) {
  return (l & 2) != 0;
}

// The initial condition is an array of alternatives, each an array of nodes that start together;
// conj picks the alternative and k the node in it. Both must exist.
SugarAutomatonNode_ptr initialNode(SugarAutomaton_ptr a, int conj, int k) {
  return array_fetch(SugarAutomatonNode_ptr, array_fetch(array_t*, a->initial, conj), k);
}

// The printout with each node's outgoing and incoming edges in order (by
// their positions in the edge list) and the next id.
std::string fullText(SugarAutomaton_ptr a) {
  // Two automata can print alike and still keep a node's edges in a different order, so the
  // equality tests compare this longer text.
  std::string out = Sugar_AutomatonToText(a, 3);
  // Gives the edge's place in the automaton's list, which unlike its address can be compared
  // between two automata. An edge missing from the list would give the list's length.
  auto index = [a](SugarAutomatonEdge_ptr e) {
    int i = 0;
    for (lsElem* it = a->edges->top; it != nullptr && it->userData != e; it = it->nextPtr)
      ++i;
    return std::to_string(i);
  };
  for (lsElem* it = a->nodes->top; it != nullptr; it = it->nextPtr) {
    auto* n = static_cast<SugarAutomatonNode_ptr>(it->userData);
    out += "q" + std::to_string(n->id) + " out";
    for (lsElem* e = n->out_edges->top; e != nullptr; e = e->nextPtr)
      out += " " + index(static_cast<SugarAutomatonEdge_ptr>(e->userData));
    out += " in";
    for (lsElem* e = n->in_edges->top; e != nullptr; e = e->nextPtr)
      out += " " + index(static_cast<SugarAutomatonEdge_ptr>(e->userData));
    out += "\n";
  }
  return out + "next " + std::to_string(a->next_id);
}

// Operands whose initial nodes accept and loop, that are pruned (ids with
// gaps), that read several letters or none, with a universal branch.
struct Operand {
  // Holds a function and not an automaton because the constructions take over their operands:
  // every use needs a new one, and the tests free just the final result.
  const char* what;
  std::function<SugarAutomaton_ptr()> make;
};
std::vector<Operand> operands() {
  return {
      {"a letter", [] { return SugarAutomatonIdentifier("a", 0, 0); }},
      {"a looping letter", [] { return SugarAutomatonIdentifier("a", 0, 1); }},
      {"a star (accepting initial node)",
       [] { return SugarAutomatonStar(SugarAutomatonIdentifier("b", 0, 0)); }},
      {"two letters with a gap in the ids",
       [] {
         // Concatenation numbers the nodes 0 to 3 and links q1 straight to q3. Nothing then leads
         // to q2, the start of the right letter, so pruning removes it and leaves ids 0, 1 and 3.
         SugarAutomaton_ptr a = SugarAutomatonConcat(SugarAutomatonIdentifier("a", 0, 0),
                                                     SugarAutomatonIdentifier("b", 1, 0), 0);
         SugarAutomatonPruneLocs(a);
         return a;
       }},
      {"a universal branch",
       [] {
         // The single edge out of q0 enters q1 and q2 together, so both must accept the rest of
         // the word; q1 loops on c while q2 has no edge.
         return build(3, {{0, {1, 2}, {"a", "b"}}, {1, {1}, {"c"}}}, {{0}}, {1, 2});
       }},
      {"the empty word", [] { return SugarAutomatonEpsilon(nullptr, 0, 0); }},
  };
}

// In the expected text each line starting with an arrow is one initial alternative, and nodes
// joined by & start together. Nodes cut off by a construction still show, because nothing is
// pruned here.
TEST(SugarOps, Shapes) {
  struct Case {
    const char* what;
    std::function<SugarAutomaton_ptr()> make;
    const char* expected; // arcs and accepting states
  };
  const Case cases[] = {
      {"always of a looping proposition: one conjunction of its start and the new node",
       [] { return SugarAutomatonAlways(SugarAutomatonIdentifier("p", 0, 1)); },
       " -> q0(0) & q2(2)\n    q0 -> q1  Label: 'p'\n    q1 -> q1  Label: TRUE\n"
       "    q2 -> q0,q2  Label: TRUE\n\nAccept States:\n  {q1(1),q2(2)}\n"},
      {"eventually of two conjunctions adds the new node alone",
       [] {
         // The new q2 loops on TRUE and has one TRUE edge for each initial conjunction of the
         // operand. It does not accept, so a run has to leave it; the old alternatives stay for an
         // operand that holds at once.
         return SugarAutomatonEventually(build(2, {{0, {1}, {"a"}}}, {{0}, {0, 1}}, {1}));
       },
       " -> q0(0)\n -> q0(0) & q1(1)\n -> q2(2)\n    q0 -> q1  Label: 'a'\n"
       "    q2 -> q2  Label: TRUE\n    q2 -> q0  Label: TRUE\n    q2 -> q0,q1  Label: TRUE\n\n"
       "Accept States:\n  {q1(1)}\n"},
      {"concatenating a star keeps the left accepting nodes",
       [] {
         // The star's start q2 accepts, so the right side may be empty and q1 must go on
         // accepting. q1 also gets its own copy of q2's edge into q3.
         return SugarAutomatonConcat(SugarAutomatonIdentifier("a", 0, 0),
                                     SugarAutomatonStar(SugarAutomatonIdentifier("b", 0, 0)), 0);
       },
       " -> q0(0)\n    q0 -> q1  Label: 'a'\n    q2 -> q3  Label: 'b'\n    q3 -> q3  Label: 'b'\n"
       "    q1 -> q3  Label: 'b'\n\nAccept States:\n  {q1(1),q3(3),q2(2)}\n"},
      {"concatenating a letter replaces them",
       [] {
         // Here the right side needs a letter, so a word may no longer end in q1 and q3 alone
         // accepts.
         return SugarAutomatonConcat(SugarAutomatonIdentifier("a", 0, 0),
                                     SugarAutomatonIdentifier("b", 0, 0), 0);
       },
       " -> q0(0)\n    q0 -> q1  Label: 'a'\n    q2 -> q3  Label: 'b'\n    q1 -> q3  Label: 'b'\n\n"
       "Accept States:\n  {q3(3)}\n"},
      {"fusion keeps the edge into a left accepting node that goes on",
       [] {
         // With mode 1 the last letter of the left is also the first of the right, hence the label
         // 'a'&'b' on the edges into q3. q1 keeps its incoming edges because its loop can still
         // read more.
         return SugarAutomatonConcat(SugarAutomatonPlus(SugarAutomatonIdentifier("a", 0, 0)),
                                     SugarAutomatonIdentifier("b", 0, 0), 1);
       },
       " -> q0(0)\n    q0 -> q1  Label: 'a'\n    q1 -> q1  Label: 'a'\n    q2 -> q3  Label: 'b'\n"
       "    q0 -> q3  Label: 'a'&'b'\n    q1 -> q3  Label: 'a'&'b'\n\nAccept States:\n  {q3(3)}\n"},
      {"the joint form of until replaces the entering edges by ones that also start the right",
       [] {
         // With mode 2 no edge enters q1 alone: each one goes to q1 and q3 at once and carries the
         // label of the right side's first edge too.
         return SugarAutomatonConcat(SugarAutomatonPlus(SugarAutomatonIdentifier("a", 0, 0)),
                                     SugarAutomatonIdentifier("b", 0, 0), 2);
       },
       " -> q0(0)\n    q2 -> q3  Label: 'b'\n    q0 -> q1,q3  Label: 'a'&'b'\n"
       "    q1 -> q1,q3  Label: 'a'&'b'\n\nAccept States:\n  {q3(3)}\n"},
      {"a and not a is the single letter FALSE",
       [] {
         // The second argument 1 negates the letter.
         return SugarAutomatonAndEq(SugarAutomatonIdentifier("a", 0, 0),
                                    SugarAutomatonIdentifier("a", 1, 0));
       },
       " -> q0(0)\n    q0 -> q1  Label: FALSE\n\nAccept States:\n  {q1(1)}\n"},
      {"a or not a is the single letter TRUE",
       [] {
         return SugarAutomatonOr(SugarAutomatonIdentifier("a", 0, 0),
                                 SugarAutomatonIdentifier("a", 1, 0));
       },
       " -> q0(0)\n    q0 -> q1  Label: TRUE\n\nAccept States:\n  {q1(1)}\n"},
      {"a and b is one edge of two literals, a or b two edges",
       [] {
         // The conjunction leaves two nodes, q0 and q1, so the nodes of c are renumbered from 2.
         return SugarAutomatonOr(SugarAutomatonAndEq(SugarAutomatonIdentifier("a", 0, 0),
                                                     SugarAutomatonIdentifier("b", 0, 0)),
                                 SugarAutomatonIdentifier("c", 0, 0));
       },
       " -> q0(0)\n -> q2(2)\n    q0 -> q1  Label: 'a'&'b'\n    q2 -> q3  Label: 'c'\n\n"
       "Accept States:\n  {q1(1),q3(3)}\n"},
      {"star of a letter: its start accepts, the accepting node repeats it",
       [] { return SugarAutomatonStar(SugarAutomatonIdentifier("a", 0, 0)); },
       " -> q0(0)\n    q0 -> q1  Label: 'a'\n    q1 -> q1  Label: 'a'\n\n"
       "Accept States:\n  {q1(1),q0(0)}\n"},
      {"abort edges of a node labelled a and b are not a and not b",
       [] {
         // A label is a conjunction, and the negation of a & b is a disjunction, so the abort
         // needs one edge per literal. The third node, q2, is their destination.
         SugarAutomaton_ptr a = build(3, {{0, {1}, {"a", "b"}}}, {{0}}, {1});
         SugarAutomatonAddAbortEdge(
             a, initialNode(a, 0, 0),
             static_cast<SugarAutomatonNode_ptr>(a->nodes->top->nextPtr->nextPtr->userData));
         return a;
       },
       " -> q0(0)\n    q0 -> q1  Label: 'a'&'b'\n    q0 -> q2  Label: !'a'\n"
       "    q0 -> q2  Label: !'b'\n\nAccept States:\n  {q1(1)}\n"},
  };
  for (const Case& c : cases) {
    SugarAutomaton_ptr a = c.make();
    EXPECT_EQ(c.expected, arcs(a)) << c.what;
    EXPECT_TRUE(dotAccepts(Sugar_AutomatonToDot(a))) << c.what;
    Sugar_AutomatonFree(a);
  }
}

// The constructions accept what the operators mean, on every word of up to
// four letters over a and b.
// The optional copies of a bounded repetition, x (ε | x (ε | ...)) joined
// in one go, are the automaton that the nested constructions build: the
// same nodes, ids, edges, initial condition and accepting nodes, for
// operands whose initial nodes accept and loop, that are pruned (ids with
// gaps), that read several letters or none.
TEST(SugarOps, OptionalCopiesAreTheNestedConstruction) {
  for (const Operand& c : operands()) {
    for (size_t count : {size_t{1}, size_t{2}, size_t{5}}) {
      SCOPED_TRACE(std::string(c.what) + " x" + std::to_string(count));
      std::vector<SugarAutomaton_ptr> copies;
      for (size_t i = 0; i < count; ++i)
        copies.push_back(c.make());
      // Built from the inside out: for two copies the loop gives first x1 ε | ε, then x0 (x1 ε |
      // ε) | ε. The index is tested before it is decremented, so the unsigned count stops cleanly
      // after copy 0.
      SugarAutomaton_ptr nested = SugarAutomatonEpsilon(nullptr, 0, 0);
      for (size_t i = count; i-- > 0;)
        nested = SugarAutomatonOr(SugarAutomatonConcat(copies[i], nested, 0),
                                  SugarAutomatonEpsilon(nullptr, 0, 0));
      // Just the pointers are dropped: the automata now belong to nested, and the joined form
      // needs copies of its own.
      copies.clear();
      for (size_t i = 0; i < count; ++i)
        copies.push_back(c.make());
      SugarAutomaton_ptr joined = sugar_int::optionals(copies, 0, count);
      EXPECT_EQ(fullText(nested), fullText(joined));
      Sugar_AutomatonFree(nested);
      Sugar_AutomatonFree(joined);
    }
  }
}

// Steps before an automaton, made in place, are the automaton that one
// concatenation per step builds (the weak steps' starts accepting): the same
// nodes, ids, edges in every list, initial condition and accepting nodes,
// for strong, weak and mixed chains.
TEST(SugarOps, StepsBeforeAreTheNestedConcatenations) {
  // True marks a weak step. The chains cover one step of either kind, uniform runs and mixed
  // orders, where a flag applied to the wrong step would show.
  const std::vector<std::vector<bool>> chains = {{false},
                                                 {true},
                                                 {false, false, false},
                                                 {true, true, true, true},
                                                 {true, false, true, false, false},
                                                 {false, true, true, false, true, false, true}};
  for (const Operand& c : operands()) {
    for (const std::vector<bool>& weak : chains) {
      std::string flags;
      for (bool w : weak)
        flags += w ? 'w' : 's';
      SCOPED_TRACE(std::string(c.what) + " " + flags);
      SugarAutomaton_ptr nested = c.make();
      for (bool w : weak) {
        // Each step goes in front of what is there, so the first flag belongs to the step next to
        // the operand and the last flag to the start of the whole chain.
        nested = SugarAutomatonConcat(sugar_int::trueStep(), nested, 0);
        // This has to happen before the next round: concatenation keeps the left accepting nodes
        // when the right side's start accepts, so a weak step also affects the step put before it.
        if (w)
          array_insert_last(SugarAutomatonNode_ptr, nested->accepting, initialNode(nested, 0, 0));
      }
      SugarAutomaton_ptr inPlace = sugar_int::stepsBefore(c.make(), weak);
      EXPECT_EQ(fullText(nested), fullText(inPlace));
      Sugar_AutomatonFree(nested);
      Sugar_AutomatonFree(inPlace);
    }
  }
}

TEST(SugarOps, LanguagesOfTheOperators) {
  // b is tested before a, so the letter that brings b need not have a. The word {1, 2} holds in
  // both forms, {1, 1} in the weak one alone and {0} in neither; the empty word is decided by the
  // strength.
  auto holdsUntil = [](const Word& w, bool strong) {
    for (size_t k = 0; k < w.size(); ++k) {
      if (bitB(w[k])) return true;
      if (!bitA(w[k])) return false;
    }
    return !strong;
  };
  // The meaning is computed from the word alone, without the automaton. Two of them refer to
  // holdsUntil by reference, so the table must not outlive this test.
  struct Case {
    const char* what;
    std::function<SugarAutomaton_ptr()> make;
    std::function<bool(const Word&)> meaning;
  };
  const Case cases[] = {
      {"strong until: b comes, a holds before",
       [] {
         // Looping letters accept whatever follows them, which fits a meaning that stops looking
         // at the word once b has come.
         return SugarAutomatonUntil(SugarAutomatonIdentifier("a", 0, 1),
                                    SugarAutomatonIdentifier("b", 0, 1), 1);
       },
       [&](const Word& w) { return holdsUntil(w, true); }},
      {"weak until: or the word ends while a holds",
       [] {
         return SugarAutomatonUntil(SugarAutomatonIdentifier("a", 0, 1),
                                    SugarAutomatonIdentifier("b", 0, 1), 0);
       },
       [&](const Word& w) { return holdsUntil(w, false); }},
      {"star of a: the empty word and any number of a",
       [] { return SugarAutomatonStar(SugarAutomatonIdentifier("a", 0, 0)); },
       [](const Word& w) {
         for (int l : w)
           if (!bitA(l)) return false;
         return true;
       }},
      {"goto b: not b any number of times, then b", [] { return SugarAutomatonGoto("b"); },
       [](const Word& w) {
         // b must hold at the last position and nowhere else: {0, 1, 2} passes, while {2, 2} fails
         // at its first letter.
         for (size_t k = 0; k < w.size(); ++k)
           if (bitB(w[k]) != (k + 1 == w.size())) return false;
         return !w.empty();
       }},
      {"a plus fused with b: a's, the last one with b",
       [] {
         return SugarAutomatonConcat(SugarAutomatonPlus(SugarAutomatonIdentifier("a", 0, 0)),
                                     SugarAutomatonIdentifier("b", 0, 0), 1);
       },
       [](const Word& w) {
         // The shared last letter needs both a and b: {1, 3} and {3} pass, {1, 2} fails because
         // its last letter lacks a.
         for (int l : w)
           if (!bitA(l)) return false;
         return !w.empty() && bitB(w.back());
       }},
      {"a concatenated with the star of b",
       [] {
         return SugarAutomatonConcat(SugarAutomatonIdentifier("a", 0, 0),
                                     SugarAutomatonStar(SugarAutomatonIdentifier("b", 0, 0)), 0);
       },
       [](const Word& w) {
         // The first letter needs a, later ones b, so {1} alone passes with the star taking no
         // letter.
         if (w.empty() || !bitA(w[0])) return false;
         for (size_t k = 1; k < w.size(); ++k)
           if (!bitB(w[k])) return false;
         return true;
       }},
  };
  for (const Case& c : cases) {
    SugarAutomaton_ptr a = c.make();
    for (const Word& w : wordsUpTo(4, 1))
      EXPECT_EQ(c.meaning(w), acceptsFinite(a, w)) << c.what << Sugar_AutomatonToText(a, 2);
    Sugar_AutomatonFree(a);
  }
}

} // namespace
