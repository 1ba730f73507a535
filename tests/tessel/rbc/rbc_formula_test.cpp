/*
 * Checks how one manager's circuit constructors, substitutions and dependency lists behave. Most
 * expectations compare handles, not functions: equal vertices are shared and a handle carries its
 * own negation, so circuits built by different routes must reduce to the very same pointer. Where
 * the reduced form is not known in advance, truth tables from the fixture decide instead. The last
 * test runs misuse in a child process and looks at its exit code and message.
 */
#include "rbc_fixture.h"

#include <climits>

namespace {

using RbcFormula = RbcTest;

TEST_F(RbcFormula, ConjunctionRulesTable) {
  Rbc_t *a = x(1), *b = x(2), *c = x(3);
  Rbc_t* one = Rbc_GetOne(m);
  Rbc_t* zero = Rbc_GetZero(m);
  Rbc_t* ab = AND(a, b);
  Rbc_t* ac = AND(a, c);
  Rbc_t* na_c = AND(NOT(a), c);
  struct Case {
    const char* rule;
    Rbc_t* got;
    Rbc_t* want;
  };
  // Both columns are built in the same manager before a row is compared. A null operand counts as
  // true, so x & null gives x. In (a & b) & !(!a & c), the first operand makes a true, so !a & c
  // is false, its negation is true and ab comes back unchanged.
  const Case cases[] = {
      {"x & x", AND(a, a), a},
      {"x & !x", AND(a, NOT(a)), zero},
      {"false & x", AND(zero, a), zero},
      {"x & false", AND(a, zero), zero},
      {"true & x", AND(one, a), a},
      {"x & true", AND(a, one), a},
      {"x & null", AND(a, nullptr), a},
      {"(a & b) & !a", AND(ab, NOT(a)), zero},
      {"(a & b) & !b", AND(ab, NOT(b)), zero},
      {"(a & b) & a", AND(ab, a), ab},
      {"!(a & b) & a", AND(NOT(ab), a), AND(a, NOT(b))},
      {"!(a & b) & b", AND(NOT(ab), b), AND(NOT(a), b)},
      {"!(a & b) & !a", AND(NOT(ab), NOT(a)), NOT(a)},
      {"!a & (a & b)", AND(NOT(a), ab), zero},
      {"b & (a & b)", AND(b, ab), ab},
      {"a & !(a & b)", AND(a, NOT(ab)), AND(a, NOT(b))},
      {"!b & !(a & b)", AND(NOT(b), NOT(ab)), NOT(b)},
      {"(a & b) & (!a & c)", AND(ab, na_c), zero},
      {"(a & b) & (a & c)", AND(ab, ac), AND(ab, c)},
      {"(a & b) & !(!a & c)", AND(ab, NOT(na_c)), ab},
      {"(a & b) & !(a & c)", AND(ab, NOT(ac)), AND(ab, NOT(c))},
      {"!(!a & c) & (a & b)", AND(NOT(na_c), ab), ab},
      {"!(a & c) & (a & b)", AND(NOT(ac), ab), AND(NOT(c), ab)},
      {"!(a & b) & !(a & !b)", AND(NOT(ab), NOT(AND(a, NOT(b)))), NOT(a)},
      {"b & a", AND(b, a), ab},
      {"!(a | b)", Rbc_MakeOr(m, a, b, RBC_TRUE), AND(NOT(a), NOT(b))},
      {"a <-> a", IFF(a, a), one},
      {"a <-> !a", IFF(a, NOT(a)), zero},
      {"false <-> a", IFF(zero, a), NOT(a)},
      {"a <-> true", IFF(a, one), a},
      {"a <-> !b", IFF(a, NOT(b)), NOT(IFF(a, b))},
      {"!a <-> !b", IFF(NOT(a), NOT(b)), IFF(b, a)},
      {"a xor a", XOR(a, a), zero},
      {"a xor b", XOR(a, b), NOT(IFF(a, b))},
      {"ite(true, a, b)", ITE(one, a, b), a},
      {"ite(false, a, b)", ITE(zero, a, b), b},
      {"ite(a, true, b)", ITE(a, one, b), OR(a, b)},
      {"ite(a, false, b)", ITE(a, zero, b), AND(NOT(a), b)},
      {"ite(a, b, true)", ITE(a, b, one), OR(NOT(a), b)},
      {"ite(a, b, false)", ITE(a, b, zero), ab},
      {"ite(a, a, b)", ITE(a, a, b), OR(a, b)},
      {"ite(a, b, a)", ITE(a, b, a), ab},
      {"ite(a, b, b)", ITE(a, b, b), b},
      {"ite(a, !a, b)", ITE(a, NOT(a), b), AND(NOT(a), b)},
      {"ite(a, b, !a)", ITE(a, b, NOT(a)), OR(NOT(a), b)},
      {"ite(a, b, !b)", ITE(a, b, NOT(b)), IFF(a, b)},
      {"!ite(a, b, c)", Rbc_MakeIte(m, a, b, c, RBC_TRUE), NOT(ITE(a, b, c))},
  };
  // Pointer equality is stricter than equal truth tables: a result with the right function but
  // another structure fails here.
  for (const Case& k : cases)
    EXPECT_EQ(k.got, k.want) << k.rule << ": " << sexpr(k.got) << " vs " << sexpr(k.want);
  // Three distinct variables meet none of the reductions above, so the vertex stays an
  // if-then-else. Its right operand is the else branch c, not b. A variable is its own operand,
  // sign included, and a vertex that is not a variable has index -1.
  EXPECT_TRUE(Rbc_is_ite(ITE(a, b, c)));
  EXPECT_EQ(Rbc_GetLeftOpnd(ITE(a, b, c)), a);
  EXPECT_EQ(Rbc_GetRightOpnd(ITE(a, b, c)), c);
  EXPECT_EQ(Rbc_GetLeftOpnd(a), a);
  EXPECT_EQ(Rbc_GetRightOpnd(NOT(a)), NOT(a));
  EXPECT_EQ(Rbc_GetVarIndex(ab), -1);
}

// The rules keep the function: random circuits against the same operators
// evaluated directly on every assignment.
TEST_F(RbcFormula, ConstructorsKeepTheFunction) {
  std::mt19937 rng(7);
  const int n = 5;
  for (int round = 0; round < 300; ++round) {
    std::vector<Rbc_t*> pool;
    std::vector<std::vector<bool>> tables;
    for (int i = 0; i < n; ++i) {
      pool.push_back(x(i));
      tables.push_back(table(x(i), n));
    }
    // Results go back into the pool, constants included, so later operators also meet folded and
    // shared operands.
    for (int op = 0; op < 12; ++op) {
      auto pick = [&](bool& neg) {
        std::size_t k = rng() % pool.size();
        neg = rng() & 1;
        return k;
      };
      bool n1, n2, n3;
      std::size_t i1 = pick(n1), i2 = pick(n2), i3 = pick(n3);
      Rbc_t* a = n1 ? NOT(pool[i1]) : pool[i1];
      Rbc_t* b = n2 ? NOT(pool[i2]) : pool[i2];
      Rbc_t* c = n3 ? NOT(pool[i3]) : pool[i3];
      int kind = static_cast<int>(rng() % 5);
      Rbc_t* r = kind == 0   ? AND(a, b)
                 : kind == 1 ? OR(a, b)
                 : kind == 2 ? IFF(a, b)
                 : kind == 3 ? XOR(a, b)
                             : ITE(a, b, c);
      std::vector<bool> want;
      for (std::size_t s = 0; s < tables[0].size(); ++s) {
        // Comparing with the negation flag flips the stored value: true with n1 set gives va
        // false. The third operand matters only for the if-then-else.
        bool va = tables[i1][s] != n1, vb = tables[i2][s] != n2, vc = tables[i3][s] != n3;
        want.push_back(kind == 0   ? va && vb
                       : kind == 1 ? va || vb
                       : kind == 2 ? va == vb
                       : kind == 3 ? va != vb
                                   : (va ? vb : vc));
      }
      // Stops at the first mismatch, because a wrong circuit in the pool would spoil the operators
      // built on it.
      ASSERT_EQ(table(r, n), want) << sexpr(r);
      // Both vectors grow together, so one index picks a circuit and its truth table.
      pool.push_back(r);
      tables.push_back(want);
    }
  }
}

TEST_F(RbcFormula, VariablesGrowTheTableOnDemand) {
  EXPECT_EQ(Rbc_ManagerCapacity(m), 0);
  Rbc_t* v = x(7);
  // Capacity is the highest index plus one: asking for variable 7 makes room for 0 to 7.
  EXPECT_EQ(Rbc_ManagerCapacity(m), 8);
  EXPECT_EQ(x(7), v);
  EXPECT_EQ(Rbc_GetVarIndex(NOT(v)), 7);
  // A reservation can only grow the table: 20 after 8 takes effect, 10 after 20 changes nothing.
  Rbc_ManagerReserve(m, 20);
  EXPECT_EQ(Rbc_ManagerCapacity(m), 20);
  Rbc_ManagerReserve(m, 10);
  EXPECT_EQ(Rbc_ManagerCapacity(m), 20);
  EXPECT_EQ(Rbc_ManagerAlloc(up.env, -1), nullptr);
  EXPECT_TRUE(Rbc_IsConstant(m, Rbc_GetZero(m)));
  EXPECT_FALSE(Rbc_IsConstant(m, v));
}

TEST_F(RbcFormula, SubstitutionFamily) {
  Rbc_t* f = AND(x(0), NOT(x(1)));
  EXPECT_EQ(Rbc_Shift(m, f, 2), AND(x(2), NOT(x(3))));
  // Entry i is the new index of variable i, so x0 & !x1 becomes x5 & !x4.
  const int subst[] = {5, 4};
  EXPECT_EQ(Rbc_Subst(m, f, subst), AND(x(5), NOT(x(4))));
  Rbc_t* const toCircuits[] = {x(3), x(3)};
  EXPECT_EQ(Rbc_SubstRbc(m, f, toCircuits), Rbc_GetZero(m)); // collapses through the rules
  EXPECT_EQ(Rbc_SubstRbc(m, Rbc_GetOne(m), toCircuits), Rbc_GetOne(m));
  // Logical positions: variable 0 at 1, variable 1 at 0; shifting by 2
  // positions reaches the variables stored at 3 and 2.
  const int phy2log[] = {1, 0};
  // x0 moves from position 1 to 3, which is stored at 8; x1 moves from position 0 to 2, stored at
  // 9.
  const int log2phy[] = {1, 0, 9, 8};
  EXPECT_EQ(Rbc_LogicalShift(m, f, 2, log2phy, phy2log), AND(x(8), NOT(x(9))));
  // Indexed by position and giving a position: x0 at 1 goes to 2, stored at 9, and x1 at 0 goes to
  // 3, stored at 8.
  const int lsubst[] = {3, 2};
  EXPECT_EQ(Rbc_LogicalSubst(m, f, lsubst, log2phy, phy2log), AND(x(9), NOT(x(8))));
  // Also indexed by position: x0 takes entry 1, which is x6, and x1 takes entry 0, false, so x6 &
  // !false leaves x6.
  Rbc_t* const byLog[] = {Rbc_GetZero(m), x(6)};
  EXPECT_EQ(Rbc_LogicalSubstRbc(m, f, byLog, phy2log), x(6));
  Rbc_t* g = ITE(x(0), IFF(x(1), x(2)), x(3));
  // The replacements must happen at once. Renaming 0 to 3 and afterwards 3 to 0 would merge x0 and
  // x3, which have to trade places here.
  const int rev[] = {3, 2, 1, 0};
  EXPECT_EQ(Rbc_Subst(m, g, rev), ITE(x(3), IFF(x(2), x(1)), x(0)));
}

TEST_F(RbcFormula, DependenciesListEachVariableOnce) {
  // x4 lies under both operands, so a walk that listed occurrences would report it twice.
  Rbc_t* f = AND(IFF(x(2), x(4)), OR(x(4), x(1)));
  Slist_ptr deps = RbcUtils_get_dependencies(m, f, true);
  std::vector<int> got;
  for (Siter i = Slist_first(deps); !Siter_is_end(i); i = Siter_next(i))
    got.push_back(Rbc_GetVarIndex(static_cast<Rbc_t*>(Siter_element(i))));
  Slist_destroy(deps);
  // Sorted first, so the test does not depend on the order in which the walk meets the variables.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{1, 2, 4}));
  // A constant gives an empty list, not a null one, and the caller still has to destroy it.
  Slist_ptr none = RbcUtils_get_dependencies(m, Rbc_GetOne(m), true);
  EXPECT_TRUE(Slist_is_empty(none));
  Slist_destroy(none);
}

TEST_F(RbcFormula, DeepCircuitsAreSubstitutedWithoutRecursion) {
  Rbc_t* f = x(0);
  // Nearly every step puts a new level on top of f, far too many for a walk that uses a stack
  // frame or more per level to rely on. The sign changes along the way make the walk carry
  // negations too.
  for (int i = 1; i < 200000; ++i)
    f = AND(i % 3 ? NOT(f) : f, x(i % 50 + 1));
  Rbc_t* g = Rbc_Shift(m, f, 100);
  // Indexes 0 to 50 went to 100 to 150 and come back, so the same handle must result; a lost level
  // or sign would show as another pointer.
  EXPECT_EQ(Rbc_Shift(m, g, -100), f);
}

} // namespace

namespace {

using RbcFailures = RbcTest;

// Our own misuse stops the run with a report that names the misuse.
TEST_F(RbcFailures, InvalidIndexesAndAlgorithmsStop) {
  Rbc_t* f = AND(x(0), x(1));
  // x0 gets a usable index and x1 gets INT_MAX, so the second entry alone triggers the stop.
  const int bad[] = {1, INT_MAX};
  EXPECT_EXIT(Rbc_Subst(m, f, bad), testing::ExitedWithCode(1),
              "SubstLast: Tried to substitute an invalid index");
  // These outputs only complete the call. The refused algorithm exits with 4 and the bad index
  // with 1, so the two stops differ in code as well as in text.
  Rbc_Clauses c;
  std::vector<int> v;
  int lit;
  EXPECT_EXIT(Rbc_Convert2Cnf(m, f, 0, RBC_INVALID_CONVERSION, &c, &v, &lit),
              testing::ExitedWithCode(4), "Rbc_Convert2Cnf: No RBC2CNF conversion algorithm");
}

} // namespace
