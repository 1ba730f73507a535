// The liveness module of IC3 with implicit predicate abstraction: the SMT
// handler's k-liveness and k-zeno over the abstraction, and abstract
// liveness to safety.
//
// - live.mode 2 (and 3): each bound the base adds (the counter bound, a
//   stage variable, a k-zeno condition and its scaled time bound) becomes a
//   predicate of the abstraction, so that abstract states show whether they
//   are bad; next-state terms are taken over the abstract next state.
// - live.mode 1: an abstract lasso goes to the initialiser's liveness
//   refiner; a spurious one adds its predicates and ranking relations and
//   the encoding is rebuilt.
//
// The prover sets the initialiser and the counterexample handler before the
// first proof.
#pragma once

#include "qrx/ic3/smt/IC3SmtLiveHandler.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class IC3SmtAbsInitializer;

class IC3SmtAbsLiveHandler : public IC3SmtLiveHandler {
public:
  IC3SmtAbsLiveHandler(IC3SmtAbsInitializer* init, IC3SmtCexHandler* cex)
      : IC3SmtLiveHandler(nullptr, cex, nullptr, nullptr), initializer(init) {}
  // With live.mode 2 the first bound.
  void operator()() override;
  // 0: refined (a bound raised or predicates added), 1: a real
  // counterexample; in mode 1 the liveness refiner's answer; 2 otherwise.
  LiveOutcome operator()(const ProofObligation* po) override;
  // In mode 1 the lasso of the initializer's liveness refiner.
  int operator()(std::vector<Cube>* trace) override;
  // The abstract copy of t's next-state version.
  const Term_* getnext(const Term_* t) override;
  // Permanent in the main solver as given; the model and the refiner get
  // them over the concrete next state.
  void add_to_trans(const std::vector<const Term_*>& terms) override;
  // The stage variables also join the refiner's concrete system.
  const Term_* increment_klive() override;
  // In mode 1 the product of the initialiser's encoder, over the concrete
  // next state.
  Reduction reduction() override;

  // One k-liveness bound; its atom becomes a predicate.
  void handle_klive();
  // One k-zeno step; its atoms (and a new condition with its scaled bound)
  // become predicates and the refiner checks the guarded property.
  void handle_kzeno();

  std::int32_t num_live_refinements = 0;
  double live_refinement_time = 0;
  IC3SmtAbsInitializer* initializer = nullptr; // not owned; hides the SMT one, left null

private:
  // Predicates for the refiner and the abstraction.
  void add_predicates(const std::vector<const Term_*>& preds);
};

} // namespace qrx::ic3
