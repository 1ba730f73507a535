// The liveness module of SMT IC3: the Boolean handler's liveness to safety
// and k-liveness, for infinite-state models.
//
// - live.mode 1: each abstract lasso goes to a LiveRefiner; a spurious one
//   adds the refiner's predicates and ranking relations, and the encoding
//   is rebuilt in the running solver.
// - live.mode 2 (and 3): k-liveness by the Boolean stage variables or by the
//   property's k-liveness counter (live.klive_use_counter); a timed model
//   runs k-zeno: the time bound of the property, scaled by n, must not be
//   exceeded more than k times, and n grows with the time a counterexample
//   reaches (or by live.kzeno_increment when that is positive).
//
// The prover sets the pointers to its other modules before the first proof.
#pragma once

#include "qrx/ic3/live/LiveRefiner.h"
#include "qrx/ic3/sat/IC3SatLiveHandler.h"
#include "qrx/ic3/smt/IC3SmtModules.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class IC3SmtLiveHandler : public IC3SatLiveHandler {
public:
  // The modules it works with; a prover without one of them leaves it null.
  IC3SmtLiveHandler(IC3SmtInitializer* init, IC3SmtCexHandler* cex, IC3SmtModelGeneralizer* mg,
                    IC3SmtCubeGeneralizer* cg)
      : cex_handler(cex), model_generalizer(mg), cube_generalizer(cg), initializer(init) {}
  ~IC3SmtLiveHandler() override;

  void init(IC3State* st) override;
  // Installs the encoding (mode 1) or the next bound (mode 2).
  void operator()() override;
  LiveOutcome operator()(const ProofObligation* po) override;
  int operator()(std::vector<Cube>* trace) override;
  // Under the current k-zeno condition, when there is one.
  void add_new_bad(const Term_* b) override;
  // Permanent constraints of every frame.
  virtual void add_to_trans(const std::vector<const Term_*>& terms);

  // The Boolean stages, or the counter bound K <= k; the new bad term.
  const Term_* increment_klive() override;
  // Raises the k-zeno increment n when it is due, then the k step; the new
  // bad term.
  const Term_* increment_kzeno();
  // Whether the time the current counterexample spends from the last reset
  // of the time start exceeds the bound; t is that time's end value and b
  // the bound (unscaled). False when the trace lacks any of the data.
  bool check_time_bound_violation(QNumber& t, QNumber& b);
  // Encodes the predicates and ranking relations and installs the result.
  void encode_l2s();
  // The base's, or with k-zeno the retired conditions, each false in every
  // state of the main solver.
  Reduction reduction() override;

  IC3SmtCexHandler* cex_handler = nullptr;
  IC3SmtModelGeneralizer* model_generalizer = nullptr;
  IC3SmtCubeGeneralizer* cube_generalizer = nullptr;
  IC3SmtInitializer* initializer = nullptr;
  ModelManager::KLiveData klive_data;
  bool kzeno_first = true;
  QNumber kzeno_increment = 0;
  std::int32_t kzeno_counter = 0;
  const Term_* kzeno_condition = nullptr;
  std::vector<const Term_*> retired_kzeno_conditions; // in the order retired
  std::vector<Cube> cex_trace;
  LiveRefiner* live_refiner = nullptr; // owned
  std::vector<RankRel> rank_rels;
  hsh::HashSet<const Term_*> live_preds;

protected:
  // k-zeno runs when the model is timed and the options ask for it.
  bool use_kzeno() const;

private:
  // The confirmed obligation being answered, while a bound is raised.
  const ProofObligation* current = nullptr;
  // The theory atoms of f (Boolean variables excluded) into live_preds.
  void gather_preds(const Term_* f);
};

} // namespace qrx::ic3
