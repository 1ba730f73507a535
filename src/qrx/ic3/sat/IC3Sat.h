// IC3 for models whose state is purely Boolean: the IC3 core with the
// Boolean modules (unsat-core model generalisation, every level-0
// obligation a real counterexample).
//
//   qrx::ic3::IC3Sat p(&logger, &model, &options);
//   if (p.prove(0) == 0) p.get_final_invariant(&clauses);
//   else p.get_counterexample_trace(&trace);
//
// The logger, the model and the options are borrowed and outlive the
// prover. In recurrence mode (set_rlive_query before the first prove) the
// prover answers many queries with one core.
#pragma once

#include "qrx/ic3/core/IC3Core.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/sat/IC3SatLearntInfo.h"
#include "qrx/ic3/sat/IC3SatLiveHandler.h"
#include "qrx/ic3/sat/IC3SatModules.h"

namespace qrx::ic3 {

class IC3Sat : public Prover {
public:
  IC3Sat(Logger* logger, ModelManager* model, OptionsManager* opts);
  ~IC3Sat() override = default;

  lbool prove(int prop_idx) override { return core.prove(prop_idx); }
  int get_counterexample_trace(Cubes* out) override { return core.get_counterexample_trace(out); }
  bool get_final_invariant(Cubes* out) override { return core.get_final_invariant(out); }
  Stats get_stats() override { return core.get_stats(); }
  void set_search_bound_callback(const SearchBoundCallback* cb) override {
    core.set_search_bound_callback(cb);
  }
  // Takes the info's clauses for frame 1 of the next proof.
  void set_learnt_info(LearntInfo* info) override;
  // The invariant, else the clauses of the last frame; owned by the caller.
  LearntInfo* get_learnt_info() override;

  void set_rlive_query(const RLiveQuery* q) { core.set_rlive_query(q); }
  void add_rlive_shoal(const Term_* shoal) { core.add_rlive_shoal(shoal); }

  IC3SolverFactory* factory;
  IC3SatInitializer initializer;
  IC3SatModelExtractor model_extractor;
  IC3SatModelGeneralizer model_generalizer;
  IC3SatCubeGeneralizer cube_generalizer;
  IC3SatCexHandler cex_handler;
  IC3SatCubeBlocker cube_blocker;
  IC3SatLiveHandler live_handler;
  IC3SatDebugger debugger;
  IC3Core core; // declared last: destroyed before the modules
};

// The learnt information of a core (its invariant, else the clauses of its
// last frame; owned by the caller), and the clauses of one handed to a core
// for frame 1 of its next proof. Shared by the IC3 provers.
Prover::LearntInfo* core_learnt_info(IC3Core& core);
void set_core_learnt_info(IC3Core& core, Prover::LearntInfo* info);

} // namespace qrx::ic3
