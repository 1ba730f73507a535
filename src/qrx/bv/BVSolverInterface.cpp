#include "qrx/bv/BVSolverInterface.h"

#include "qrx/bv/eager/EagerBVSolverInterface.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"

namespace qrx {

BVSolverInterface::BVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm,
                                     DpllSolver* dpll)
    : EngineFacade(tm) {
  if (config->eager)
    set_engine(std::make_unique<bv::eager::EagerBVSolverInterface>(config, tm, dpll));
  else
    set_engine(std::make_unique<bv::lazy::LazyBVSolverInterface>(config, tm));
}

BVSolverInterface::~BVSolverInterface() = default;

} // namespace qrx
