#include "qrx/ic3/sat/IC3Sat.h"

#include <memory>

namespace qrx::ic3 {

IC3Sat::IC3Sat(Logger* logger, ModelManager* model, OptionsManager* opts)
    : factory(IC3SolverFactory::get(opts)), initializer(factory, false), cex_handler(factory),
      core(logger, model, opts, &initializer, &model_extractor, &model_generalizer,
           &cube_generalizer, &cex_handler, &cube_blocker, &live_handler, nullptr, nullptr,
           &debugger) {}

void IC3Sat::set_learnt_info(LearntInfo* info) {
  set_core_learnt_info(core, info);
}

Prover::LearntInfo* IC3Sat::get_learnt_info() {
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
