#include "qrx/bv/BVSolverInterface.h"

#include "qrx/bv/eager/EagerBVSolverInterface.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"

namespace qrx {

BVSolverInterface::BVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm,
                                     DpllSolver* dpll)
    : TheorySolver(tm) {
  if (!config->eager) {
    auto lazy = std::make_unique<bv::lazy::LazyBVSolverInterface>(config, tm);
    listener_ = lazy.get();
    engine_ = std::move(lazy);
    return;
  }
  auto eager = std::make_unique<bv::eager::EagerBVSolverInterface>(config, tm, dpll);
  listener_ = eager.get();
  engine_ = std::move(eager);
}

BVSolverInterface::~BVSolverInterface() = default;

} // namespace qrx
