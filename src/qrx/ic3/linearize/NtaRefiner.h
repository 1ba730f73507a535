// The transcendental part of the linearisation refiner. Only its
// pass-through exists: it never requires refinement, and the prover refuses
// models with transcendental functions before it is asked.
#pragma once

#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Logger.h"

#include <cstddef>

namespace qrx::ic3 {

class LinearizationRefiner;

class NtaRefiner {
public:
  NtaRefiner(Logger* logger, OptionsManager* options, LinearizationRefiner* owner)
      : logger(logger), options(options), owner(owner) {}

  void init() {}
  bool requires_refinement() const { return false; }
  void add_starting_lemma(std::size_t) {}
  bool smt_refine(std::size_t) { return false; }
  bool try_check_sat(std::size_t, bool) { return false; }
  void print_stats() {}

  Logger* logger;
  OptionsManager* options;
  LinearizationRefiner* owner;
};

} // namespace qrx::ic3
