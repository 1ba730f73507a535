// The non-linear arithmetic theory solver "na", over the linear arithmetic
// solver. The non-linear engine is not available yet: until it is, the
// solver takes no atom and refuses every non-linear atom (a product of two
// non-numerals, a division by a non-numeral, a transcendental function or
// pi) with NaSolverInterface::error, so that the linear solver, which would
// treat a product as an unconstrained variable, never answers such a
// formula wrongly.
//
//   qrx::NaSolverInterface na(&config.theory.na, &tm, &la);
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/theory/SubtermScan.h"
#include "qrx/theory/TheorySolver.h"

namespace qrx {

class LaSolverInterface;

class NaSolverInterface : public TheorySolver {
public:
  NaSolverInterface(Configuration::Theory::Na* config, TermManager* tm, LaSolverInterface* la);

  const char* get_name() const override { return "na"; }
  // Raises "non-linear arithmetic solver not available: non-linear atoms
  // are not supported yet" for a non-linear atom; takes no other.
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_*) override {}
  // The solver handles no term yet.
  bool is_alien(const Term_*) override { return true; }
  // Holding no term, the solver has no model and tells no pair apart.
  void build_abstract_model() override {}
  bool equal_in_model(const Term_*, const Term_*) override { return false; }
  // Whether t itself (not its subterms) is a non-linear operation.
  bool is_nonlinear(const Term_* t) const;

private:
  Configuration::Theory::Na* config;
  LaSolverInterface* la;
  SubtermScan scan;
};

} // namespace qrx
