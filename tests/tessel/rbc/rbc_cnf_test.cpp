#include "cnf_support.h"

#include <climits>
#include <set>

namespace {

using namespace rbc_test;

class RbcCnf : public RbcTest {
protected:
  struct Result {
    int max;
    int literal;
    std::vector<std::vector<int>> clauses; // in list order (newest first)
    std::vector<int> vars;
  };
  Result convert(Rbc_t* f, int polarity, Rbc_2CnfAlgorithm algorithm) {
    Rbc_Clauses clauses;
    Result r;
    r.max = Rbc_Convert2Cnf(m, f, polarity, algorithm, &clauses, &r.vars, &r.literal);
    r.clauses = take_clauses(clauses);
    return r;
  }
  static std::set<std::vector<int>> as_set(std::vector<std::vector<int>> cs) {
    for (auto& c : cs)
      std::sort(c.begin(), c.end());
    return {cs.begin(), cs.end()};
  }
};

TEST_F(RbcCnf, ConstantsAndSmallCircuits) {
  Result t = convert(Rbc_GetOne(m), 0, RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(t.max, 0);
  EXPECT_EQ(t.literal, INT_MAX);
  EXPECT_TRUE(t.clauses.empty());
  Result f = convert(Rbc_GetZero(m), 0, RBC_SHERIDAN_CONVERSION);
  EXPECT_EQ(f.max, 0);
  EXPECT_EQ(f.literal, INT_MAX);
  EXPECT_EQ(f.clauses, (std::vector<std::vector<int>>{{}}));

  x(1), x(2), x(3);
  Result v = convert(x(3), 0, RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(v.literal, 3);
  EXPECT_TRUE(v.clauses.empty());
  EXPECT_EQ(v.vars, std::vector<int>{3});
  EXPECT_EQ(convert(NOT(x(3)), 0, RBC_TSEITIN_CONVERSION).literal, -3);
}

TEST_F(RbcCnf, TseitinDefinesEachInnerVertex) {
  Rbc_t *x1 = x(1), *x2 = x(2);
  Rbc_t* f = AND(x1, x2);
  Result r = convert(f, 0, RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(r.literal, 3);
  EXPECT_EQ(r.max, 3);
  EXPECT_EQ(r.clauses, (std::vector<std::vector<int>>{{-1, -2, 3}, {-3, 2}, {-3, 1}}));
  EXPECT_EQ(r.vars, (std::vector<int>{1, 2})); // in the order met
}

TEST_F(RbcCnf, SheridanFollowsPolarity) {
  Rbc_t* f = AND(x(1), x(2));
  Result pos = convert(f, 1, RBC_SHERIDAN_CONVERSION);
  EXPECT_EQ(pos.literal, 3);
  EXPECT_EQ(as_set(pos.clauses), (std::set<std::vector<int>>{{-3, 1}, {-3, 2}}));
  Rbc_ManagerReset(m);
  Result both = convert(f, 0, RBC_SHERIDAN_CONVERSION);
  EXPECT_EQ(both.literal, 4); // numbered above the previous largest after a reset
  EXPECT_EQ(as_set(both.clauses), (std::set<std::vector<int>>{{-4, 1}, {-4, 2}, {-2, -1, 4}}));
}

TEST_F(RbcCnf, NumberingMaps) {
  Rbc_t* f = IFF(x(0), AND(x(1), NOT(x(2))));
  Result r = convert(f, 0, RBC_TSEITIN_CONVERSION);
  // Variable 0 never gets CNF variable 0; 1 and 2 keep their index.
  int zero = Rbc_RbcIndex2CnfVar(m, 0);
  EXPECT_GT(zero, 2);
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, 1), 1);
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, 2), 2);
  for (int v : r.vars)
    EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, Rbc_CnfVar2RbcIndex(m, v)), v);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, std::abs(r.literal)), -1); // an inner vertex
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, r.max + 1), -1);           // never given out
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, 9), 0);                    // never converted
  Result s = convert(AND(x(1), x(2)), 1, RBC_SHERIDAN_CONVERSION);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, s.literal), -1); // an extra variable
  // Converting again after a reset numbers inner vertices above the old largest.
  Rbc_ManagerReset(m);
  Result again = convert(f, 0, RBC_TSEITIN_CONVERSION);
  EXPECT_GT(std::abs(again.literal), s.max);
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, 0), zero); // a variable keeps its fresh number
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, zero), 0);
  EXPECT_EQ(Rbc_CnfConversionAlgorithmFromStr("tseitin"), RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(Rbc_CnfConversionAlgorithmFromStr("sheridan"), RBC_SHERIDAN_CONVERSION);
  EXPECT_EQ(Rbc_CnfConversionAlgorithmFromStr("Sheridan"), RBC_INVALID_CONVERSION);
  EXPECT_STREQ(Rbc_CnfConversionAlgorithm2Str(RBC_INVALID_CONVERSION), "invalid");
  EXPECT_STREQ(Rbc_CnfGetValidRbc2CnfAlgorithms(), "tseitin, sheridan");
}

