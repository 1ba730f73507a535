/*
 * Chooses the bit-vector engine once, at construction, and hands it to the facade that forwards to
 * it.
 */
#include "qrx/bv/BVSolverInterface.h"

#include "qrx/bv/eager/EagerBVSolverInterface.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"

namespace qrx {

BVSolverInterface::BVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm,
                                     DpllSolver* dpll, Services* services)
    : EngineFacade(tm, services) {
  if (config->eager) {
    set_engine(std::make_unique<bv::eager::EagerBVSolverInterface>(config, tm, dpll));
  } else {
    // get_services() is used instead of the parameter, which may be null; the integer solvers are
    // passed on before the facade takes the engine.
    auto lazy = std::make_unique<bv::lazy::LazyBVSolverInterface>(config, tm, get_services());
    if (get_services()->lia_solvers != nullptr) lazy->set_lia_solvers(get_services()->lia_solvers);
    set_engine(std::move(lazy));
  }
}

BVSolverInterface::~BVSolverInterface() = default;

} // namespace qrx
