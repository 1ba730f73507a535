// A CDCL engine with the full theory manager (its six solvers built from
// the configuration), a logger writing into a string, and helpers to make
// atoms and solve clause sets through the engine.
#pragma once

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {

struct ManagerRig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::StdTermSimplifier simplifier{tm};
  std::ostringstream log_text;
  qrx::Logger logger;
  std::unique_ptr<qrx::DpllSolver> engine;
  std::unique_ptr<qrx::TheoryManager> manager;

  // setup changes the settings before anything is built.
  explicit ManagerRig(const std::function<void(qrx::Configuration&)>& setup = {}) {
    config.model_generation = true;
    if (setup) setup(config);
    tm.set_simplifier(&simplifier);
    logger.out = &log_text;
    logger.enable_all_sections(true);
    engine = std::make_unique<qrx::DpllSolver>(&config.dpll, &tm);
    manager = std::make_unique<qrx::TheoryManager>(&config.theory, &tm, engine.get());
    engine->set_theory_manager(manager.get());
    manager->set_logger(&logger);
  }
  ~ManagerRig() {
    manager.reset();
    engine.reset();
  }

  const qrx::Term_* var(const std::string& name, const qrx::Type* type) {
    return tm.make_constant(tm.make_symbol(name, type));
  }
  const qrx::Term_* app(const std::string& name, const std::vector<const qrx::Term_*>& args,
                        const qrx::Type* result) {
    std::vector<const qrx::Type*> types;
    for (const qrx::Term_* a : args)
      types.push_back(qrx::TermManager::type_of(a));
    const qrx::Symbol* f = tm.make_symbol(name, tm.get_function_type(types, result));
    return tm.make_uninterpreted_function(f, args);
  }
  // The engine's variable of the atom, made (and the atom told) when new.
  int atom_var(const qrx::Term_* atom) {
    int v = -1;
    engine->make_proxy(atom, &v);
    return v;
  }
  // Adds a clause of (atom, positive) literals.
  void clause(const std::vector<std::pair<const qrx::Term_*, bool>>& lits) {
    std::vector<qrx::dpll::Lit> c;
    for (const auto& [atom, positive] : lits)
      c.push_back(qrx::dpll::mk_lit(atom_var(atom), !positive));
    engine->add_clause_inplace(c, false, true);
  }
};

} // namespace qrx_test
