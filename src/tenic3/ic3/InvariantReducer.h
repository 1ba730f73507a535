// Shrinking an inductive invariant that proves a safety property to a
// subset of its clauses that still implies the property and is still
// inductive.
//
//   tenic3::InvariantReducer r(opts, &model);
//   if (r.reduce(prop, clauses)) ...   // clauses now the kept subset, in order
//   tenic3::Stats s = r.get_stats();
//
// Three phases of SAT queries, each on a fresh solver: the clauses needed
// for the property (an unsatisfiable core); the clauses every inductive
// subset containing those must contain (one false clause at a time, under
// an at-most-one constraint); then clauses added along cores until the kept
// set is closed under one transition. A list that does not imply the
// property or is not inductive is refused and kept whole.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tenic3/prover/Prover.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/utils/Hasher.h"
#include "tenic3/utils/Utils.h"

namespace tenic3 {

class Model;
class Options;
struct RLiveData;

class InvariantReducer {
public:
  typedef Prover::Clauses Clauses;
  typedef std::unordered_set<int> ClauseSet; // clause indices

  // The options, the model and the RLive record are not owned and must
  // outlive the reducer. With a record, the clauses need only hold outside
  // its shoal union: every query keeps both states of a transition outside
  // it, and the property may also be met by having no successor outside it
  // (a liveness property is then reduced too). Throws Prover::error when
  // the options name no SAT solver.
  InvariantReducer(const Options& options, Model* model, const RLiveData* rlive = nullptr);

  // Replaces clauses by the kept subset (former order) and answers true;
  // false keeps every clause (literals moved to the model's manager).
  bool reduce(std::uint64_t prop_index, Clauses& clauses);
  bool initial(std::uint64_t prop_index, const Clauses& clauses, ClauseSet& result);
  bool nec(const Clauses& clauses, const ClauseSet& init, ClauseSet& result);
  bool feas(const Clauses& clauses, const ClauseSet& necessary, ClauseSet& result);
  // The formula with every latch replaced by its next-state variable.
  unsigned long next(unsigned long lit);
  Stats get_stats() const;

private:
  void shrink_core(SatSolver& solver, std::unordered_set<SatLit, Hasher>& core);
  void print_clause(const std::vector<unsigned long>& clause) const;

  const Options* options_;
  Model* model_;
  const RLiveData* rlive_;
  SatSolverFactory* factory_;
  std::unordered_map<unsigned long, unsigned long> next_map_;
  int32_t verbosity_;
  double reduction_time_;
  int32_t orig_size_;
  int32_t reduced_size_;
};

} // namespace tenic3
