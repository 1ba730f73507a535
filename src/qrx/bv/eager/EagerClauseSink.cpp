/*
 * Translates between the bit literals of the clausifier, written as +-(var + 2), and the main
 * solver's variables, so that variable 5 is bit literal 7 and its negation -7.
 */
#include "qrx/bv/eager/EagerClauseSink.h"

#include "qrx/dpll/DpllSolver.h"

namespace qrx::bv::eager {

BvLit EagerClauseSink::new_atom() {
  return dpll_->new_var() + 2;
}

bool EagerClauseSink::get_proxy(const Term_* atom, BvLit* out) {
  if (!proxy_) return false;
  int v = -1;
  dpll_->make_proxy(atom, &v);
  *out = v + 2;
  return true;
}

void EagerClauseSink::add_clause() {
  const bool keep = bvclause_to_dpll(clause, lits_);
  clause.clear();
  if (keep) dpll_->add_clause_inplace(lits_, false, true);
  lits_.clear();
}

int EagerClauseSink::value(int var, bool use_model) const {
  const int v = use_model || dpll_->preprocessor() != nullptr
                    ? int(dpll_->get_model_value(var))
                    : int(dpll_->value(dpll::mk_lit(var, false)));
  // Bit 1 marks an undefined value, so 2 and 3 both come back as 2.
  return (v & 2) != 0 ? 2 : v;
}

} // namespace qrx::bv::eager
