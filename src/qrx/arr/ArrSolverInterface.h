// The array theory solver "arr", over the EUF solver's E-graph. The array
// engines are not available yet: until they are, the solver takes no atom
// and refuses every atom that mentions an array (a term of array type) with
// ArrSolverInterface::error, so that an array formula is never answered
// wrongly.
//
//   qrx::ArrSolverInterface arr(&config.theory.arr, &tm, &euf);
//   arr.set_model_computer(&computer);
#pragma once

#include "qrx/arr/ModelComputer.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/theory/SubtermScan.h"
#include "qrx/theory/TheorySolver.h"

namespace qrx {

class EufSolverInterface;

class ArrSolverInterface : public TheorySolver {
public:
  ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* tm, EufSolverInterface* euf);

  const char* get_name() const override { return "arr"; }
  bool uses_egraph() override { return true; }
  // Raises "array theory solver not available: array atoms are not
  // supported yet" for an atom with an array subterm; takes no other.
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_*) override {}
  // The solver handles no term yet.
  bool is_alien(const Term_*) override { return true; }
  // Holding no term, the solver has no model and tells no pair apart.
  void build_abstract_model() override {}
  bool equal_in_model(const Term_*, const Term_*) override { return false; }

  // The model computer the array engines ask for values of other theories
  // (not owned).
  void set_model_computer(arr::ModelComputer* mc) { model_computer = mc; }
  arr::ModelComputer* get_model_computer() const { return model_computer; }

private:
  Configuration::Theory::Arr* config;
  EufSolverInterface* euf;
  arr::ModelComputer* model_computer = nullptr;
  SubtermScan scan;
};

} // namespace qrx
