// The optimising search of the CDCL engine as the optimisation layer
// drives it. The engine knows the searches only by pointer; the layer above
// installs a driver (DpllSolver::set_optimization_driver) that runs the
// rounds of a search over them, each round a plain search of the engine
// under the caller's assumptions and the steps' literals.
#pragma once

#include "qrx/dpll/Clause.h"

#include <vector>

namespace qrx {
class DpllSolver;
namespace opt {
class OptSearch;
} // namespace opt
} // namespace qrx

namespace qrx::dpll {

class OptimizationDriver {
public:
  virtual ~OptimizationDriver() = default;
  // Optimises the searches: true when a model exists (the searches then
  // hold their best models), false when the first round is unsatisfiable.
  virtual bool optimize(DpllSolver& solver, const std::vector<opt::OptSearch*>& searches,
                        const std::vector<Lit>& assumptions) = 0;
  // Called by each search of a round when it finds a model, before it
  // backtracks: the theories still hold the model's state.
  virtual void model_found(DpllSolver& solver) = 0;
};

} // namespace qrx::dpll
