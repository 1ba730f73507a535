// Collection of the circuits made after a point: what the roots reach keeps
// its function, its CNF numbers and the inlining results it owns; what dies
// leaves no trace in the manager's tables or in the kept conversions.
#include "cnf_support.h"

#include "tessel/core/rbc/InlineResult.h"
#include "tessel/core/rbc/be.h"

#include <algorithm>
#include <climits>
#include <map>

namespace {

class RbcCollect : public RbcTest {
protected:
  // The CNF variable the vertex of f has, 0 when none (none is given).
  int number_of(Rbc_t* f) {
    const std::uint64_t serial = Dag_VertexGetRef(f)->serial;
    for (const std::vector<int>* map : {&m->rbcNode2cnfVar_model, &m->rbcNode2cnfVar_fresh})
      if (serial < map->size() && (*map)[serial] != 0) return (*map)[serial];
    return 0;
  }
  void convert(Rbc_t* f, Rbc_2CnfAlgorithm algorithm) {
    Rbc_Clauses clauses;
    std::vector<int> vars;
    int literal = 0;
    Rbc_Convert2Cnf(m, f, 0, algorithm, &clauses, &vars, &literal);
  }
  void inline_once(Rbc_t* f) {
    if (RbcInline_defines_nothing(f)) return;
    InlineResult_destroy(RbcInline_apply_inlining(m, f));
  }
};

// Rows: seeds and both conversions. Old circuits made before the point,
// new ones after it over the old ones, each converted and inlined (a
// conjunction of definitions and the circuit, so the inlining has work),
// and a random half of the new ones kept as roots.
TEST_F(RbcCollect, RootsKeepTheirFunctionNumbersAndInliningsAndTheDeadLeaveNoTrace) {
  constexpr int kVars = 7;
  std::size_t collected = 0;
  for (const Rbc_2CnfAlgorithm algorithm : {RBC_TSEITIN_CONVERSION, RBC_SHERIDAN_CONVERSION}) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE("algorithm " + std::to_string(algorithm) + " seed " + std::to_string(seed));
      // Each row its own circuits: the manager is shared by the rows.
      const unsigned row_seed = seed + 100 * static_cast<unsigned>(algorithm);
      std::mt19937 rng(row_seed);
      Rbc_t* old_circuit = random_circuit(rng, kVars, 12);
      Rbc_t* old_problem = AND(IFF(x(kVars), old_circuit), x(kVars));
      inline_once(old_problem);
      convert(old_problem, algorithm);
      const std::uint64_t since = Rbc_ManagerOpenPoint(m);
      std::vector<Rbc_t*> fresh;
      for (int i = 0; i < 10; ++i) {
        Rbc_t* c = random_circuit(rng, kVars, 6 + static_cast<int>(rng() % 10));
        Rbc_t* f = AND(AND(IFF(x(kVars + 1), c), OR(x(kVars + 1), old_circuit)), x(kVars + 2));
        if (Rbc_IsConstant(m, f) || Dag_VertexGetRef(f)->serial <= since) continue;
        inline_once(f);
        convert(f, algorithm);
        fresh.push_back(f);
      }
      ASSERT_FALSE(fresh.empty());
      std::vector<Rbc_t*> roots;
      std::vector<Rbc_t*> dead;
      for (Rbc_t* f : fresh)
        (rng() & 1 ? roots : dead).push_back(f);
      std::map<Rbc_t*, std::vector<bool>> tables;
      std::map<Rbc_t*, int> numbers;
      for (Rbc_t* f : roots) {
        tables[f] = table(f, kVars + 3);
        numbers[f] = number_of(f);
      }
      const int old_number = number_of(old_problem);
      std::vector<int> dead_numbers;
      for (Rbc_t* f : dead)
        if (std::none_of(roots.begin(), roots.end(), [&](Rbc_t* r) { return r == f; }))
          if (int n = number_of(f)) dead_numbers.push_back(n);
      const std::vector<bool> old_table = table(old_problem, kVars + 3);

      const std::size_t dying = Rbc_ManagerCollectBegin(m, since, roots);
      std::vector<Rbc_t*> gone;
      for (Rbc_t* f : dead)
        if (Rbc_IsDying(f)) gone.push_back(f);
      EXPECT_FALSE(Rbc_IsDying(old_problem));
      for (Rbc_t* f : roots)
        EXPECT_FALSE(Rbc_IsDying(f));
      EXPECT_EQ(Rbc_ManagerCollectFinish(m), dying);
      collected += gone.size();

      // Nothing is made before these lookups, so no freed record is reused.
      for (Rbc_t* f : gone)
        EXPECT_EQ(rbc_inlining_cache_lookup_result(m, f), nullptr);
      for (const int n : dead_numbers)
        EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, n), -1);
      for (Rbc_t* v : m->cnfVar2rbcNode_fresh)
        EXPECT_TRUE(v == nullptr || v == Rbc_get_extra_var_key(m) ||
                    std::none_of(gone.begin(), gone.end(),
                                 [&](Rbc_t* g) { return Dag_VertexGetRef(g) == v; }));
      EXPECT_NE(rbc_inlining_cache_lookup_result(m, old_problem), nullptr);
      EXPECT_EQ(number_of(old_problem), old_number);
      EXPECT_EQ(table(old_problem, kVars + 3), old_table);
      for (Rbc_t* f : roots) {
        EXPECT_EQ(table(f, kVars + 3), tables[f]);
        EXPECT_EQ(number_of(f), numbers[f]);
      }
      // Made again, the dead circuits behave as before.
      std::mt19937 again(row_seed);
      (void)random_circuit(again, kVars, 12);
      for (int i = 0; i < 10; ++i) {
        Rbc_t* c = random_circuit(again, kVars, 6 + static_cast<int>(again() % 10));
        Rbc_t* f = AND(AND(IFF(x(kVars + 1), c), OR(x(kVars + 1), old_circuit)), x(kVars + 2));
        inline_once(f);
        convert(f, algorithm);
        const std::vector<bool> t = table(f, kVars + 3);
        for (int a = 0; a < (1 << (kVars + 3)); ++a)
          ASSERT_EQ(t[static_cast<std::size_t>(a)], eval(f, static_cast<std::uint64_t>(a)));
      }
      Rbc_ManagerClosePoints(m);
    }
  }
  EXPECT_GT(collected, 20u);
}

