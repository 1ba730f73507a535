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
//   release of its own);
// - in the simplifying form, while every variable is frozen, MiniSat's
//   simplification with a backward subsumption check that leaves out what
//   it can tell finds nothing: a clause already checked against every
//   other one and not shortened since is checked only against the clauses
//   made after that check, and not at all when one of its variables is in
//   none of them. The checks it leaves out would all have failed, so the
//   clauses, their order and the searches are MiniSat's own. Simplify
//   through this class (eliminate, solveInterruptible), not through
//   SimpSolver's own solve or eliminate.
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
#include <utility>
#include <vector>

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

  // MiniSat's simplification (SimpSolver::eliminate, which this hides),
  // with the subsumption check above while no variable can be eliminated;
  // the plain form only simplifies.
  bool eliminate(bool turn_off_elim = false);

  // MiniSat's garbage collection, carrying the subsumption check's records
  // to the clauses' new places.
  void garbageCollect() override;

private:
  lbool userPolarity() const;
  // Deletes a problem clause of a released scope (simplifying form).
  void deleteReleased(Minisat::CRef cr);
  void applyPreferred();
  lbool searchLoop();
  bool stopRequested() const { return poll != nullptr && poll(poll_data); }
  // The simplification loop of SimpSolver::eliminate with subsumeBackward
  // for its backward subsumption check, every variable frozen.
  bool eliminateFrozen();
  // SimpSolver::backwardSubsumptionCheck, passing over the scans and the
  // candidates that cannot be subsumed or strengthened.
  bool subsumeBackward();
  // SimpSolver::strengthenClause(cr, l) for a clause of the occurrence
  // list being scanned, l's: cr stays in that list (the scan takes it out).
  bool strengthenInScannedList(Minisat::CRef cr, Minisat::Lit l);
  // Solver::detachClause(cr, true) with the two watchers left in their
  // lists until flushDetached takes off every such watcher in one pass per
  // list (one at a time, each removal shifted the rest of the list:
  // quadratic for a literal watched by a long run of shortened clauses).
  // Nothing may read a watch list in between.
  void detachLater(Minisat::CRef cr);
  void flushDetached();
  void forgetScans();
  // The next tick of the records (past the last one, they start afresh).
  std::uint32_t nextTick();
  // Records the tick for each variable of c.
  void stampVariables(const Minisat::Clause& c, std::uint32_t tick,
                      std::vector<std::uint32_t>& by_var);
  void setRecord(std::vector<std::uint32_t>& by_clause, Minisat::CRef cr, std::uint32_t tick);
  static std::uint32_t record(const std::vector<std::uint32_t>& records, std::uint32_t i) {
    return i < records.size() ? records[i] : 0;
  }
  // Whether a variable of c is in no clause made after tick s.
  bool noneMadeSince(const Minisat::Clause& c, std::uint32_t s) const;
  // The first candidate of a list made after tick s (the list is in the
  // order the clauses were made).
  int firstMadeAfter(std::uint32_t s, const Minisat::vec<Minisat::CRef>& candidates) const;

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
  // The subsumption check's records, as ticks of one clock: by clause
  // reference, the clause's making and its last scan against every clause
  // (0: none since it was made or shortened); by variable, the last making
  // of a clause holding it. The size limit the scans were made under.
  std::vector<std::uint32_t> scanned;
  std::vector<std::uint32_t> created;
  std::vector<std::uint32_t> var_made;
  // Positions of a scanned list's candidates that leave it after the scan.
  std::vector<int> left_list;
  // Watchers detachLater left: (index of the watched list's literal, clause).
  std::vector<std::pair<int, Minisat::CRef>> detached;
  std::uint32_t tick = 0;
  int scan_limit = 0;
};

extern template class PreferringSolver<Minisat::SimpSolver>;
extern template class PreferringSolver<Minisat::Solver>;

using MinisatSolver = PreferringSolver<Minisat::SimpSolver>;
using MinisatCoreSolver = PreferringSolver<Minisat::Solver>;

} // namespace wardex_minisat
