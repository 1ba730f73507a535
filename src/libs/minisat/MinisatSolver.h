// MiniSat's solvers, used as shipped, with the things our engines add to
// their decisions and the solve loop they need:
// - preferred decision variables: they get activities above every other
//   variable, in list order, before the search and again at every restart
//   slice, so that the first unassigned one is decided first (as nearly as
//   MiniSat's activity heuristic allows within one slice);
// - a default polarity for every variable (true first, false first, saved
//   phase, or random), carried by MiniSat's per-variable user polarity;
// - a solve that asks a poll function between slices of the search and ends
//   undetermined (l_Undef) when it answers true, leaving the solver usable;
// - a limit on the propagations of each solve, past which it ends
//   undetermined the same way;
// - variable release as a permanent unit clause (this MiniSat has no
//   release of its own).
//
// Two forms: MinisatSolver over the simplifying Minisat::SimpSolver (its
// variables from newVariable are frozen, so never eliminated), and
// MinisatCoreSolver over the plain Minisat::Solver.
//
//   wardex_minisat::MinisatSolver s;
//   Minisat::Var v = s.newVariable();
//   s.addClause(Minisat::mkLit(v));
//   s.addPreferred(v);
//   s.setDefaultPolarity(Minisat::lbool(true));
//   Minisat::vec<Minisat::Lit> assumptions;
//   Minisat::lbool r = s.solveInterruptible(assumptions);
//
// MiniSat's out-of-memory exception (Minisat::OutOfMemoryException) passes
// through these members.
#pragma once

#include <minisat/core/Solver.h>
#include <minisat/simp/SimpSolver.h>

#include <cstdint>
#include <type_traits>

namespace wardex_minisat {

template <class Base> class PreferringSolver : public Base {
public:
  // MiniSat's l_True, l_False and l_Undef name this type unqualified.
  typedef Minisat::lbool lbool;

  // Answers true when the running solve should stop.
  typedef bool (*PollFun)(void* data);

  // Whether the base eliminates variables (freezing and elimination apply).
  static constexpr bool kSimplifying = std::is_base_of_v<Minisat::SimpSolver, Base>;

  // The number of conflicts between two polls.
  static constexpr int kPollConflicts = 50000;

  PreferringSolver() = default;

  // A decision variable with the default polarity; in the simplifying form
  // frozen, so that later clauses and assumptions may mention it.
  Minisat::Var newVariable();

  // Releases the literal's variable: the literal becomes a permanent unit
  // clause and the caller never mentions the variable again.
  bool releaseVariable(Minisat::Lit l) { return this->addClause(l); }

  // Releases the literal's variable as releaseVariable does. In the
  // simplifying form the problem clauses from position `first` on that hold
  // l, satisfied for good once it is released, are also deleted (for an
  // activation label, `first` may be nClauses() when it was made, as no
  // earlier clause mentions it): propagation
  // no longer visits them. They never propagate or conflict once released,
  // and their count still goes into the learnt-clause limit and the
  // schedule of MiniSat's simplification, so the search is the one it would
  // have been with them kept. Called at decision level 0 (between solves).
  bool releaseScope(Minisat::Lit l, int first);

  // Appends a preferred variable (duplicates allowed; the first occurrence
  // counts); clearPreferred empties the list and keeps its storage. User
  // polarities are not touched by either.
  void addPreferred(Minisat::Var v) { preferred.push(v); }
  void clearPreferred() { preferred.clear(); }
  int nPreferred() const { return preferred.size(); }

  // l_True decides variables true first, l_False false first, l_Undef by
  // their saved phase. Clears the random flag.
  void setDefaultPolarity(lbool value);
  lbool defaultPolarity() const { return default_polarity; }
  // Random decision signs (the default polarity becomes undefined).
  void setRandomPolarity();
  bool randomPolarity() const { return this->rnd_pol; }

  // Whether a satisfiable answer of the simplifying form gives values to
  // eliminated variables too (the default); callers that never ask for
  // them save the work.
  void setExtendModel(bool on) { extend_model = on; }

  void setPoll(PollFun fun, void* data) {
    poll = fun;
    poll_data = data;
  }

  // Each later solve ends undetermined once it has made n propagations
  // (MiniSat checks at its decisions, so it may go a little past); 0 lifts
  // the limit (the default). Below the limit the search is the one it would
  // have been without it.
  void setPropagationLimit(std::int64_t n) { propagation_limit = n > 0 ? n : 0; }

  // Solves under the assumptions, asking the poll function before the
  // search and every kPollConflicts conflicts: l_True, l_False, or l_Undef
  // when it stopped or met its propagation limit. With `simplify` the
  // simplifying form first eliminates
  // variables (keeping the assumptions), as SimpSolver::solve does. The
  // model and the final conflict are MiniSat's.
  lbool solveInterruptible(const Minisat::vec<Minisat::Lit>& assumps, bool simplify = true);

private:
  lbool userPolarity() const;
  // Deletes a problem clause of a released scope (simplifying form).
  void deleteReleased(Minisat::CRef cr);
  void applyPreferred();
  lbool searchLoop();
  bool stopRequested() const { return poll != nullptr && poll(poll_data); }

  Minisat::vec<Minisat::Var> preferred;
  Minisat::vec<char> is_preferred;
  // Problem clauses deleted by releaseScope, and their literals: counted
  // as if they were still there.
  std::int64_t released_clauses = 0;
  lbool default_polarity = l_Undef;
  bool extend_model = true;
  PollFun poll = nullptr;
  void* poll_data = nullptr;
  std::int64_t propagation_limit = 0;
};

extern template class PreferringSolver<Minisat::SimpSolver>;
extern template class PreferringSolver<Minisat::Solver>;

using MinisatSolver = PreferringSolver<Minisat::SimpSolver>;
using MinisatCoreSolver = PreferringSolver<Minisat::Solver>;

} // namespace wardex_minisat