// A kept conversion goes with its dying expression and stays with a root.
TEST_F(RbcCollect, KeptConversionsOfDyingExpressionsAreLetGo) {
  Be_Manager_ptr be = Be_RbcManager_Create(up.env, 8);
  auto var = [&](int i) { return Be_Index2Var(be, i); };
  be_ptr old = Be_And(be, var(0), Be_Or(be, var(1), var(2)));
  const std::uint64_t since = Be_Manager_OpenPoint(be);
  be_ptr kept = Be_And(be, old, Be_Iff(be, var(3), var(4)));
  be_ptr dropped = Be_And(be, old, Be_Xor(be, var(5), var(6)));
  be_ptr kept_inner = Be_Or(be, var(6), var(7));
  be_ptr kept_whole = Be_And(be, kept_inner, var(5));
  Be_Cnf_ptr kept_cnf = Be_ConvertToCnf(be, kept, 1, RBC_SHERIDAN_CONVERSION);
  Be_Cnf_keep(be, kept, false, kept_cnf);
  Be_Cnf_keep(be, dropped, false, Be_ConvertToCnf(be, dropped, 1, RBC_SHERIDAN_CONVERSION));
  Be_Cnf_keep(be, kept_inner, true, Be_ConvertToCnf(be, kept_inner, 1, RBC_SHERIDAN_CONVERSION));
  EXPECT_GT(Be_Manager_CollectSince(be, since, {kept, kept_whole}), 0u);
  EXPECT_EQ(Be_Cnf_find_kept(be, kept, false), kept_cnf);
  EXPECT_EQ(Be_Cnf_find_kept(be, dropped, false), nullptr);
  EXPECT_NE(Be_Cnf_find_kept(be, kept_inner, true), nullptr); // below a root
  // Nothing made since the point dies when every one is a root.
  const std::uint64_t later = Be_Manager_OpenPoint(be);
  be_ptr again = Be_And(be, kept, Be_Not(be, var(2)));
  EXPECT_EQ(Be_Manager_CollectSince(be, later, {again}), 0u);
  EXPECT_EQ(Be_Manager_CollectSince(be, since, {kept, kept_whole, again}), 0u);
  Be_Manager_ClosePoints(be);
  Be_RbcManager_Delete(be);
}

} // namespace
