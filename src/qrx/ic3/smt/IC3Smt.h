// IC3 over SMT terms for models that are not purely Boolean (linear integer
// and real arithmetic): the IC3 core with the SMT modules. A predecessor is
// widened into a cube by the SMT preimage, a blocked cube by interpolation,
// and the main solver works on the theory atoms of the model and of every
// cube it produces.
//
//   qrx::ic3::IC3Smt p(&logger, &model, &options);
//   if (p.prove(0) == 0) p.get_final_invariant(&clauses);
//   else p.get_counterexample_trace(&trace);   // x = 3, b <-> true, ... per step
//
// The logger, the model and the options are borrowed and outlive the
// prover.
#pragma once

#include "qrx/ic3/core/IC3Core.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/sat/IC3Sat.h"
#include "qrx/ic3/smt/IC3SmtLiveHandler.h"
#include "qrx/ic3/smt/IC3SmtModules.h"

namespace qrx::ic3 {

// "num_smt_generalizations", "smt_generalization_time", "num_smt_preimages",
// "smt_preimage_time", appended.
void add_smt_stats(Prover::Stats& s, const IC3SmtCubeGeneralizer& cube_generalizer,
                   const IC3SmtModelGeneralizer& model_generalizer);

class IC3Smt : public Prover {
public:
  IC3Smt(Logger* logger, ModelManager* model, OptionsManager* opts);
  ~IC3Smt() override = default;

  lbool prove(int prop_idx) override { return core.prove(prop_idx); }
  int get_counterexample_trace(Cubes* out) override { return core.get_counterexample_trace(out); }
  bool get_final_invariant(Cubes* out) override { return core.get_final_invariant(out); }
  // The core's figures, then "num_smt_generalizations",
  // "smt_generalization_time", "num_smt_preimages", "smt_preimage_time".
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override {
    core.set_search_bound_callback(cb);
  }
  // Takes the info's clauses for frame 1 of the next proof.
  void set_learnt_info(LearntInfo* info) override;
  // The invariant, else the clauses of the last frame; owned by the caller.
  LearntInfo* get_learnt_info() override;

  IC3SolverFactory* factory;
  IC3SmtInitializer initializer;
  IC3SmtModelExtractor model_extractor;
  IC3SmtModelGeneralizer model_generalizer;
  IC3SmtCubeGeneralizer cube_generalizer;
  IC3SmtCexHandler cex_handler;
  IC3SmtCubeBlocker cube_blocker;
  IC3SmtLiveHandler live_handler;
  IC3SmtDebugger debugger;
  IC3Core core; // declared last: destroyed before the modules
};

} // namespace qrx::ic3
