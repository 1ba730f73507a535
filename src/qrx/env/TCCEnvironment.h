// The incremental theory-consistency checker: whether a stack of
// constraint literals is consistent with a fixed background formula, asked
// again and again as literals are assumed and undone. It runs a private
// environment over the caller's term manager and hands the assumed literals
// to its CDCL engine as assumptions; `check` lets propagation and the
// theory checks decide (no branching on the constraint variables), `solve`
// may branch. On an inconsistent answer it names one assumed constraint as
// the caller gave it.
//
//   qrx::TCCEnvironment tcc(&env);
//   tcc.add_constraint(x_le_0);
//   tcc.assume(x_le_0, true);
//   const qrx::Term_* blamed = nullptr;
//   tcc.check(&blamed);          // 1 consistent, 0 inconsistent
//   tcc.undo(x_le_0);
#pragma once

#include "qrx/env/Environment.h"

#include <memory>
#include <vector>

namespace qrx {

class TCCEnvironment {
public:
  // Over env's term manager, with top-level propagation, proofs,
  // interpolation and unsat cores switched off; env must outlive it.
  explicit TCCEnvironment(const Environment* env);
  ~TCCEnvironment();
  TCCEnvironment(const TCCEnvironment&) = delete;
  TCCEnvironment& operator=(const TCCEnvironment&) = delete;

  // Registers a constraint (possibly negated); the engine gets a variable
  // for its atom.
  void add_constraint(const Term_* t);
  // Adds to the background formula.
  void assert_formula(const Term_* f);
  // Assumes t (possibly negated) with the value; an atom without a variable
  // is registered first.
  void assume(const Term_* t, bool value);
  // Withdraws the most recent assumption on t's atom and everything assumed
  // after it (everything when t was never assumed).
  void undo(const Term_* t);
  void undo_all();
  // 1 consistent, 0 inconsistent with *blamed (when given) the constraint
  // blamed, or left alone when none can be named.
  int check(const Term_** blamed);
  int solve(const Term_** blamed);
  // The value of t in the last satisfiable answer: l_True, l_False or
  // l_Undef.
  lbool get_value(const Term_* t) const;
  void enable_dpll_branching(bool on);

private:
  // t without its negations, and how many there were.
  const Term_* atom_of(const Term_* t, int* negations) const;
  int var_of(const Term_* atom) const;
  // *blamed (when given) = the constraint as the caller gave atom; nothing
  // for a null atom.
  void blame(const Term_* atom, const Term_** blamed) const;
  DpllSolver* engine() const { return env_->get_dpll_solver(); }

  Configuration config_;
  std::unique_ptr<Environment> env_;
  std::vector<dpll::Lit> assumptions_;
  hsh::HashMap<const Term_*, const Term_*> atoms_;
  std::size_t consistent_ = 0;
  std::vector<const Term_*> asserted_;
};

} // namespace qrx
