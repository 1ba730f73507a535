/*
 * Checks the boolean expression layer over the circuit store: its connectives, the numberings by
 * index, BE literal and CNF literal, and the clause records that a conversion makes or a test
 * fills by hand. Each test gets its own manager from the fixture, and expressions are compared as
 * handles, so equality means the same vertex. A conversion has to run before CNF literals are
 * looked up, because it hands out the CNF numbers.
 */
#include "cnf_support.h"

#include "tessel/core/rbc/be.h"

#include <algorithm>
#include <climits>

namespace {

// The base fixture is built first and torn down last, so the environment in up outlives the
// manager created from it.
class BeTest : public RbcTest {
protected:
  BeTest() : be(Be_RbcManager_Create(up.env, 4)) {}
  ~BeTest() override { Be_RbcManager_Delete(be); }
  be_ptr v(int i) { return Be_Index2Var(be, i); }
  // The elements are integers cast to pointers, so they are cast back and not dereferenced; the
  // front of the list comes first.
  static std::vector<int> ints(Slist_ptr l) {
    std::vector<int> out;
    for (Siter i = Slist_first(l); !Siter_is_end(i); i = Siter_next(i))
      out.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(Siter_element(i))));
    return out;
  }
  Be_Manager_ptr be;
};

TEST_F(BeTest, ConnectivesAreTheCircuitConstructors) {
  be_ptr a = v(0), b = v(1);
  EXPECT_EQ(Be_Implies(be, a, b), Be_Or(be, Be_Not(be, a), b));
  EXPECT_EQ(Be_Xor(be, a, b), Be_Not(be, Be_Iff(be, a, b)));
  EXPECT_EQ(Be_Ite(be, a, b, Be_Not(be, b)), Be_Iff(be, a, b));
  EXPECT_TRUE(Be_IsFalse(be, Be_And(be, a, Be_Not(be, a))));
  EXPECT_TRUE(Be_IsConstant(be, Be_Truth(be)));
  EXPECT_EQ(Be_Var2Index(be, b), 1);
  EXPECT_EQ(Be_Var2Index(be, Be_And(be, a, b)), -1);
  EXPECT_EQ(Be_apply_inlining(be, Be_Falsity(be), true), Be_Falsity(be));
  // Inlining takes a as true and b as equal to v(2), which uses up the whole formula; with false
  // these facts are not conjoined to the result, so truth is left.
  EXPECT_EQ(Be_apply_inlining(be, Be_And(be, a, Be_Iff(be, b, v(2))), false), Be_Truth(be));
  EXPECT_EQ(Be_LogicalShiftVar(be, Be_Truth(be), 3, nullptr, nullptr), Be_Truth(be));
}

