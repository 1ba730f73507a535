// The liveness module of Boolean IC3 and the base of the liveness modules of
// the other IC3 provers: it turns a liveness property (p eventually holds
// forever) into safety questions for the same core, chosen by live.mode.
//
// - 1, liveness to safety: a LiveEncoder adds its encoding beside the
//   model's formulas and its invariant replaces the property; a
//   counterexample of the encoding is a lasso of the model: the path up to
//   the state before the encoding's bad one, then the state the encoding
//   guessed, which equals the state at the loop index.
// - 2 (and 3, which runs as 2), k-liveness: the property is proved to fail
//   at most K times, K growing by one counter stage per spurious
//   counterexample; only the inner bounded checker (live.klive_use_bmc)
//   confirms a counterexample.
//
// With any other mode the handler sets nothing up, the core checks the
// property's term as an invariant, and a counterexample of it is answered 2
// (a failed refinement).
#pragma once

#include "qrx/ic3/bmc/BmcProver.h"
#include "qrx/ic3/core/IC3Module.h"
#include "qrx/ic3/live/LiveEncoder.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class IC3SatLiveHandler : public IC3LiveHandler {
public:
  IC3SatLiveHandler() = default;
  ~IC3SatLiveHandler() override;
  IC3SatLiveHandler(const IC3SatLiveHandler&) = delete;
  IC3SatLiveHandler& operator=(const IC3SatLiveHandler&) = delete;

  void init(IC3State* st) override;
  void get_counterexample_diverging_vars(std::vector<const Term_*>& vars) override;
  void operator()() override;
  LiveOutcome operator()(const ProofObligation* po) override;
  int operator()(std::vector<Cube>* trace) override;
  void add_stats(Prover::Stats* stats) override;
  const Term_* getnext(const Term_* t) override;
  // Retires the bad-state formula for good and puts b under a new label;
  // the property becomes (not b).
  void add_new_bad(const Term_* b) override;
  // The liveness-to-safety product once an encoding is installed (mode
  // 1); k-liveness adds its stages to the model itself.
  Reduction reduction() override;

  // Steps the inner checker up to the depth; true when a step found a
  // counterexample (of at most that depth). False without
  // live.klive_use_bmc.
  bool check_cex(int depth);
  // One k-liveness stage, in the model and in the main solver; its variable.
  virtual const Term_* increment_klive();
  // A new stage variable with its initial and next values; the model gets
  // its constraints and live_prop becomes (live_prop or sv).
  void increment(const Term_*& sv, const Term_*& init_value, const Term_*& next_value);
  // The stage in the main solver; the new bad states are (not live_prop).
  void add(const Term_* sv, const Term_* sv_next, const Term_* init_value, const Term_* next_value);

  std::int32_t k_at_refine = 0;
  std::int32_t k = 0;
  const Term_* live_prop = nullptr;
  BmcProver* bmc = nullptr;       // owned; the inner bounded checker, when one is made
  LiveEncoder* encoder = nullptr; // owned; the liveness-to-safety encoder of mode 1
  std::vector<Cube> lasso;
  std::int32_t loop_index = -2;

protected:
  // The live.mode the handler runs: 3 runs as 2.
  int mode() const;
  // Puts the encoder's last formulas in the main solver and its invariant
  // in place of the property.
  void install_encoding();
  // a <-> b for Booleans, a = b otherwise.
  const Term_* equiv(const Term_* a, const Term_* b);
  // Closes the lasso of the encoding (the cubes up to the state before the
  // bad one): appends the state the guessed copies name and answers the
  // latest step equal to it with a fairness state from there on, or -2.
  int close_lasso();
};

} // namespace qrx::ic3
