// Ranking relations of the liveness engines, and the atoms of a formula.
//
//   qrx::ic3::RankRel r{rank, tm->make_number(0)};      // 0 <= rank, rank decreases
//   delta = qrx::ic3::RankRel::update_delta(tm, delta, r.rank);
//   qrx::ic3::gather_atoms(tm, f, atoms, false);          // x <= y of (x <= y) or b
//
// A step into a state s' satisfies a relation with respect to a saved state
// when bound <= rank holds in s' and rank in s' plus a decrement is at most
// rank in the saved state.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"

namespace qrx::ic3 {

struct RankRel {
  const Term_* rank = nullptr;  // an arithmetic term over current-state variables
  const Term_* bound = nullptr; // its lower bound

  // The least of delta and the absolute values of the non-zero numerals of
  // t, divided by 10 (also when t has no numeral). Numerals that cannot be
  // compared with 0 raise the term manager's exception.
  static const Term_* update_delta(TermManager* tm, const Term_* delta, const Term_* t);
};

// Inserts into out every Boolean atom of t: the Boolean terms whose symbol
// is none of true, false, and, or, not, iff, at any depth; Boolean
// constants (variables) only with include_bool_vars. out is not cleared.
void gather_atoms(TermManager* tm, const Term_* t, hsh::HashSet<const Term_*>& out,
                  bool include_bool_vars);

} // namespace qrx::ic3
