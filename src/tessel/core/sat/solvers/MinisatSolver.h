// MiniSat's simplifying solver, used as shipped, with the two things our
// engines add to its decisions and the solve loop they need:
// - preferred decision variables: before each solve they get activities
//   above every other variable, in list order, so that the first unassigned
//   one is decided first;
// - a default polarity for every variable (true first, false first, saved
//   phase, or random), carried by MiniSat's per-variable user polarity;
// - a solve that asks a poll function between slices of the search and ends
//   undetermined (l_Undef) when it answers true, leaving the solver usable.
//
//   MinisatSolver s;
//   Minisat::Var v = s.newVariable();              // frozen: never eliminated
//   s.addClause(Minisat::mkLit(v));
//   s.addPreferred(v);
//   s.setDefaultPolarity(Minisat::lbool(true));
//   Minisat::vec<Minisat::Lit> assumptions;
//   Minisat::lbool r = s.solveInterruptible(assumptions);
//
// MiniSat's out-of-memory exception (Minisat::OutOfMemoryException) passes
// through these members; the C wrapper beside this class catches it.
#pragma once

#include <minisat/simp/SimpSolver.h>

class MinisatSolver : public Minisat::SimpSolver {
public:
  // MiniSat's l_True, l_False and l_Undef name this type unqualified.
  typedef Minisat::lbool lbool;

  // Answers true when the running solve should stop.
  typedef bool (*PollFun)(void* data);

  // The number of conflicts between two polls.
  static constexpr int kPollConflicts = 50000;

  MinisatSolver() = default;

  // A decision variable with the default polarity, frozen so that later
  // clauses and assumptions may mention it.
  Minisat::Var newVariable();

  // Releases the literal's variable: the literal becomes a permanent unit
  // clause and the caller never mentions the variable again (this MiniSat
  // has no release of its own).
  bool releaseVariable(Minisat::Lit l) { return addClause(l); }

  // Appends a preferred variable (duplicates allowed; the first occurrence
  // counts); clearPreferred empties the list.
  void addPreferred(Minisat::Var v);
  void clearPreferred();
  int nPreferred() const { return preferred.size(); }

  // l_True decides variables true first, l_False false first, l_Undef by
  // their saved phase. Clears the random flag.
  void setDefaultPolarity(lbool value);
  lbool defaultPolarity() const { return default_polarity; }
  // Random decision signs (the default polarity becomes undefined).
  void setRandomPolarity();
  bool randomPolarity() const { return rnd_pol; }

  void setPoll(PollFun fun, void* data) {
    poll = fun;
    poll_data = data;
  }

  // Solves under the assumptions with simplification, as SimpSolver::solve
  // does, asking the poll function before the search and every
  // kPollConflicts conflicts: l_True, l_False, or l_Undef when it stopped.
  // The model and the final conflict are MiniSat's.
  lbool solveInterruptible(const Minisat::vec<Minisat::Lit>& assumps);

private:
  lbool userPolarity() const;
  void applyPreferred();
  lbool searchLoop();
  bool stopRequested() const { return poll != nullptr && poll(poll_data); }

  Minisat::vec<Minisat::Var> preferred;
  lbool default_polarity = l_Undef;
  PollFun poll = nullptr;
  void* poll_data = nullptr;
};
