// The learnt information every IC3 prover hands on: the clauses of its core.
#include "qrx/ic3/core/IC3CoreProver.h"

#include "qrx/ic3/core/IC3SatLearntInfo.h"

#include <memory>

namespace qrx::ic3 {

void IC3CoreProver::set_learnt_info(LearntInfo* info) {
  set_core_learnt_info(core, info);
}

Prover::LearntInfo* IC3CoreProver::get_learnt_info() {
  return core_learnt_info(core);
}

void set_core_learnt_info(IC3Core& core, Prover::LearntInfo* info) {
  auto* sat = dynamic_cast<IC3SatLearntInfo*>(info);
  if (sat != nullptr) core.set_initial_clauses(&sat->clauses);
}

Prover::LearntInfo* core_learnt_info(IC3Core& core) {
  auto info = std::make_unique<IC3SatLearntInfo>();
  if (!core.get_final_invariant(&info->clauses)) {
    info->clauses.clear();
    const std::size_t n = core.state.frames.size();
    if (n > 0) core.get_all_clauses(&info->clauses, n - 1);
  }
  return info.release();
}

} // namespace qrx::ic3
