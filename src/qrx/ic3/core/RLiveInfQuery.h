// The query of the recurrence-based liveness prover: the reachability
// question of RLiveQuery with what the liveness search has learnt so far,
// its abstraction predicates, its ranking relations and the variables of the
// well-founded-relation encoding that rules out loops along which a ranking
// relation decreases.
//
//   qrx::ic3::RLiveInfQuery q(&model, &opts, 0);   // preds: atoms of init and the property
//   q.set_source_state(cube);                       // with "not .wf_saved" once it exists
//
// The query borrows the model and the options; it lives for one prove.
#pragma once

#include "qrx/ic3/core/RLiveQuery.h"
#include "qrx/ic3/live/RankRel.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Hashtable.h"

#include <vector>

namespace qrx::ic3 {

class RLiveInfQuery : public RLiveQuery {
public:
  RLiveInfQuery(ModelManager* model, OptionsManager* options, int index);

  // The cube, then the negative literal of wf_saved when it exists: a query
  // from a reached state starts with nothing saved.
  void set_source_state(const std::vector<TheoryLit>& cube) override;

  OptionsManager* options;
  const Term_* wf_saved = nullptr; // ".wf_saved", null until the first refinement
  const Term_* delta = nullptr;    // decrease of rational ranks, null until needed
  hsh::HashMap<const Term_*, const Term_*> saved_copies; // state variable to its ".saved." copy
  hsh::HashSet<const Term_*> aux_vars;                   // wf_saved and the copies
  hsh::HashSet<const Term_*> preds;                      // abstraction predicates of the search
  std::vector<RankRel> rankrels;                         // learnt relations, in order
  hsh::HashSet<const Term_*> bool_statevars;             // the model's Boolean state variables
};

} // namespace qrx::ic3
