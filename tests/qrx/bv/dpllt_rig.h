// The CDCL engine with a theory manager, as the theory solvers' tests drive
// them. The term manager has the standard simplifier installed, switched
// off, as in the solver: model evaluation switches it on to fold operators
// over numerals.
#pragma once

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include <string>
#include <vector>

namespace qrx_test {

struct DplltRig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::StdTermSimplifier simplifier{tm};
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::TheoryManager manager{&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers};

  DplltRig() {
    config.model_generation = true;
    tm.set_simplifier(&simplifier);
  }
  const qrx::Term_* var(const std::string& name, const qrx::Type* type) {
    return tm.make_constant(tm.make_symbol(name, type));
  }
  // The engine's variable of the atom, made (and the atom told to the
  // theories) when new.
  int atom_var(const qrx::Term_* atom) {
    int v = -1;
    engine.make_proxy(atom, &v);
    return v;
  }
  // Asserts the literal as a unit clause.
  void require(const qrx::Term_* atom, bool positive = true) {
    std::vector<qrx::dpll::Lit> unit{qrx::dpll::mk_lit(atom_var(atom), !positive)};
    engine.add_clause_inplace(unit, false, false);
  }
};

} // namespace qrx_test
