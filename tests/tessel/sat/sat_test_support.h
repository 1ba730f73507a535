// A started framework with a MiniSat solver, and CNF records made directly
// from clause lists, for the SAT interface tests.
#pragma once

#include "support/be_cnf.h"
#include "support/tessel_startup.h"
#include "tessel/core/sat/sat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace sat_test {

inline void* ptr_of(int i) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(i));
}
inline int int_of(void* p) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(p));
}

inline std::vector<int> ints(Slist_ptr l) {
  std::vector<int> out;
  for (Siter i = Slist_first(l); !Siter_is_end(i); i = Siter_next(i))
    out.push_back(int_of(Siter_element(i)));
  return out;
}

using test_support::make_be_cnf;

class SatTest : public ::testing::Test {
protected:
  SatTest() : s(Sat_CreateIncSolver(up.env, "minisat")) {}
  ~SatTest() override { SatIncSolver_destroy(s); }

  SatSolver_ptr base() { return SAT_SOLVER(s); }

  // Adds the clauses to the group (their formula literal is never forced).
  void add(const std::vector<std::vector<int>>& clauses, SatSolverGroup g) {
    Be_Cnf_ptr cnf = make_be_cnf(clauses, 0);
    SatSolver_add(base(), cnf, g);
    Be_Cnf_Delete(cnf);
  }
  // Forces the literal in the group.
  void force(int lit, SatSolverGroup g) {
    Be_Cnf_ptr cnf = make_be_cnf({}, lit);
    SatSolver_set_polarity(base(), cnf, 1, g);
    Be_Cnf_Delete(cnf);
  }
  SatSolverResult solve_groups(std::vector<SatSolverGroup> groups) {
    Olist_ptr l = Olist_create();
    for (SatSolverGroup g : groups)
      Olist_append(l, SatSolverGroup_to_ptr(g));
    SatSolverResult r = SatIncSolver_solve_groups(s, l);
    Olist_destroy(l);
    return r;
  }
  SatSolverResult solve_assume(const std::vector<int>& lits) {
    Slist_ptr l = Slist_create();
    for (auto it = lits.rbegin(); it != lits.rend(); ++it)
      Slist_push(l, ptr_of(*it));
    SatSolverResult r = SatSolver_solve_all_groups_assume(base(), l);
    Slist_destroy(l);
    return r;
  }
  // The model as the set of its literals.
  std::set<int> model() {
    std::vector<int> m = ints(SatSolver_get_model(base()));
    return {m.begin(), m.end()};
  }

  test_support::TesselStartup up;
  SatIncSolver_ptr s;
};

} // namespace sat_test
