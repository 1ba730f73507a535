/*
 * Passes bit-blasted clauses on to the inner CDCL solver.
 */
#include "qrx/bv/lazy/LazyClauseSink.h"

#include "qrx/dpll/DpllSolver.h"

namespace qrx::bv::lazy {

BvLit LazyClauseSink::new_atom() {
  // Skips the constant-bit literals 1 and -1: variable 5 becomes literal 7.
  return inner_->new_var() + 2;
}

void LazyClauseSink::add_clause() {
  const bool keep = bvclause_to_dpll(clause, lits_);
  clause.clear();
  if (keep) {
    inner_->add_clause_inplace(lits_, false, true);
    ++added_;
  }
  lits_.clear();
}

} // namespace qrx::bv::lazy
