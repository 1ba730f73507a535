// The factories of the solvers that the provers of the engine create,
// chosen by name through the option ic3core.solver. One back end exists,
// "quorix"; the option manager lists the names in the help of ic3core.solver
// and accepts only these.
//
//   qrx::ic3::IC3SolverFactory* f = qrx::ic3::IC3SolverFactory::get(&options);
//   std::unique_ptr<qrx::ic3::IC3SatSolver> s(f->new_satsolver(&model, &options, true, false));
//
// The factories are static objects that live as long as the program; what
// they make belongs to the caller. The names are declared here, below the
// options; the factories themselves stand above them (qrxsolver), which
// defines get.
#pragma once

#include "qrx/ic3/solver/IC3SatSolver.h"

#include <string>
#include <vector>

namespace qrx::ic3 {

class ModelManager;
class OptionsManager;
struct QuorixOptions;
class SmtAbstractor;
class SmtAbsRefiner;

class IC3SolverFactory {
public:
  IC3SolverFactory() = default;
  virtual ~IC3SolverFactory() = default;
  IC3SolverFactory(const IC3SolverFactory&) = delete;
  IC3SolverFactory& operator=(const IC3SolverFactory&) = delete;

  // A new solver over the model's term manager. ic3_config selects the
  // configuration of the IC3 solvers ("quorix-ic3solver") over the general
  // one ("quorix-solver"); model_generation asks for theory-level models
  // whatever the configuration says.
  virtual IC3SatSolver* new_satsolver(ModelManager* model, OptionsManager* options, bool ic3_config,
                                      bool model_generation) = 0;
  // A new abstraction refiner for the provers with implicit abstraction.
  virtual SmtAbsRefiner* new_absrefiner(SmtAbstractor* abstractor, OptionsManager* options) = 0;
  // The solver options of the general configuration.
  virtual QuorixOptions* get_solveropts(OptionsManager* options) = 0;

  // The factory of that name (compared exactly), or null.
  static IC3SolverFactory* get(const std::string& name);
  // The factory named by ic3core.solver.
  static IC3SolverFactory* get(OptionsManager* options);
  // The names of the solver back ends, in the order the help lists them.
  static std::vector<std::string> get_names();
};

} // namespace qrx::ic3
