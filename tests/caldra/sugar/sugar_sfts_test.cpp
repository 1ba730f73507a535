// The symbolic fair transition system files of sugar automata: for every
// mode and both initial conditions the file of a formula's automaton is a
// model the tool reads and builds, and its LTL specification is false
// exactly when the automaton's expansion accepts some word. Also the
// location classes of mode 5, the pruned initial sets, a location without
// edges and the start-up of the PSL package's memo tables.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Keys under which the PSL package keeps its memo tables in the environment, present from
// SugarTessel_Init until SugarTessel_Quit.
const char* const kMemoTables[] = {"sb00_eh00_memoizing_hash",
                                   "suffix_operator_memoizing_hash",
                                   "sere_memoizing_hash",
                                   "sos_automata_memoizing_hash",
                                   "sugar_automata_memoizing_hash",
                                   "automata_addon_memoizing_hash",
                                   "replace_var_normalize_memoizing_hash",
                                   "sonf_replace_var_normalize_memoizing_hash"};

// The model goes through a temporary file because CreateSFTSSMVFile writes to a FILE. The 100 is
// the number in the generated names, as in qL_100_0. The automaton stays the caller's, but may
// come back with its initial sets pruned.
std::string sfts(SugarAutomaton_ptr a, int mode, int init_type, int ltl, int header) {
  FILE* f = std::tmpfile();
  CreateSFTSSMVFile(a, 100, mode, init_type, ltl, header, f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;)
    text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

// A label is a conjunction of literals; one without a name is a constant, FALSE when negated. For
// a and !a the second literal looks up (a, 0), finds the first, and the label is rejected. An
// empty label is satisfiable.
bool satisfiable(array_t* label) {
  std::set<std::pair<std::string, int>> lits;
  for (int i = 0; i < array_n(label); ++i) {
    SugarLabel_ptr l = array_fetch(SugarLabel_ptr, label, i);
    if (l->name == nullptr) {
      if (l->negated != 0) return false;
      continue;
    }
    if (lits.count({l->name, 1 - (l->negated != 0 ? 1 : 0)}) != 0) return false;
    lits.insert({l->name, l->negated != 0 ? 1 : 0});
  }
  return true;
}

// Whether the nondeterministic automaton accepts a word: an accepting
// location reachable from an initial one lies on a cycle.
bool nonEmpty(SugarAutomaton_ptr x) {
  // The destinations of an edge are read as alternatives, so the argument has to be an expanded
  // automaton. Edges whose label cannot hold lead nowhere.
  auto successors = [](SugarAutomatonNode_ptr n) {
    std::vector<SugarAutomatonNode_ptr> out;
    for (lsElem* e = n->out_edges->top; e != nullptr; e = e->nextPtr) {
      auto* edge = static_cast<SugarAutomatonEdge_ptr>(e->userData);
      if (!satisfiable(edge->label)) continue;
      for (lsElem* d = edge->dests->top; d != nullptr; d = d->nextPtr)
        out.push_back(static_cast<SugarAutomatonNode_ptr>(d->userData));
    }
    return out;
  };
  // Follows one or more edges, so a start location is in the result only if it can be reached
  // again. That makes reach({f}) a test for a cycle through f, and it is why the initial locations
  // are added to reached separately.
  auto reach = [&](std::vector<SugarAutomatonNode_ptr> from) {
    std::set<SugarAutomatonNode_ptr> seen;
    while (!from.empty()) {
      SugarAutomatonNode_ptr n = from.back();
      from.pop_back();
      for (SugarAutomatonNode_ptr s : successors(n))
        if (seen.insert(s).second) from.push_back(s);
    }
    return seen;
  };
  std::vector<SugarAutomatonNode_ptr> init;
  for (int i = 0; i < array_n(x->initial); ++i) {
    array_t* c = array_fetch(array_t*, x->initial, i);
    for (int j = 0; j < array_n(c); ++j)
      init.push_back(array_fetch(SugarAutomatonNode_ptr, c, j));
  }
  std::set<SugarAutomatonNode_ptr> reached = reach(init);
  reached.insert(init.begin(), init.end());
  for (int i = 0; i < array_n(x->accepting); ++i) {
    SugarAutomatonNode_ptr f = array_fetch(SugarAutomatonNode_ptr, x->accepting, i);
    if (reached.count(f) != 0 && reach({f}).count(f) != 0) return true;
  }
  return false;
}

class SftsTest : public CaldraEnvTest {};

// Formulas over a and b, each translated as it is and negated; some are
// valid or unsatisfiable, so both answers occur.
const char* const kFormulas[] = {
    "always (a -> eventually! b)",
    "a until! b",
    "always a & eventually! !a",
    "never {a ; b}",
    "always ({a[*] ; b} |-> {a ; b})",
    "always eventually! (a & b)",
    "eventually! always (a | b)",
    "always (a -> next (b until a))",
    "(always eventually! a) & (eventually! always !a)",
    "always (a | !a)",
    "(a until! b) -> eventually! b",
    "(always eventually! b) -> eventually! b",
    "(always (a -> next! b)) & (always (b -> next! !b)) & eventually! always a",
};

// A specification is false when some run of the model violates it, and here such a run stands for
// an accepted word. 13 formulas, plain and negated, in 5 modes with 2 initial conditions give 260
// models.
TEST_F(SftsTest, FilesAreModelsWhoseSpecificationIsFalseExactlyWhenTheLanguageIsNotEmpty) {
  int checked = 0, nonEmptyOnes = 0;
  for (const char* text : kFormulas) {
    for (int negate = 0; negate < 2; ++negate) {
      for (int mode = 1; mode <= 5; ++mode) {
        for (int init_type = 1; init_type <= 2; ++init_type) {
          ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0) << printed();
          node_ptr f = psl_get_formula_from_string(env, text);
          ASSERT_NE(f, Nil) << text << printed();
          SugarAutomaton_ptr a =
              negate != 0 ? SugarTesselAutomatonNot(env, f) : Sugar_TesselAutomatonGenerate(env, f);
          SugarAutomaton_ptr x = Sugar_AutomatonExpand(a);
          const bool want = nonEmpty(x);
          Sugar_AutomatonFree(x);
          const std::string model = sfts(a, mode, init_type, 1, 1);
          Sugar_AutomatonFree(a);
          const std::string where = std::string(negate != 0 ? "not " : "") + text + ", mode " +
                                    std::to_string(mode) + ", init " + std::to_string(init_type);
          // Takes away the output so far, so that the answer read below is that of this model.
          printed();
          ASSERT_EQ(run(model, "go; check_ltlspec"), 0) << where << "\n" << model << printed();
          const std::string out = printed();
          const bool isFalse = out.find("is false") != std::string::npos;
          // Without this check a missing answer would count as true.
          ASSERT_TRUE(isFalse || out.find("is true") != std::string::npos) << where << out;
          EXPECT_EQ(isFalse, want) << where << "\n" << model;
          ++checked;
          nonEmptyOnes += want ? 1 : 0;
        }
      }
    }
  }
  // Both answers must occur among the formulas, or the comparison above would prove little.
  EXPECT_GT(nonEmptyOnes, 0);
  EXPECT_LT(nonEmptyOnes, checked);
}

