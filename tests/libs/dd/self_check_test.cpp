// The self-checks of debug builds: a corrupted store stops the next
// collection with the check it breaks, dropping a reference nobody holds
// stops at once, and references still held when the manager is destroyed
// are counted on its error stream. Other builds compile the checks out: the
// corruption tests are skipped there and teardown stays silent.
#include "dd_fixture.h"

#include "libs/dd/cudd/dd_internal.h"

#include <cstdio>
#include <functional>
#include <string>

using namespace ddtest;

namespace {

#ifdef WARDEX_DEBUG_CHECKS
constexpr bool kChecks = true;
#else
constexpr bool kChecks = false;
#endif

// x0 & x1 and x0 | x1: both are parents of the projection node of x1.
struct TwoParents {
  DdManager* dd;
  DdNode* conj;
  DdNode* disj;
  DdNode* x1;
};

TwoParents build() {
  DdManager* dd = makeManager(2);
  DdNode* x0 = Cudd_bddIthVar(dd, 0);
  DdNode* x1 = Cudd_bddIthVar(dd, 1);
  DdNode* conj = Cudd_bddAnd(dd, x0, x1);
  Cudd_Ref(conj);
  DdNode* disj = Cudd_bddOr(dd, x0, x1);
  Cudd_Ref(disj);
  return {dd, Cudd_Regular(conj), Cudd_Regular(disj), Cudd_Regular(x1)};
}

TEST(DdSelfCheck, CorruptedStoreStopsTheNextCollection) {
  if (!kChecks) GTEST_SKIP() << "self-checks are compiled in debug builds only";
  struct Case {
    const char* name;
    std::function<void(TwoParents&)> corrupt;
    const char* failedCheck; // the start of the check that must fail
  };
  const Case cases[] = {
      {"complemented then-child",
       [](TwoParents& s) { s.conj->type.kids.T = Cudd_Not(s.conj->type.kids.T); },
       "!Cudd_IsComplement\\(T\\)"},
      {"child above its parent", [](TwoParents& s) { s.x1->type.kids.T = s.conj; },
       "levelOf\\(dd, T\\) > lev"},
      {"two nodes of a level with the same children",
       [](TwoParents& s) { s.disj->type.kids = s.conj->type.kids; }, "m->type.kids.T != T"},
      {"fewer references than parents", [](TwoParents& s) { s.x1->ref = 1; },
       "child->ref == UINT32_MAX"},
      {"level maps disagree", [](TwoParents& s) { s.dd->invperm[0] = 1; }, "invperm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          TwoParents s = build();
          c.corrupt(s);
          Cudd_GarbageCollect(s.dd);
        },
        std::string("self-check failed: .*") + c.failedCheck);
  }
}

TEST(DdSelfCheck, DroppingAReferenceNobodyHoldsStops) {
  if (!kChecks) GTEST_SKIP() << "self-checks are compiled in debug builds only";
  EXPECT_DEATH(
      {
        TwoParents s = build();
        Cudd_RecursiveDeref(s.dd, s.conj);
        Cudd_RecursiveDeref(s.dd, s.conj);
      },
      "self-check failed: r->ref != 0");
}

TEST(DdSelfCheck, IntactStorePassesCollectionAndReordering) {
  DdManager* dd = makeManager(8);
  std::mt19937 rng(7);
  std::vector<DdNode*> held;
  for (int i = 0; i < 20; ++i)
    held.push_back(randomFn(dd, 8, rng).bdd);
  Cudd_GarbageCollect(dd);
  EXPECT_EQ(Cudd_ReduceHeap(dd, CUDD_REORDER_SIFT, 1), 1);
  for (DdNode* f : held)
    Cudd_RecursiveDeref(dd, f);
  EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
  Cudd_Quit(dd);
}

// What Cudd_Quit writes on the manager's error stream when `leaked`
// references are still held.
std::string quitReport(int leaked) {
  DdManager* dd = makeManager(3);
  FILE* err = std::tmpfile();
  Cudd_SetStderr(dd, err);
  DdNode* x0 = Cudd_bddIthVar(dd, 0);
  DdNode* x1 = Cudd_bddIthVar(dd, 1);
  DdNode* x2 = Cudd_bddIthVar(dd, 2);
  DdNode* kept[] = {Cudd_bddAnd(dd, x0, x1), Cudd_bddXor(dd, x1, x2), Cudd_bddOr(dd, x0, x2)};
  for (DdNode* f : kept)
    Cudd_Ref(f);
  for (int i = leaked; i < 3; ++i)
    Cudd_RecursiveDeref(dd, kept[i]);
  Cudd_Quit(dd);
  std::rewind(err);
  std::string text;
  for (int ch; (ch = std::fgetc(err)) != EOF;)
    text += static_cast<char>(ch);
  std::fclose(err);
  return text;
}

TEST(DdSelfCheck, QuitCountsTheNodesStillReferenced) {
  EXPECT_EQ(quitReport(0), "");
  EXPECT_EQ(quitReport(2), kChecks ? "Cudd_Quit: 2 nodes still referenced\n" : "");
}

} // namespace
