// IC3 for models whose state is purely Boolean: the IC3 core with the
// Boolean modules (unsat-core model generalisation, every level-0
// obligation a real counterexample).
//
//   qrx::ic3::IC3Sat p(&logger, &model, &options);
//   if (p.prove(0) == qrx::ic3::Verdict::HOLDS) p.get_final_invariant(&clauses);
//   else p.get_counterexample_trace(&trace);
//
// The logger, the model and the options are borrowed and outlive the
// prover. In recurrence mode (set_rlive_query before the first prove) the
// prover answers many queries with one core.
#pragma once

#include "qrx/ic3/core/IC3Core.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/core/IC3CoreProver.h"
#include "qrx/ic3/core/IC3SatLearntInfo.h"
#include "qrx/ic3/sat/IC3SatLiveHandler.h"
#include "qrx/ic3/sat/IC3SatModules.h"

namespace qrx::ic3 {

// The modules of IC3Sat.
struct IC3SatModuleSet {
  explicit IC3SatModuleSet(OptionsManager* opts);

  IC3SolverFactory* factory;
  IC3SatInitializer initializer;
  IC3SatModelExtractor model_extractor;
  IC3SatModelGeneralizer model_generalizer;
  IC3SatCubeGeneralizer cube_generalizer;
  IC3SatCexHandler cex_handler;
  IC3SatCubeBlocker cube_blocker;
  IC3SatLiveHandler live_handler;
  IC3SatDebugger debugger;
};

class IC3Sat : public IC3SatModuleSet, public IC3CoreProver {
public:
  IC3Sat(Logger* logger, ModelManager* model, OptionsManager* opts);
};

} // namespace qrx::ic3