// With ltl 0 acceptance is stated as a FAIRNESS constraint on __Rempty__100 instead of a
// specification, so the model is built with go and no property is checked.
TEST_F(SftsTest, FairnessFormIsAModelToo) {
  node_ptr f = psl_get_formula_from_string(env, "always (a -> eventually! b)");
  SugarAutomaton_ptr a = SugarTesselAutomatonNot(env, f);
  for (int mode : {1, 3}) {
    const std::string model = sfts(a, mode, 1, 0, 1);
    EXPECT_NE(model.find("FAIRNESS __Rempty__100;\n"), std::string::npos) << model;
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0);
    EXPECT_EQ(run(model, "go"), 0) << model << printed();
  }
  Sugar_AutomatonFree(a);
}

// k non-accepting locations, each with a self-loop reading a, one
// accepting location, and the given initial sets (location numbers).
SugarAutomaton_ptr loops(int k, const std::vector<std::vector<int>>& initial) {
  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  lsNewEnd(a->symbols, strdup("a"), LS_NH);
  const char* name = static_cast<const char*>(a->symbols->top->userData);
  std::vector<SugarAutomatonNode_ptr> locs;
  for (int i = 0; i <= k; ++i)
    locs.push_back(SugarAutomatonNewNode(a));
  // lit, label and dests do not outlive this function, so it relies on SugarAutomatonNewEdge
  // copying what the edge keeps. The name points to the string held in a->symbols.
  SugarLabel lit{name, 0};
  array_t* label = array_alloc(SugarLabel_ptr, 1);
  array_insert_last(SugarLabel_ptr, label, &lit);
  for (int i = 0; i < k; ++i) {
    array_t* dests = array_alloc(SugarAutomatonNode_ptr, 1);
    array_insert_last(SugarAutomatonNode_ptr, dests, locs[static_cast<size_t>(i)]);
    SugarAutomatonNewEdge(a, locs[static_cast<size_t>(i)], dests, label, 0);
    array_free(dests);
  }
  array_free(label);
  array_insert_last(SugarAutomatonNode_ptr, a->accepting, locs.back());
  for (const std::vector<int>& set : initial) {
    array_t* c = array_alloc(SugarAutomatonNode_ptr, 0);
    for (int id : set)
      array_insert_last(SugarAutomatonNode_ptr, c, locs[static_cast<size_t>(id)]);
    array_insert_last(array_t*, a->initial, c);
  }
  return a;
}

