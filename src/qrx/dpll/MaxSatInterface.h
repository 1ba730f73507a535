// The interface of an outside MaxSAT solver that a client hands to the
// optimising environment (qrx::opt::OptEnvironment::set_maxsat_interface).
// It sees the Boolean skeleton of the problem: every clause the CNF
// conversion gives the CDCL engine and the theory lemmas lifted from it as
// hard clauses, and the soft literals of the objective as weighted unit
// clauses. The system has no implementation of it.
//
// Clauses are in the outside encoding of dpll::to_external: engine
// variable v is variable v + 1, its positive literal v + 1 and its
// negative one -(v + 1); a clause lists its literals followed by 0.
#pragma once

#include <cstdint>

namespace qrx::dpll {

class MaxSatInterface {
public:
  virtual ~MaxSatInterface() = default;
  // The clause (ending with 0) becomes a soft clause of that weight. A
  // clause given again as soft takes the new weight; weight 0 makes it
  // count for nothing.
  virtual void add_soft_clause(const int* clause, std::int64_t weight) = 0;
  // The clause (ending with 0) becomes a hard clause; the flag is true for
  // problem clauses and theory lemmas.
  virtual void add_clause(const int* clause, bool problem_clause) = 0;
  // The least total weight of violated soft clauses over the hard clauses;
  // a negative value when no assignment satisfies the hard clauses.
  virtual std::int64_t solve() = 0;
  // The value of a variable (from 1) in the last optimal assignment: 1 or
  // more true, less than 1 false.
  virtual int model_value(int var) = 0;
};

} // namespace qrx::dpll
