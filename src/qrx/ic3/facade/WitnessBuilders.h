// The witness builders the engine's facade puts at the front of the model's
// chain: a counterexample leaves the engine either re-expressed through the
// abstraction predicates the client declared, or cut down to what the client
// declared or used and checked by a replay in a private solver.
//
//   model.add_witness_builder(new AbstractWitnessBuilder(ts.get_predicates()), true);
//   model.add_witness_builder(
//       new VisibleVarsWitnessBuilder(&mode, &options, &ts.get_visible_vars(),
//                                     &ts.get_visible_functions(), &ts.get_statevars()),
//       true);
//
// Both act on counterexamples only (a property found violated): an invariant
// passes unchanged and build answers false. Neither changes the loop index.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/ic3/options/OptionsManager.h"

#include <utility>
#include <vector>

namespace qrx::ic3 {

// Each step becomes the predicates that its assignments decide, positive
// when they evaluate to true, negative when to false, in identifier order.
class AbstractWitnessBuilder : public PropertyWitnessBuilder {
public:
  // A copy of the predicates: those declared later are not seen.
  explicit AbstractWitnessBuilder(const std::vector<const Term_*>& predicates)
      : predicates_(predicates) {}
  bool build(ModelManager* model, Property* prop, Witness& witness, int& loop) override;

private:
  std::vector<const Term_*> predicates_; // sorted by identifier at the first build
};

// Keeps the literals over visible terms, replays the counterexample step by
// step against init and trans ("invalid counterexample" when a step cannot
// be taken), gives every declared state variable a step leaves open the
// value of the replay's model, and removes literals about inputs from the
// last step. In BMC mode nothing is replayed. Everything it points to
// belongs to the facade and outlives it; it is read at every build, so what
// the client adds after initialisation is seen.
class VisibleVarsWitnessBuilder : public PropertyWitnessBuilder {
public:
  using StateVars = std::vector<std::pair<const Term_*, const Term_*>>;

  VisibleVarsWitnessBuilder(const int* mode, OptionsManager* options,
                            const TransitionSystem::TermSet* visible_vars,
                            const TransitionSystem::SymbolSet* visible_symbols,
                            const StateVars* state_vars)
      : mode_(mode), options_(options), visible_vars_(visible_vars),
        visible_symbols_(visible_symbols), state_vars_(state_vars) {}
  bool build(ModelManager* model, Property* prop, Witness& witness, int& loop) override;

private:
  const int* mode_; // the facade's mode, -1 before initialisation
  OptionsManager* options_;
  const TransitionSystem::TermSet* visible_vars_;
  const TransitionSystem::SymbolSet* visible_symbols_;
  const StateVars* state_vars_;
};

} // namespace qrx::ic3
