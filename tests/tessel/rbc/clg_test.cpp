/*
 * Builds and/or graphs over integer literals and checks the clauses that extraction passes to a
 * callback, including their order. The graphs belong to the manager, so they are extracted before
 * it is destroyed. A very deep graph and a trim of the manager test its storage.
 */
#include "tessel/core/rbc/clg/clg.h"

#include "support/tessel_startup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Clauses = std::vector<std::vector<int>>;

// Copies the clause and appends it, so each extraction needs a fresh list.
void collect(void* data, int* clause, int len) {
  static_cast<Clauses*>(data)->emplace_back(clause, clause + len);
}

TEST(ClauseGraph, ExtractsClausesInOrderDroppingTautologies) {
  test_support::TesselStartup up;
  ClgManager_ptr m = ClgManager_create();
  auto L = [&](int l) { return Clg_Lit(m, l); };
  struct Case {
    clause_graph g;
    std::int64_t size;
    Clauses clauses;
  };
  // A disjunction pairs each clause of the right operand with those of the left, right literals
  // first. In the fifth case this gives {3, 1}, {3, 2}, {-1, 1} and {-1, 2}; the third is a
  // tautology and is dropped, yet the size still counts 4.
  const Case cases[] = {
      {Clg_Conj(m, L(1), L(2)), 2, {{1}, {2}}},
      {Clg_Disj(m, Clg_Conj(m, L(1), L(2)), L(3)), 2, {{3, 1}, {3, 2}}},
      {Clg_Disj(m, L(1), L(-1)), 1, {}},
      {Clg_Disj(m, L(1), L(1)), 1, {{1}}},
      {Clg_Disj(m, Clg_Conj(m, L(1), L(2)), Clg_Conj(m, L(3), L(-1))),
       4,
       {{3, 1}, {3, 2}, {-1, 2}}},
      {Clg_Conj(m, Clg_Disj(m, L(10), L(11)), L(4)), 2, {{11, 10}, {4}}},
  };
  for (const Case& c : cases) {
    Clauses got;
    Clg_Extract(m, up.env, c.g, CLG_NUSMV, collect, &got);
    EXPECT_EQ(Clg_Size(c.g), c.size);
    EXPECT_EQ(got, c.clauses);
  }
  clause_graph a = L(5);
  // Null is the neutral operand of both connectives, so a graph can be accumulated from nothing.
  EXPECT_EQ(Clg_Conj(m, nullptr, a), a);
  EXPECT_EQ(Clg_Disj(m, a, nullptr), a);
  ClgManager_destroy(m);
}

TEST(ClauseGraph, DeepConjunctionIsEnumeratedIteratively) {
  test_support::TesselStartup up;
  ClgManager_ptr m = ClgManager_create();
  clause_graph g = Clg_Lit(m, 1);
  // The old graph is the right operand, so the nesting grows with i and the unit clause {1} comes
  // out last.
  for (int i = 2; i <= 200000; ++i)
    g = Clg_Conj(m, Clg_Disj(m, Clg_Lit(m, i), Clg_Lit(m, -i + 1)), g);
  Clauses got;
  Clg_Extract(m, up.env, g, CLG_DIMACS, collect, &got);
  EXPECT_EQ(got.size(), 200000u);
  EXPECT_EQ(got.back(), std::vector<int>{1});
  // Trimmed, the manager keeps room for the bound only and builds and
  // enumerates as before; under the bound it keeps what it has.
  ClgManager_trim(m, 1000);
  // Room is released in whole blocks, so it may exceed the bound by up to one block.
  EXPECT_LE(m->blocks.size() * ClgManager::kBlock, 1000 + ClgManager::kBlock);
  EXPECT_LE(m->buffer.capacity(), 1000u);
  // Trimming may release the blocks that hold g, so a new graph is built here.
  clause_graph again = Clg_Disj(m, Clg_Conj(m, Clg_Lit(m, 1), Clg_Lit(m, 2)), Clg_Lit(m, 3));
  Clauses small;
  Clg_Extract(m, up.env, again, CLG_NUSMV, collect, &small);
  EXPECT_EQ(small, (Clauses{{3, 1}, {3, 2}}));
  const std::size_t blocks = m->blocks.size();
  ClgManager_trim(m, 1000);
  EXPECT_EQ(m->blocks.size(), blocks);
  ClgManager_destroy(m);
}

} // namespace
