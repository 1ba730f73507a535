// The text (all sections) and DOT renderings of one automaton of each
// construction, against the files in golden/; dot turns each rendering into
// SVG.
#include "caldra/core/sugar/sugarExpression.h"
#include "sugar_fixture.h"
#include "support/tests_dir.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace sugar_test;

namespace {

// Builds sample automata, renders them as text followed by DOT, and compares the result with a
// golden file named after the case. A table pairs names with factory functions, and one loop calls
// a factory, checks its rendering and frees what it returned. Most factories start from the same
// small chain, so differences between golden files come mainly from the construction itself.
// Ownership drives the layout: operands passed straight into a construction are not freed here,
// while arguments that must outlive the result are parked in a list that the loop empties.
SugarAutomaton_ptr letter(const char* name) {
  return SugarAutomatonIdentifier(name, 0, 0);
}

// a ; b[*] ; c, pruned: the nondeterministic automaton the others start
// from.
SugarAutomaton_ptr chain() {
  // The last argument 0 asks for plain concatenation; the "fusion" case below passes 1 to the same
  // function.
  SugarAutomaton_ptr a = SugarAutomatonConcat(
      SugarAutomatonConcat(letter("a"), SugarAutomatonStar(letter("b")), 0), letter("c"), 0);
  SugarAutomatonPruneLocs(a);
  return a;
}

// Suits constructions that leave their argument to the caller: the chain is freed before the
// result is rendered, so f must return an automaton that does not point into it. That is why
// "dual" and "implication" do not go through here.
SugarAutomaton_ptr keepArgument(SugarAutomaton_ptr (*f)(SugarAutomaton_ptr)) {
  SugarAutomaton_ptr a = chain();
  SugarAutomaton_ptr r = f(a);
  Sugar_AutomatonFree(a);
  return r;
}

// A file that cannot be opened gives an empty string, so a missing golden file shows up as a
// failed comparison and not as an exception.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SugarGolden, RenderingsOfEachConstruction) {
  // The renderings of the automata exactly as the relation of passes makes
  // them.
  const SimulationSetting passes(SUGAR_SIMULATION_PASSES);
  // Nodes point at one another, and a deque keeps the addresses of its elements when push_back
  // adds more; a vector could move them.
  std::deque<SugarExpression> trees;
  std::vector<SugarAutomaton_ptr> later;
  // The left operand is void* because a SUGAR_PROP node carries its name there instead of a
  // subtree.
  auto node = [&](unsigned kind, void* l, void* r, unsigned flag = 0) {
    trees.push_back(SugarExpression{kind, l, r, -1, -1, flag});
    return &trees.back();
  };
  struct Case {
    const char* name;
    std::function<SugarAutomaton_ptr()> make;
  };
  // Factories, not finished automata: a case is built only when the loop reaches it, so `later`
  // holds the arguments of that case alone.
  const Case cases[] = {
      {"always", [] { return SugarAutomatonAlways(SugarAutomatonIdentifier("p", 0, 1)); }},
      {"eventually", [] { return SugarAutomatonEventually(SugarAutomatonIdentifier("p", 0, 1)); }},
      {"concat", [] { return SugarAutomatonConcat(letter("a"), letter("b"), 0); }},
      {"fusion", [] { return SugarAutomatonConcat(chain(), letter("d"), 1); }},
      {"and", [] { return SugarAutomatonAndEq(chain(), SugarAutomatonGoto("c")); }},
      {"or", [] { return SugarAutomatonOr(chain(), SugarAutomatonGoto("d")); }},
      {"plus", [] { return SugarAutomatonPlus(chain()); }},
      {"star", [] { return SugarAutomatonStar(chain()); }},
      {"until",
       [] {
         return SugarAutomatonUntil(SugarAutomatonIdentifier("a", 0, 1),
                                    SugarAutomatonIdentifier("b", 0, 1), 1);
       }},
      {"goto", [] { return SugarAutomatonGoto("b"); }},
      {"abort",
       [] {
         SugarAutomaton_ptr a = chain();
         SugarAutomatonNode_ptr sink = SugarAutomatonNewNode(a);
         // The sink belongs to the same automaton as the nodes walked here, so the test in the
         // loop keeps it from getting an abort edge to itself.
         for (lsElem* e = a->nodes->top; e != nullptr; e = e->nextPtr)
           if (e->userData != sink)
             SugarAutomatonAddAbortEdge(a, static_cast<SugarAutomatonNode_ptr>(e->userData), sink);
         return a;
       }},
      {"imply",
       [] { return SugarAutomatonImply(chain(), SugarAutomatonIdentifier("d", 0, 1), 1, 0); }},
      {"negate", [] { return keepArgument(SugarAutomatonNegate); }},
      {"subset",
       [] {
         SugarAutomaton_ptr a = SugarAutomatonAndEq(chain(), SugarAutomatonGoto("c"));
         SugarAutomaton_ptr s = Sugar_AutomatonSubsetConstruction(a);
         Sugar_AutomatonFree(a);
         return s;
       }},
      {"deterministic", [] { return keepArgument(Sugar_AutomatonDeterministic); }},
      {"expand", [] { return keepArgument(Sugar_AutomatonExpand); }},
      // The dual and the implication point into their arguments' texts:
      // the arguments are freed after the rendering.
      {"dual",
       [&] {
         SugarAutomaton_ptr a = chain();
         later.push_back(a);
         return SugarAutomatonNegateNFA(nullptr, a);
       }},
      {"implication",
       [&] {
         SugarAutomaton_ptr p = chain();
         SugarAutomaton_ptr c = SugarAutomatonGoto("d");
         later.push_back(p);
         later.push_back(c);
         return SugarAutomatonImplyNFA(nullptr, p, c, 1);
       }},
      {"generate",
       [&] {
         // {a ; b} |-> always c
         SugarExpression_ptr sere =
             node(SUGAR_SERE_CONCAT, node(SUGAR_PROP, const_cast<char*>("a"), nullptr),
                  node(SUGAR_PROP, const_cast<char*>("b"), nullptr));
         SugarExpression_ptr g =
             node(SUGAR_ALWAYS, node(SUGAR_PROP, const_cast<char*>("c"), nullptr, 1), nullptr);
         return Sugar_AutomatonGenerate(nullptr, node(SUGAR_SUFFIX_IMPL, sere, g, 1));
       }},
      {"not",
       [&] {
         SugarExpression_ptr p = node(SUGAR_PROP, const_cast<char*>("p"), nullptr, 1);
         SugarExpression_ptr q = node(SUGAR_PROP, const_cast<char*>("q"), nullptr, 1);
         return SugarAutomatonNot(nullptr, node(SUGAR_UNTIL, p, q, 1));
       }},
  };
  for (const Case& c : cases) {
    SugarAutomaton_ptr a = c.make();
    const std::string dot = Sugar_AutomatonToDot(a);
    const std::string rendering = Sugar_AutomatonToText(a, 3) + "\n" + dot;
    const std::string path =
        std::string(WARDEX_TESTS_DIR) + "/caldra/sugar/golden/" + c.name + ".txt";
    // EXPECT, not ASSERT: after a mismatch the automata are still freed and the remaining cases
    // still run.
    EXPECT_EQ(readFile(path), rendering) << c.name;
    EXPECT_TRUE(dotAccepts(dot)) << c.name;
    Sugar_AutomatonFree(a);
    // Must follow both the rendering and the free of `a`, which may still point into these
    // arguments. The list is then cleared so that the next case does not free them again.
    for (SugarAutomaton_ptr x : later)
      Sugar_AutomatonFree(x);
    later.clear();
  }
}

} // namespace