TEST_F(BeTest, LiteralNumberings) {
  be_ptr f = Be_And(be, v(1), Be_Not(be, v(2)));
  Be_Cnf_ptr cnf = Be_ConvertToCnf(be, f, 1, RBC_SHERIDAN_CONVERSION);
  const int lit = Be_Cnf_GetFormulaLiteral(cnf);
  struct Case {
    const char* what;
    int got, want;
  };
  // Index i is BE literal i + 1, which leaves 0 free to mean that there is no such literal. CNF
  // numbers come from the conversion instead: index 1 is BE literal 2 but CNF literal 1, while
  // index 3 does not occur in f and gives 0.
  const Case cases[] = {
      {"index 0 as BE literal", Be_BeIndex2BeLiteral(be, 0), 1},
      {"BE literal -1 as index", Be_BeLiteral2BeIndex(be, -1), 0},
      {"variable 1 as CNF literal", Be_BeLiteral2CnfLiteral(be, 2), 1},
      {"negated variable 2 as CNF literal", Be_BeLiteral2CnfLiteral(be, -3), -2},
      {"CNF literal -2 as BE literal", Be_CnfLiteral2BeLiteral(be, -2), -3},
      {"extra variable as BE literal", Be_CnfLiteral2BeLiteral(be, lit), 0},
      {"never converted variable", Be_BeLiteral2CnfLiteral(be, 4), 0},
      {"index 1 as CNF literal", Be_BeIndex2CnfLiteral(be, 1), 1},
      {"negation", Be_BeLiteral_Negate(be, 5), -5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_FALSE(Be_CnfLiteral_IsSignPositive(be, -1));
  EXPECT_TRUE(Be_BeLiteral_IsSignPositive(be, 1));

  Slist_ptr model = Slist_create();
  for (int l : {1, -2, lit})
    Slist_push(model, reinterpret_cast<void*>(static_cast<std::intptr_t>(l)));
  Slist_ptr beModel = Be_CnfModelToBeModel(be, model);
  EXPECT_EQ(ints(beModel), (std::vector<int>{2, -3})); // model order reversed, extra left out
  Slist_destroy(model);
  Slist_destroy(beModel);
  EXPECT_EQ(Be_Cnf_GetOriginalProblem(cnf), f);
  // The largest index, 3, includes the variable added for the conjunction; the variable count
  // below covers just the two of f.
  EXPECT_EQ(Be_Cnf_GetMaxVarIndex(cnf), 3);
  EXPECT_EQ(Be_Cnf_GetClausesNumber(cnf), 2u);
  EXPECT_EQ(Be_Cnf_GetVarsNumber(cnf), 2u);
  Be_Cnf_Delete(cnf);

  Be_Cnf_ptr constant = Be_ConvertToCnf(be, Be_Falsity(be), 0, RBC_TSEITIN_CONVERSION);
  // INT_MAX marks a constant, which has no variable to name it, so callers must test for it before
  // using the literal.
  EXPECT_EQ(Be_Cnf_GetFormulaLiteral(constant), INT_MAX);
  EXPECT_EQ(Be_Cnf_GetMaxVarIndex(constant), 0);
  EXPECT_EQ(Be_Cnf_GetClausesNumber(constant), 1u);
  Be_Cnf_Delete(constant);
}

TEST_F(BeTest, CnfRecordsDropRepeatedLiteralsAndPrintStatistics) {
  Be_Cnf_ptr cnf = Be_Cnf_Create(Be_Truth(be));
  const int first[] = {1, -1}, second[] = {1, 2, 1, 3};
  Be_Cnf_GetClauses(cnf)->push(first, 2);
  Be_Cnf_GetClauses(cnf)->push(second, 4);
  Be_Cnf_RemoveDuplicateLiterals(cnf);
  std::vector<std::vector<int>> got;
  for (std::size_t i = 0; i < Be_Cnf_GetClausesNumber(cnf); ++i) {
    std::vector<int> c;
    for (const int* p = Be_Cnf_GetClauses(cnf)->at(i); *p; ++p)
      c.push_back(*p);
    got.push_back(c);
  }
  // The clause pushed last is at position 0. Opposite literals are not duplicates, so {1, -1}
  // stays whole.
  EXPECT_EQ(got, (std::vector<std::vector<int>>{{1, 2, 3}, {1, -1}}));
  Be_Cnf_SetMaxVarIndex(cnf, 3);
  // The average is (3 + 2) / 2. Pushing clauses by hand registers no variables, hence the 0, and
  // the maximum index is the value set above.
  EXPECT_EQ(print([&](FILE* o) { Be_Cnf_PrintStat(cnf, o, "--"); }),
            "-- Clause number: 2\n-- Var number: 0\n-- Max var index: 3\n"
            "-- Average clause size: 2.50\n-- Max clause size: 3\n");
  Be_Cnf_Delete(cnf);
}

// A clause far longer than usual (a disjunction over a deep formula) keeps
// the first occurrence of each literal, in order, as a short one does.
TEST_F(BeTest, LongCnfClausesKeepTheFirstOccurrenceOfEachLiteral) {
  for (const int length : {31, 32, 33, 5000}) {
    Be_Cnf_ptr cnf = Be_Cnf_Create(Be_Truth(be));
    std::vector<int> clause;
    // The variable repeats every 61 positions and the sign every 3, so a literal returns after
    // 183: lengths 31 to 33 hold no repeat and must come back unchanged, while 5000 shrinks to 122
    // literals. The + 1 avoids 0, which ends a clause.
    for (int i = 0; i < length; ++i)
      clause.push_back((i * 7919 % 61 + 1) * (i % 3 == 0 ? -1 : 1));
    Be_Cnf_GetClauses(cnf)->push(clause.data(), static_cast<int>(clause.size()));
    std::vector<int> expected;
    for (const int l : clause)
      if (std::find(expected.begin(), expected.end(), l) == expected.end()) expected.push_back(l);
    Be_Cnf_RemoveDuplicateLiterals(cnf);
    std::vector<int> got;
    for (const int* p = Be_Cnf_GetClauses(cnf)->at(0); *p; ++p)
      got.push_back(*p);
    EXPECT_EQ(got, expected) << "length " << length;
    Be_Cnf_Delete(cnf);
  }
}

} // namespace
