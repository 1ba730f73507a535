// The liveness prover that decides a liveness property by chains of
// reachability queries, each answered by an IC3-based invariant checker
// (Boolean IC3 for purely Boolean models in the concrete mode, IC3 with
// implicit abstraction otherwise). Its search is not available yet: prove
// fails with code -1.
//
//   qrx::ic3::RLive p(&logger, &model, &options, qrx::ic3::ProverMode::CONCRETE_IC3);
//   p.prove(0);   // throws Prover::error "rlive is not available yet"
//
// The logger, the model and the options are borrowed and outlive the
// prover.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/prover/ProverMode.h"
#include "qrx/ic3/reduce/RLiveInvarChecker.h"
#include "qrx/infrastructure/Logger.h"

#include <cstdint>

namespace qrx::ic3 {

class RLive : public Prover {
public:
  // Mode 0 needs a purely Boolean model; modes other than 0 and 1 are
  // refused with "rlive invar checker not available for the selected mode: "
  // and the mode.
  RLive(Logger* logger, ModelManager* model, OptionsManager* opts, ProverMode::Mode mode);

  lbool prove(int prop_idx) override;
  // -2 (out untouched) without a counterexample; otherwise its loop index.
  int get_counterexample_trace(Cubes* out) override;
  // The prover gives no invariant.
  bool get_final_invariant(Cubes* out) override {
    (void)out;
    return false;
  }
  // "rlive_num_sequences" ... "rlive_prove_time", counters added up over
  // the prove calls of the object.
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { search_bound_cb = cb; }

  Logger* logger;
  ModelManager* model;
  OptionsManager* options;
  ProverMode::Mode mode;
  // The factory of the reachability checkers; null in the abstraction mode
  // until its checker exists. Static, not owned.
  RLiveInvarCheckerFactory* checker_factory;
  int prop_index = -1;
  const Term_* prop = nullptr;
  Cubes cex;
  int cex_loop = -2;
  const SearchBoundCallback* search_bound_cb = nullptr;
  std::uint64_t num_sequences = 0;
  std::uint64_t num_queries = 0;
  std::uint64_t num_shoals = 0;
  std::uint64_t max_sequence_length = 0;
  std::uint64_t num_liveness_refinements = 0;
  std::uint64_t num_liveness_predicates = 0;
  std::uint64_t num_liveness_rankrels = 0;
  std::uint64_t num_dead_pruning_calls = 0;
  std::uint64_t num_dead_pruning_shoals = 0;
  std::uint64_t num_dead_pruning_blocked = 0;
  double dead_pruning_time = 0;
  double prove_time = 0;
};

} // namespace qrx::ic3
