// A reachability question of the recurrence-based liveness prover, asked of
// an IC3 core that stays alive across questions: from the source state (the
// initial states when empty), can the system reach a state that falsifies
// the target while its successor stays out of the shoals?
//
//   qrx::ic3::RLiveQuery q(&model, 0);
//   q.set_source_state(cube);
//   q.add_shoal(region);            // the query's own record
//   core.set_rlive_query(&q);       // before the first prove
//
// The caller owns the query; it lives as long as the core that holds it.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

class RLiveQuery {
public:
  // Empty source, no shoals, the target the term of property prop_idx.
  RLiveQuery(ModelManager* model, int prop_idx);
  virtual ~RLiveQuery() = default;
  RLiveQuery(const RLiveQuery&) = delete;
  RLiveQuery& operator=(const RLiveQuery&) = delete;

  // Replaces the source state with a copy of the cube.
  virtual void set_source_state(const std::vector<TheoryLit>& cube);
  // The first shoal is kept as it is; later ones are joined by disjunction.
  void add_shoal(const Term_* t);

  ModelManager* model;
  std::vector<TheoryLit> source; // a cube over the state variables; empty: the initial states
  const Term_* shoals = nullptr; // the disjunction of the shoals added, or null
  const Term_* target;           // the property term of the query
  std::int32_t prop_idx;
};

} // namespace qrx::ic3
