// Shrinks an inductive invariant (clauses over the state variables) to a
// subset, in the given order, that is still inductive and still implies the
// property. Three steps, each with a solver of its own: N0, the clauses that
// exclude the bad states; NEC, the clauses without which a clause already
// kept would not be inductive; FEAS, an inductive set containing NEC.
//
//   qrx::ic3::InvariantReducer r(&model, &options, &logger);
//   if (r.reduce(0, clauses, nullptr)) ...   // clauses reduced in place
//
// With a recurrence query the target is the query's, and the consecution
// checks are restricted to states (and successors) outside its shoals.
// ic3core.reduce_inv 2 or more minimises every unsat core by deletion; 1
// only trims it by solving again.
//
// Not tenic3::InvariantReducer: that one reduces AIG invariants.
#pragma once

#include "qrx/ic3/core/RLiveQuery.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qrx::ic3 {

// The term of a clause: the disjunction, from false in literal order, of its
// literals (each its atom, or the atom's negation).
const Term_* clause_term(TermManager* tm, const std::vector<TheoryLit>& clause);

class InvariantReducer {
public:
  using Clause = std::vector<TheoryLit>;
  using IndexSet = hsh::HashSet<std::uint64_t>; // clause indices

  InvariantReducer(ModelManager* model, OptionsManager* opts, Logger* logger);

  // Reduces inv in place and answers true; answers false and leaves inv
  // unchanged when the property's kind does not match the query (an
  // invariant property without one, any other kind with one), when the
  // clauses do not exclude the bad states, or when they are not inductive.
  bool reduce(int prop_idx, std::vector<Clause>& inv, const RLiveQuery* q);
  // The clauses needed to exclude the bad states; false when they do not.
  bool initial(int prop_idx, const std::vector<Clause>& inv, IndexSet& n0);
  // The clauses the consecution of N0 needs, N0 included; false when a
  // clause fails after one step although every clause holds before it (the
  // input is not inductive).
  bool nec(const std::vector<Clause>& inv, const IndexSet& n0, IndexSet& out);
  // An inductive set containing nec_set; false when the input is not inductive.
  bool feas(const std::vector<Clause>& inv, const IndexSet& nec_set, IndexSet& out);

  ModelManager* model;
  OptionsManager* opts;
  Logger* logger;
  IC3SolverFactory* factory;
  const RLiveQuery* query = nullptr;

private:
  std::unique_ptr<IC3SatSolver> new_solver();
  // After an unsatisfiable solve under assumptions: out receives the
  // negations of a reduced subset of them that is still unsatisfiable.
  // Elements are tried in assumption order, so the result does not depend
  // on where terms live in memory.
  void reduce_core(IC3SatSolver* solver, const std::vector<TheoryLit>& assumptions,
                   hsh::HashSet<TheoryLit>& out, bool minimise);
  const Term_* clause_term(const Clause& c) {
    return ic3::clause_term(model->get_term_manager(), c);
  }
  // With a query with shoals s: (not s) and its next-state copy.
  void add_shoal_constraints(IC3SatSolver* solver);
};

} // namespace qrx::ic3
