#include "qrx/bv/BVSolverInterface.h"

#include "qrx/bv/eager/EagerBVSolverInterface.h"

namespace qrx {

BVSolverInterface::BVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm,
                                     DpllSolver* dpll)
    : TheorySolver(tm) {
  if (!config->eager) throw error("lazy bv solver not available: set theory.bv.eager");
  auto eager = std::make_unique<bv::eager::EagerBVSolverInterface>(config, tm, dpll);
  listener_ = eager.get();
  engine_ = std::move(eager);
}

BVSolverInterface::~BVSolverInterface() = default;

} // namespace qrx
