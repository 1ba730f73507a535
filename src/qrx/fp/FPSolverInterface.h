// The one floating-point theory solver that the theory manager holds,
// named "fp". It reasons not itself: it creates the engine that
// "theory.fp.mode" selects and forwards every operation to it, the four
// operations of the bit-sharing hub included. Mode 1 is the eager engine
// over the main solver, mode 0 the lazy engine over an inner solver, mode 2
// the interval engine; any other mode is refused: the construction fails
// rather than leave a solver without an engine. The eager engine is made
// only when the first floating-point term arrives (EngineFacade.h).
//
//   manager.add_solver(std::make_unique<qrx::FPSolverInterface>(&config.theory.fp, &tm, &dpll));
#pragma once

#include "qrx/bv/EngineFacade.h"
#include "qrx/infrastructure/Configuration.h"

namespace qrx {
class DpllSolver;

class FPSolverInterface : public EngineFacade {
public:
  FPSolverInterface(Configuration::Theory::Fp* options, TermManager* tm, DpllSolver* dpll,
                    Services* services = nullptr);
  ~FPSolverInterface() override;

  const char* get_name() const override { return "fp"; }
  // Every engine's answer, which needs none made.
  bool is_alien(const Term_* t) override;
};

} // namespace qrx
