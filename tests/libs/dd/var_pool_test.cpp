// The first subtables of the variables a manager makes once it has many come
// from a pool of its own: diagrams over those variables, the growth of their
// subtables (which gives the first tables back), the variables made after
// (which take them again) and a change of order agree with a manager of few
// variables, and the memory figure counts a pooled table as any other.
#include "dd_fixture.h"

#include <vector>

using namespace ddtest;

namespace {

// A variable beyond the first 2,048 of a manager takes a pooled table.
constexpr int kPooledFrom = 2048;

TEST(VariablePool, PooledVariablesBehaveAsTheFirstOnes) {
  const int k = 10;
  DdManager* few = makeManager(2 * k);
  DdManager* many = makeManager(kPooledFrom);
  // A new variable adds the same memory figure with a pooled table.
  long before = Cudd_ReadMemoryInUse(few);
  Cudd_bddNewVar(few);
  const long heapTable = Cudd_ReadMemoryInUse(few) - before;
  before = Cudd_ReadMemoryInUse(many);
  Cudd_bddNewVar(many);
  EXPECT_EQ(Cudd_ReadMemoryInUse(many) - before, heapTable);

  // Two rounds: the first grows pooled tables (giving the first ones back),
  // the second's variables take those again and must find them empty.
  for (int round = 0; round < 2; ++round) {
    const int base = Cudd_ReadSize(many);
    for (int i = 0; i < 2 * k; ++i)
      Cudd_bddNewVar(many);
    DdNode* expected = pairs(few, k);
    DdNode* f = pairs(many, k, base);
    EXPECT_EQ(Cudd_DagSize(f), Cudd_DagSize(expected)) << "round " << round;
    EXPECT_EQ(Cudd_CountMinterm(many, f, 2 * k), Cudd_CountMinterm(few, expected, 2 * k));
    for (unsigned a = 0; a < (1u << (2 * k)); a += 997)
      ASSERT_EQ(evalBdd(many, f, a, static_cast<unsigned>(base)), evalBdd(few, expected, a)) << a;
    // The pairs side by side: the levels below the first ones exchange
    // their tables.
    std::vector<int> order(static_cast<std::size_t>(Cudd_ReadSize(many)));
    for (int level = 0; level < Cudd_ReadSize(many); ++level)
      order[static_cast<std::size_t>(level)] = Cudd_ReadInvPerm(many, level);
    for (int i = 0; i < k; ++i) {
      order[static_cast<std::size_t>(base + 2 * i)] = base + i;
      order[static_cast<std::size_t>(base + 2 * i + 1)] = base + i + k;
    }
    ASSERT_EQ(Cudd_ShuffleHeap(many, order.data()), 1);
    EXPECT_EQ(Cudd_DagSize(f), 2 * k + 1);
    for (unsigned a = 0; a < (1u << (2 * k)); a += 997)
      ASSERT_EQ(evalBdd(many, f, a, static_cast<unsigned>(base)), evalBdd(few, expected, a)) << a;
    Cudd_RecursiveDeref(many, f);
    Cudd_RecursiveDeref(few, expected);
  }
  EXPECT_EQ(Cudd_CheckZeroRef(many), 0);
  Cudd_Quit(many);
  Cudd_Quit(few);
}

} // namespace
