// The record behind the engine's facade: the working model and the system
// the client built, the logger and options, the current prover with the
// outcome of the last proof, and what passes from one prover to the next.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/infrastructure/Logger.h"

#include <cstdint>
#include <memory>

namespace qrx::ic3 {

struct ProverState {
  ProverState(TermManager* tm, const TerminationTest* termination_test)
      : termination_test(termination_test), model(tm), system(tm) {
    logger.enable_section("IC3");
  }

  // Ends the previous prover (keeping its learnt information unless it is
  // kept itself, with bmc.incremental), makes the next one when needed and
  // clears the outcome.
  void reset();

  // The client's termination test (not owned; null: none), the engine's
  // from each proof on.
  const TerminationTest* termination_test;
  ModelManager model;
  Logger logger;
  OptionsManager options;
  int mode = -1;
  std::unique_ptr<Prover> prover;
  bool initialized = false;
  TransitionSystem system;
  Verdict status = Verdict::UNKNOWN; // the last proof's answer
  int current_property = -1;
  Witness witness;
  int loopback = -1;
  // Whether witness and loopback already hold the last answer's witness
  // (built for the check of the answer); reset with the answer.
  bool witness_built = false;
  double total_time = 0;
  std::uint64_t mem_used = 0;
  std::unique_ptr<Prover::LearntInfo> pending_learnt_info;
  const Prover::SearchBoundCallback* search_bound_callback = nullptr;
  Prover::ParamRegionCallback* param_region_callback = nullptr;
};

} // namespace qrx::ic3
