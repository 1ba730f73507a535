// The record of one run of the RLive liveness engine that the IC3 engines
// in RLive mode and the invariant reducer read: the state the current
// reachability question starts from and the union of the shoals found so
// far (sets of states from which no fair state is reachable any more).
//
//   tenic3::RLiveData data(&options, model.aig_mgr);
//   ic3.set_rlive(data);                 // data must outlive ic3
//   data.shoals = aig.aig_or(data.shoals, shoal);
//   ic3.add_rlive_shoal(shoal);
#pragma once

#include "tenic3/aig/AigManager.h"
#include "tenic3/aig/BddBridge.h"

#include <vector>

namespace tenic3 {

class Options;

struct RLiveData {
  RLiveData(const Options* opts, AigManager* manager)
      : options(opts), aig(manager), bdd(0), encoder(&bdd, manager), shoals(manager->aig_false()) {}
  RLiveData(const RLiveData&) = delete;
  RLiveData& operator=(const RLiveData&) = delete;

  const Options* options;             // the RLive engine's options
  AigManager* aig;                    // the model's manager: every formula below lives there
  BDDManager bdd;                     // for the simplification of the shoal union
  BDDAigEncoder encoder;              // between aig and bdd
  std::vector<unsigned long> reached; // empty: start from the initial states
  unsigned long shoals;               // the disjunction of every shoal found (false at first)
};

} // namespace tenic3