// Every assignment of the inputs: the clauses with the literal are
// satisfiable exactly when the circuit is true, and with its negation
// exactly when it is false (for the polarities the conversion kept).
TEST_F(RbcCnf, RandomCircuitsAreEquisatisfiableByTruthTable) {
  std::mt19937 rng(11);
  const int n = 5;
  struct Mode {
    Rbc_2CnfAlgorithm algorithm;
    int polarity;
  };
  const Mode modes[] = {{RBC_TSEITIN_CONVERSION, 0},
                        {RBC_SHERIDAN_CONVERSION, 0},
                        {RBC_SHERIDAN_CONVERSION, 1},
                        {RBC_SHERIDAN_CONVERSION, -1}};
  for (int round = 0; round < 40; ++round) {
    Rbc_t* f = random_circuit(rng, n, 4 + round % 14, 1);
    if (Rbc_IsConstant(m, f)) continue;
    for (const Mode& mode : modes) {
      Result r = convert(f, mode.polarity, mode.algorithm);
      for (std::uint64_t a = 0; a < (1u << n); ++a) {
        std::vector<int> units;
        for (int i = 0; i < n; ++i) {
          int v = Rbc_RbcIndex2CnfVar(m, i + 1);
          if (v) units.push_back((a >> i) & 1 ? v : -v);
        }
        bool value = eval(f, a << 1);
        if (mode.polarity >= 0) {
          units.push_back(r.literal);
          EXPECT_EQ(satisfiable(r.clauses, units, r.max), value) << sexpr(f);
          units.pop_back();
        }
        if (mode.polarity <= 0) {
          units.push_back(-r.literal);
          EXPECT_EQ(satisfiable(r.clauses, units, r.max), !value) << sexpr(f);
        }
      }
    }
  }
}

