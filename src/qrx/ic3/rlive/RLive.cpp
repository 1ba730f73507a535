#include "qrx/ic3/rlive/RLive.h"

#include "qrx/ic3/reduce/SatRLiveInvarChecker.h"
#include "qrx/infrastructure/Exception.h"

#include <string>

namespace qrx::ic3 {

namespace {

// The checker factory of the mode; throws where the mode has none.
RLiveInvarCheckerFactory* checker_factory_of(ModelManager* model, ProverMode::Mode mode) {
  static SatRLiveInvarCheckerFactory sat;
  if (mode == ProverMode::CONCRETE_IC3 && model->is_boolean_only()) return &sat;
  // The checker over implicit abstraction is not available yet; prove
  // refuses every call meanwhile.
  if (mode == ProverMode::IMPLICIT_ABSTRACTION) return nullptr;
  throw qrx::Exception("rlive invar checker not available for the selected mode: " +
                       std::to_string(static_cast<int>(mode)));
}

} // namespace

RLive::RLive(Logger* logger, ModelManager* model, OptionsManager* opts, ProverMode::Mode mode)
    : logger(logger), model(model), options(opts), mode(mode),
      checker_factory(checker_factory_of(model, mode)) {}

lbool RLive::prove(int prop_idx) {
  prop_index = prop_idx;
  throw Prover::error("rlive is not available yet", -1);
}

int RLive::get_counterexample_trace(Cubes* out) {
  if (cex.empty()) return -2;
  if (out != &cex) *out = cex;
  return cex_loop;
}

Prover::Stats RLive::get_stats() {
  Stats s;
  add_stat(s, "rlive_num_sequences", static_cast<unsigned long>(num_sequences));
  add_stat(s, "rlive_num_queries", static_cast<unsigned long>(num_queries));
  add_stat(s, "rlive_num_shoals", static_cast<unsigned long>(num_shoals));
  add_stat(s, "rlive_max_sequence_length", static_cast<unsigned long>(max_sequence_length));
  add_stat(s, "rlive_num_liveness_refinements",
           static_cast<unsigned long>(num_liveness_refinements));
  add_stat(s, "rlive_num_liveness_predicates", static_cast<unsigned long>(num_liveness_predicates));
  add_stat(s, "rlive_num_liveness_rankrels", static_cast<unsigned long>(num_liveness_rankrels));
  add_stat(s, "rlive_num_dead_pruning_calls", static_cast<unsigned long>(num_dead_pruning_calls));
  add_stat(s, "rlive_num_dead_pruning_shoals", static_cast<unsigned long>(num_dead_pruning_shoals));
  add_stat(s, "rlive_num_dead_pruning_blocked",
           static_cast<unsigned long>(num_dead_pruning_blocked));
  add_stat(s, "rlive_dead_pruning_time", dead_pruning_time);
  add_stat(s, "rlive_prove_time", prove_time);
  return s;
}

} // namespace qrx::ic3
