// The IC3 core in recurrence mode: level 0 is the set of states one step
// after the query's source state outside the shoals, and a predecessor found
// there that the source does not reach so is excluded from level 0 for good.
#include "qrx/ic3/core/IC3Core.h"

#include "qrx/ic3/core/RLiveQuery.h"

namespace qrx::ic3 {

void IC3Core::add_rlive_shoal(const Term_* shoal) {
  // Kept for a fresh start (a new source state); a core not started yet
  // takes them when it starts.
  rlive_shoals.push_back(shoal);
  if (initialized) initializer->add_shoal_constraints(shoal);
}

IC3Core::BlockingOutcome IC3Core::rlive_block_source(const Cube& s, const Cube& c, int level,
                                                     Cube* out, int* out_level, bool model_wanted,
                                                     ProofObligation* o) {
  auto& as = state.assumptions;
  as.clear();
  as.push_back(~state.init_label);
  as.push_back(~state.bad_label);
  as.push_back(state.trans_label);
  if (!state.shoal_label.is_null()) as.push_back(~state.shoal_label);
  // A step into a shoal leads nowhere the frames speak of. A source inside
  // the shoals (all of whose successors the shoals of the recurrence prover
  // then hold) thus has an empty level 0, also when the predicates cannot
  // tell its successors from the states outside the shoals.
  if (!state.shoal_next_label.is_null()) as.push_back(state.shoal_next_label);
  state.assume_labels_off(as, state.labels.size());
  const Cube& src = state.rlive_query->source;
  as.insert(as.end(), src.begin(), src.end());
  Cube sp;
  sp.reserve(s.size());
  for (TheoryLit l : s)
    sp.push_back(primed(l));
  as.insert(as.end(), sp.begin(), sp.end());
  if (state.solve(as, false)) {
    if (out != nullptr && model_wanted) {
      out->clear();
      Cube inputs;
      extract_model(-1, out, &inputs);
      *out_level = level;
    }
    return BlockingOutcome::PREDECESSOR;
  }
  hsh::HashSet<TheoryLit> core;
  state.solver->get_unsat_core(core);
  Cube r;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (core.count(~sp[i]) != 0) r.push_back(s[i]);
  if (r.empty()) r = s;
  std::sort(r.begin(), r.end(), cube_lt);
  state.solver->begin_perm_clauses();
  FrameCube f(r);
  add_frame_clause(0, f);
  state.solver->end_perm_clauses();
  return try_blocking(c, level, out, out_level, model_wanted, o);
}

} // namespace qrx::ic3
