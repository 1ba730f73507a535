// IC3 over SMT terms for models that are not purely Boolean (linear integer
// and real arithmetic): the IC3 core with the SMT modules. A predecessor is
// widened into a cube by the SMT preimage, a blocked cube by interpolation,
// and the main solver works on the theory atoms of the model and of every
// cube it produces.
//
//   qrx::ic3::IC3Smt p(&logger, &model, &options);
//   if (p.prove(0) == qrx::ic3::Verdict::HOLDS) p.get_final_invariant(&clauses);
//   else p.get_counterexample_trace(&trace);   // x = 3, b <-> true, ... per step
//
// The logger, the model and the options are borrowed and outlive the
// prover.
#pragma once

#include "qrx/ic3/core/IC3Core.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/core/IC3CoreProver.h"
#include "qrx/ic3/sat/IC3Sat.h"
#include "qrx/ic3/smt/IC3SmtLiveHandler.h"
#include "qrx/ic3/smt/IC3SmtModules.h"

namespace qrx::ic3 {

// "num_smt_generalizations", "smt_generalization_time", "num_smt_preimages",
// "smt_preimage_time", appended.
void add_smt_stats(Prover::Stats& s, const IC3SmtCubeGeneralizer& cube_generalizer,
                   const IC3SmtModelGeneralizer& model_generalizer);

// The modules of IC3Smt, linked to the initialiser's atom set.
struct IC3SmtModuleSet {
  explicit IC3SmtModuleSet(OptionsManager* opts);

  IC3SolverFactory* factory;
  IC3SmtInitializer initializer;
  IC3SmtModelExtractor model_extractor;
  IC3SmtModelGeneralizer model_generalizer;
  IC3SmtCubeGeneralizer cube_generalizer;
  IC3SmtCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  IC3SmtLiveHandler live_handler;
  IC3SmtDebugger debugger;
};

class IC3Smt : public IC3SmtModuleSet, public IC3CoreProver {
public:
  IC3Smt(Logger* logger, ModelManager* model, OptionsManager* opts);

  // The core's figures, then "num_smt_generalizations",
  // "smt_generalization_time", "num_smt_preimages", "smt_preimage_time".
  Stats get_stats() override;
};

} // namespace qrx::ic3
