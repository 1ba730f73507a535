// CNF records of the circuit layer made directly from clause lists, for the
// SAT interface tests and benchmarks.
//
//   Be_Cnf_ptr cnf = test_support::make_be_cnf({{1, -2}, {2}}, 0);
//   SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
//   Be_Cnf_Delete(cnf);
#pragma once

#include "tessel/core/rbc/be.h"

#include <vector>

namespace test_support {

// The clauses, in order, with `literal` as the formula literal (INT_MAX for
// a constant).
inline Be_Cnf_ptr make_be_cnf(const std::vector<std::vector<int>>& clauses, int literal) {
  Be_Cnf_ptr cnf = Be_Cnf_Create(nullptr);
  for (auto c = clauses.rbegin(); c != clauses.rend(); ++c)
    Be_Cnf_GetClauses(cnf)->push(c->data(), c->size());
  Be_Cnf_SetFormulaLiteral(cnf, literal);
  return cnf;
}

} // namespace test_support
