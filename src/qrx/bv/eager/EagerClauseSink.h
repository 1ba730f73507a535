// The clause sink of the eager engines: bit-blasted clauses go straight
// into the main CDCL solver, and an atom's circuit output is the main
// solver's own variable of the atom (its proxy).
#pragma once

#include "qrx/bv/BvLit.h"

#include <vector>

namespace qrx {
class DpllSolver;
class Term_;

namespace bv::eager {

class EagerClauseSink : public ClauseSink {
public:
  explicit EagerClauseSink(DpllSolver* dpll) : dpll_(dpll) {}

  // A fresh variable of the main solver.
  BvLit new_atom() override;
  // With proxies on: the main solver's variable of the atom (made when it
  // has none).
  bool get_proxy(const Term_* atom, BvLit* out) override;
  // Adds the buffered clause to the main solver: false literals are left
  // out, a true literal drops the clause, an empty remainder is the empty
  // clause.
  void add_clause() override;

  // 0 true, 1 false, 2 undefined: the model value when use_model is set or
  // the main solver runs a preprocessor, else the current assignment.
  int value(int var, bool use_model) const;
  void enable_proxy(bool on) { proxy_ = on; }
  DpllSolver* solver() const { return dpll_; }

private:
  DpllSolver* dpll_;
  std::vector<int> lits_;
  bool proxy_ = true;
};

} // namespace bv::eager
} // namespace qrx
