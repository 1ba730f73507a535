#include "qrx/fp/FPSolverInterface.h"

#include "qrx/fp/FpAcdclSolver.h"
#include "qrx/fp/FpBvEagerSolver.h"
#include "qrx/fp/FpBvLazySolver.h"

#include <string>

namespace qrx {

FPSolverInterface::FPSolverInterface(Configuration::Theory::Fp* options, TermManager* tm,
                                     DpllSolver* dpll, Services* services)
    : EngineFacade(tm, services) {
  switch (options->mode) {
  case 0:
    set_engine(std::make_unique<fp::FpBvLazySolver>(options, tm, get_services()));
    break;
  case 1:
    set_engine(std::make_unique<fp::FpBvEagerSolver>(options, tm, dpll));
    break;
  case 2:
    set_engine(std::make_unique<fp::FpAcdclSolver>(options, tm, get_services()));
    break;
  default:
    throw error("invalid value of theory.fp.mode: " + std::to_string(options->mode) +
                " (0, 1 or 2)");
  }
}

FPSolverInterface::~FPSolverInterface() = default;

} // namespace qrx
