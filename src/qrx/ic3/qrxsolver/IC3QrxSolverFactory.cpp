// The "quorix" factory and the lookup of factories by name, which stands
// here, above the options it reads.
#include "qrx/ic3/qrxsolver/IC3QrxSolverFactory.h"

#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/qrxsolver/IC3QrxSolver.h"

namespace qrx::ic3 {

namespace {

// Lives as long as the program and is never freed.
IC3QrxSolverFactory* quorix_factory() {
  static IC3QrxSolverFactory* f = new IC3QrxSolverFactory();
  return f;
}

} // namespace

IC3SolverFactory* IC3SolverFactory::get(const std::string& name) {
  if (name == get_names().front()) return quorix_factory();
  return nullptr;
}

IC3SolverFactory* IC3SolverFactory::get(OptionsManager* options) {
  return get(options->ic3core.solver);
}

IC3SatSolver* IC3QrxSolverFactory::new_satsolver(ModelManager* model, OptionsManager* options,
                                                 bool ic3_config, bool model_generation) {
  QuorixOptions* q =
      options->quorixopts(ic3_config ? OptionsManager::IC3SOLVER : OptionsManager::SOLVER);
  const bool before = q->config.model_generation;
  if (model_generation) q->config.model_generation = true;
  IC3SatSolver* s = new IC3QrxSolver(model, &q->config, options->termination_test);
  q->config.model_generation = before;
  return s;
}

SmtAbsRefiner* IC3QrxSolverFactory::new_absrefiner(SmtAbstractor* abstractor,
                                                   OptionsManager* options) {
  if (absrefiner_maker_ == nullptr) throw Exception("no abstraction refiner available", true);
  return absrefiner_maker_(abstractor, options);
}

QuorixOptions* IC3QrxSolverFactory::get_solveropts(OptionsManager* options) {
  return options->quorixopts(OptionsManager::SOLVER);
}

} // namespace qrx::ic3
