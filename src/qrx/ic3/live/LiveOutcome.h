// What a liveness refinement of a counterexample lasso came to, as the
// refiners and the IC3 core's liveness handlers answer it.
#pragma once

#include <cstdint>

namespace qrx::ic3 {

enum class LiveOutcome : std::uint8_t {
  // Something was learnt (predicates, ranking relations, a k-liveness
  // bound): the core drops its obligations and goes on.
  REFINED,
  // The lasso is a real counterexample.
  COUNTEREXAMPLE,
  // Nothing was learnt and the lasso is not confirmed.
  FAILED,
};

} // namespace qrx::ic3
