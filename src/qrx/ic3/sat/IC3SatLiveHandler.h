// The liveness module of Boolean IC3: it turns a liveness property into
// safety questions for the same core, by liveness to safety (live.mode 1)
// or by k-liveness (live.mode 2). Neither encoding is available yet: the
// set-up of either throws Prover::error "liveness checking is not available
// yet" (code -1). With any other mode the handler sets nothing up, the core
// checks the property's term as an invariant, and a counterexample of it is
// answered 2 (a failed refinement).
#pragma once

#include "qrx/ic3/bmc/BmcProver.h"
#include "qrx/ic3/core/IC3Module.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class LiveEncoder;

class IC3SatLiveHandler : public IC3LiveHandler {
public:
  IC3SatLiveHandler() = default;
  ~IC3SatLiveHandler() override;

  void init(IC3State* st) override;
  void get_counterexample_diverging_vars(std::vector<const Term_*>& vars) override;
  void operator()() override;
  lbool operator()(const ProofObligation* po) override;
  int operator()(std::vector<Cube>* trace) override;
  void add_stats(Prover::Stats* stats) override;
  const Term_* getnext(const Term_* t) override;
  // Retires the bad-state formula for good and puts b under a new label;
  // the property becomes (not b).
  void add_new_bad(const Term_* b) override;

  std::int32_t k_at_refine = 0;
  std::int32_t k = 0;
  const Term_* live_prop = nullptr;
  BmcProver* bmc = nullptr;       // owned; the inner bounded checker, when one is made
  LiveEncoder* encoder = nullptr; // the liveness-to-safety encoder; none is made yet
  std::vector<Cube> lasso;
  std::int32_t loop_index = -2;
};

} // namespace qrx::ic3
