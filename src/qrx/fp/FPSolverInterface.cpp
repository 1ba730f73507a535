#include "qrx/fp/FPSolverInterface.h"

#include "qrx/fp/FpAcdclSolver.h"
#include "qrx/fp/FpBvEagerSolver.h"
#include "qrx/fp/FpBvLazySolver.h"
#include "qrx/fp/FpTerms.h"
#include "qrx/terms/TermManager.h"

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
    // The eager engine's own term manager, simplifier and encoder are most
    // of a solver's construction: made at the first floating-point term.
    defer_engine<fp::FpBvEagerSolver>(
        [options, tm, dpll] { return std::make_unique<fp::FpBvEagerSolver>(options, tm, dpll); },
        [tm](const Term_* atom) { return fp::should_handle(*tm, atom); },
        [tm](const Term_* t) { return fp::is_fp_or_rounding_type(*tm, TermManager::type_of(t)); });
    // The four rounding modes the engine's construction makes in the
    // solver's term manager are made here as they were: a formula without
    // floats keeps the same term numbers, and so the same search.
    tm->make_fprounding_even();
    tm->make_fprounding_zero();
    tm->make_fprounding_plus_inf();
    tm->make_fprounding_minus_inf();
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

bool FPSolverInterface::is_alien(const Term_* t) {
  return fp::is_alien(*term_manager, t);
}

} // namespace qrx
