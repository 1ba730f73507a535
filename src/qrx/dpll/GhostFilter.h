// The ghost filter of the CDCL engine: it records, per literal, the clauses
// it is told (theory lemmas, blocking clauses of all-SAT, clauses of the
// CNF conversion) and answers whether an assignment is a ghost, one that
// no recorded clause needs because every recorded clause containing it was
// already satisfied by another literal. Ghost literals are kept from the
// theory solvers, ghost variables are not branched on, and model
// minimisation drops what the recorded clauses do not need.
//
//   qrx::dpll::GhostFilter g(&engine, true);   // every variable counts
//   g.tell_clause(c);                          // takes a reference
//   g.is_ghost(lit, true);                     // assigned after its clauses were satisfied?
//   g.push_backtrack_point(); ... g.pop_backtrack_point();
//
// Without all_vars only the variables that the theory manager knows as
// theory atoms count; a variable that does not count is never a ghost.
// Clauses told inside a backtrack point leave the filter with its pop.
#pragma once

#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Hashtable.h"

#include <cstdint>
#include <vector>

namespace qrx {

class DpllSolver;

namespace dpll {

class TheoryInterface;

class GhostFilter {
public:
  GhostFilter(DpllSolver* solver, bool all_vars);
  ~GhostFilter();
  GhostFilter(const GhostFilter&) = delete;
  GhostFilter& operator=(const GhostFilter&) = delete;

  void set_theory_manager(TheoryInterface* tm) { theory_manager_ = tm; }
  // Records c under each of its counting literals (one reference per entry).
  void tell_clause(Clause* c);
  // Forgets c; called when the engine removes a theory lemma.
  void retract_lemma(Clause* c);
  void set_never_ghost(int var);
  // The branching test: var counts and every recorded clause of each of
  // its literals has a true literal.
  bool is_ghost(int var) const;
  // The assignment test: every recorded clause of lit was satisfied by
  // another literal assigned before lit's variable.
  bool is_ghost(Lit lit, bool check_never) const;
  // The recorded clauses of lit; null when lit lies beyond the table.
  const std::vector<Clause*>* get_clauses_of(Lit lit) const;

  void push_backtrack_point() {
    undo_.push_back(1);
    told_lits_marks_.push_back(told_lits_.size());
  }
  void pop_backtrack_point();

private:
  bool counts(int var) const;

  DpllSolver* solver_;
  TheoryInterface* theory_manager_ = nullptr;
  bool all_vars_;
  std::vector<std::vector<Clause*>> clauses_of_;
  // Per entry of clauses_of_, the position of the literal that satisfied
  // the clause at the last assignment test (a hint only: any position).
  mutable std::vector<std::vector<std::uint32_t>> satisfier_of_;
  hsh::HashSet<int> never_ghost_;
  hsh::HashSet<Clause*> retracted_;
  hsh::HashSet<Clause*> pop_purge_;
  // 1 starts a backtrack point; an odd word is a clause told inside it
  // (its address with bit 0 set); 2v is variable v made never-ghost.
  std::vector<std::uintptr_t> undo_;
  // The literals under which the clauses told inside the open points were
  // recorded, and where each point's start: a pop takes its clauses out of
  // those literals' lists only.
  std::vector<std::uint32_t> told_lits_;
  std::vector<std::size_t> told_lits_marks_;
};

} // namespace dpll
} // namespace qrx