// Thirteen looping locations still fall in the Q_S classes; with fourteen they all move, together
// with the accepting one, to the Q_W classes, and Boolean counters appear. These are numbered from
// 0, so the last of 14 is counter_100_13, the one under FAIRNESS.
TEST_F(SftsTest, ModeFiveCountsFromFourteenLoopingLocations) {
  const struct {
    int loops;
    const char* classes;
    bool counters;
  } cases[] = {{13, "--Q_WN:0\n--Q_WA:0\n--Q_SN:13\n--Q_SA:1\n", false},
               {14, "--Q_WN:14\n--Q_WA:1\n--Q_SN:0\n--Q_SA:0\n", true}};
  for (const auto& c : cases) {
    SugarAutomaton_ptr a = loops(c.loops, {{0}});
    const std::string text = sfts(a, 5, 1, 0, 1);
    EXPECT_NE(text.find(c.classes), std::string::npos) << text;
    EXPECT_EQ(text.find("VAR counter_100_0 : boolean;\n") != std::string::npos, c.counters);
    EXPECT_EQ(text.find("FAIRNESS (counter_100_13);\n") != std::string::npos, c.counters);
    // the accepting location has no edge
    const std::string last = std::to_string(c.loops);
    // With no edge there is no disjunct to choose from, so the location implies FALSE and no run
    // can pass through it.
    EXPECT_NE(text.find("TRANS(qL_100_" + last + " -> (FALSE))\n"), std::string::npos) << text;
    Sugar_AutomatonFree(a);
  }
}

TEST_F(SftsTest, InitialSetsArePrunedAndWithoutStrongLocationsRIsEmpty) {
  // Of the four sets two remain. The repeated {0} and the larger {1, 0} add nothing beside {0},
  // and {2, 1, 1} loses its double, which leaves {0} and {1, 2}.
  SugarAutomaton_ptr a = loops(2, {{1, 0}, {0}, {0}, {2, 1, 1}});
  const std::string text = sfts(a, 1, 2, 0, 1);
  EXPECT_NE(text.find("INIT ((qL_100_0) | (qL_100_1 & qL_100_2));\n"), std::string::npos) << text;
  // The pruning changes the automaton itself, so the second file below starts from these two sets.
  EXPECT_EQ(array_n(a->initial), 2);
  // R has no locations in this file, so its emptiness is the constant TRUE and needs no INIT line.
  EXPECT_NE(text.find("\nDEFINE __Rempty__100 := TRUE;\n\n"), std::string::npos);
  EXPECT_NE(text.find("\n--T_F\n\n--T_N\n\n--Initial"), std::string::npos) << text;
  EXPECT_EQ(text.find("INIT __Rempty__"), std::string::npos);
  EXPECT_NE(text.find("VAR counter_100 : { z , 0 , 1 };\n"), std::string::npos) << text;
  EXPECT_NE(text.find("TRANS(qL_100_0 -> ((a & (counter_100 != 0) & next(qL_100_0))))\n"),
            std::string::npos)
      << text;
  // Initial condition 1 also negates the locations outside a set, fixing the start exactly, where
  // condition 2 names just those inside it. In mode 2 the emptiness of R speaks of locations 0 and
  // 1 but not of the accepting location 2.
  const std::string strict = sfts(a, 2, 1, 1, 0);
  EXPECT_EQ(strict.find("MODULE main"), std::string::npos);
  EXPECT_NE(strict.find("INIT __Rempty__100;\n"), std::string::npos) << strict;
  EXPECT_NE(strict.find("INIT ((qL_100_0 & (!qL_100_1) & (!qL_100_2)) | "
                        "((!qL_100_0) & qL_100_1 & qL_100_2));\n"),
            std::string::npos)
      << strict;
  EXPECT_NE(strict.find("DEFINE __Rempty__100 := ((!qR_100_0) & !qR_100_1);\n"), std::string::npos)
      << strict;
  Sugar_AutomatonFree(a);
}

TEST_F(SftsTest, PackageStartUpMakesTheMemoTables) {
  for (const char* key : kMemoTables)
    EXPECT_TRUE(TesselEnv_has_value(env, key)) << key;
  node_ptr s = psl_get_formula_from_string(env, "{a ; b} |-> {b}");
  ASSERT_NE(s, Nil) << printed();
  node_ptr sere = car(car(s));
  PSL_rewrite_sere(env, sere);
  // The table is keyed by the expanded SERE, so the lookup has to expand first.
  EXPECT_NE(sere_memoized(env, PSL_sere_expand_repetitions(env, sere)), Nil);
  SugarTessel_Reset(env);
  EXPECT_EQ(sere_memoized(env, PSL_sere_expand_repetitions(env, sere)), Nil);
  SugarTessel_Quit(env);
  for (const char* key : kMemoTables)
    EXPECT_FALSE(TesselEnv_has_value(env, key)) << key;
  // Starting again after Quit has to work too, and it leaves the package running as the test found
  // it.
  SugarTessel_Init(env);
  for (const char* key : kMemoTables)
    EXPECT_TRUE(TesselEnv_has_value(env, key)) << key;
}

} // namespace