// Larger circuits: some inputs fixed at random, the others free. The
// reference solvers decide the CNF; the answer is known by evaluating the
// circuit on every completion of the fixed inputs.
TEST_F(RbcCnf, LargerCircuitsAgreeWithReferenceSolvers) {
  std::mt19937 rng(5);
  const int inputs = 30;
  int checked = 0, unsat = 0;
  for (int round = 0; round < 8; ++round) {
    // Few free inputs make one of the two answers unsatisfiable often.
    const int free = round % 2 ? 12 : 2;
    Rbc_t* f = random_circuit(rng, inputs, 4000, 1);
    if (Rbc_IsConstant(m, f)) continue;
    std::vector<int> fixed(static_cast<std::size_t>(inputs) + 1, 0);
    for (int i = free + 1; i <= inputs; ++i)
      fixed[static_cast<std::size_t>(i)] = rng() & 1 ? 1 : -1;
    // Input i (1..free) takes bit i-1 of the completion number.
    bool canBeTrue = false, canBeFalse = false;
    for (std::uint64_t base = 0; base < (1u << free); base += 64) {
      std::vector<std::uint64_t> words(static_cast<std::size_t>(inputs) + 1, 0);
      for (int i = 1; i <= inputs; ++i)
        for (std::uint64_t k = 0; k < 64; ++k) {
          bool bit =
              i <= free ? (((base + k) >> (i - 1)) & 1) : fixed[static_cast<std::size_t>(i)] > 0;
          if (bit) words[static_cast<std::size_t>(i)] |= 1ull << k;
        }
      std::uint64_t w = eval64(f, words);
      canBeTrue = canBeTrue || w != 0;
      canBeFalse = canBeFalse || w != ~0ull;
    }
    for (Rbc_2CnfAlgorithm algorithm : {RBC_TSEITIN_CONVERSION, RBC_SHERIDAN_CONVERSION}) {
      Result r = convert(f, 0, algorithm);
      for (int sign : {1, -1}) {
        test_support::Cnf cnf;
        cnf.vars = r.max;
        cnf.clauses = r.clauses;
        cnf.clauses.push_back({sign * r.literal});
        for (int i = free + 1; i <= inputs; ++i)
          if (int v = Rbc_RbcIndex2CnfVar(m, i))
            cnf.clauses.push_back({fixed[static_cast<std::size_t>(i)] * v});
        std::string file = test_support::write_temp(
            "wardex_rbc_cnf_" + std::to_string(getpid()) + ".cnf", test_support::to_dimacs(cnf));
        int want = (sign > 0 ? canBeTrue : canBeFalse) ? 10 : 20;
        unsat += want == 20;
        EXPECT_EQ(test_support::run_oracle("minisat -verb=0", file), want)
            << Rbc_CnfConversionAlgorithm2Str(algorithm) << " round " << round;
        EXPECT_EQ(test_support::run_oracle("cadical -q", file), want)
            << Rbc_CnfConversionAlgorithm2Str(algorithm) << " round " << round;
        std::remove(file.c_str());
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 16);
  EXPECT_GE(unsat, 2); // both answers are exercised
}

// The same construction in two managers, with the heap laid out
// differently, gives the same DIMACS text byte for byte.
TEST_F(RbcCnf, DimacsIsTheSameInEveryRun) {
  auto build = [&](Rbc_Manager_t* mgr, Rbc_2CnfAlgorithm algorithm) {
    std::swap(m, mgr);
    std::mt19937 rng(3);
    Rbc_t* f = random_circuit(rng, 20, 3000, 1);
    Result r = convert(f, 0, algorithm);
    std::swap(m, mgr);
    test_support::Cnf cnf;
    cnf.vars = r.max;
    cnf.clauses = r.clauses;
    return test_support::to_dimacs(cnf);
  };
  for (Rbc_2CnfAlgorithm algorithm : {RBC_TSEITIN_CONVERSION, RBC_SHERIDAN_CONVERSION}) {
    Rbc_Manager_t* first = Rbc_ManagerAlloc(up.env, 0);
    std::string a = build(first, algorithm);
    std::vector<std::unique_ptr<char[]>> junk;
    for (int i = 0; i < 1000; ++i)
      junk.emplace_back(new char[static_cast<std::size_t>(16 + i * 7)]);
    Rbc_Manager_t* second = Rbc_ManagerAlloc(up.env, 0);
    std::string b = build(second, algorithm);
    EXPECT_EQ(a, b);
    EXPECT_GT(a.size(), 1000u);
    Rbc_ManagerFree(first);
    Rbc_ManagerFree(second);
  }
}

// The compact conversion reads no scratch slot it did not write itself:
// slots another client left filled (with what a substitution leaves, or
// anything) give the same clauses as clean ones, in a second manager
// built the same way.
TEST_F(RbcCnf, SheridanIgnoresWhatOtherClientsLeftInTheSlots) {
  auto build = [&](Rbc_Manager_t* mgr, bool dirty) {
    std::swap(m, mgr);
    std::mt19937 rng(5);
    Rbc_t* f = random_circuit(rng, 12, 400, 1);
    if (dirty) {
      Dag_DfsFunctions fill = {[](Dag_Vertex*, char*, int) { return 0; },
                               [](Dag_Vertex* v, char* a, int) {
                                 v->gRef = a;
                                 v->iRef = 77;
                               },
                               [](Dag_Vertex*, char*, int) {}, [](Dag_Vertex*, char*, int) {}};
      static char junk[64];
      Dag_Dfs(f, &fill, junk);
    }
    Result r = convert(f, 0, RBC_SHERIDAN_CONVERSION);
    std::swap(m, mgr);
    return r;
  };
  Rbc_Manager_t* clean = Rbc_ManagerAlloc(up.env, 0);
  Rbc_Manager_t* dirty = Rbc_ManagerAlloc(up.env, 0);
  const Result a = build(clean, false), b = build(dirty, true);
  EXPECT_EQ(a.clauses, b.clauses);
  EXPECT_EQ(a.literal, b.literal);
  EXPECT_EQ(a.max, b.max);
  EXPECT_GT(a.clauses.size(), 100u);
  Rbc_ManagerFree(clean);
  Rbc_ManagerFree(dirty);
}

} // namespace
