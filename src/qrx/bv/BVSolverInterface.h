// The one bit-vector theory solver that the theory manager holds, named
// "bv". It reasons not itself: it creates the engine that the
// configuration selects and forwards every operation to it.
//
//   manager.add_solver(std::make_unique<qrx::BVSolverInterface>(&config.theory.bv, &tm, &dpll));
#pragma once

#include "qrx/bv/EngineFacade.h"
#include "qrx/infrastructure/Configuration.h"

namespace qrx {
class DpllSolver;

class BVSolverInterface : public EngineFacade {
public:
  // With "theory.bv.eager" the eager engine over the main solver dpll;
  // otherwise the lazy engine, which solves in an inner solver of its own
  // and does not use dpll.
  // The lazy engine interpolates through the services' LA(Z) solvers.
  BVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm, DpllSolver* dpll,
                    Services* services = nullptr);
  ~BVSolverInterface() override;

  const char* get_name() const override { return engine()->get_name(); }
  int get_model_value_hint(const Term_* t) override { return engine()->get_model_value_hint(t); }
};

} // namespace qrx
