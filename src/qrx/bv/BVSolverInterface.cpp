#include "qrx/bv/BVSolverInterface.h"

#include "qrx/bv/eager/EagerBVSolverInterface.h"

namespace qrx {

BVSolverInterface::BVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm,
                                     DpllSolver* dpll)
    : EngineFacade(tm) {
  if (!config->eager) throw error("lazy bv solver not available: set theory.bv.eager");
  set_engine(std::make_unique<bv::eager::EagerBVSolverInterface>(config, tm, dpll));
}

BVSolverInterface::~BVSolverInterface() = default;

} // namespace qrx
