// What the CDCL engine asks of the theories during a search: the engine
// holds one (the theory manager, which the solver environment sets with
// DpllSolver::set_theory_manager) and calls it at every step of DPLL(T).
// The theories stand above the engine, so the engine knows them only
// through this interface.
//
//   class Manager final : public qrx::dpll::TheoryInterface { ... };
//   engine.set_theory_manager(&manager);
//
// Variables are engine variables; a theory atom is a variable the theories
// were told about with tell_atom and did not call purely Boolean.
#pragma once

#include "qrx/dpll/Clause.h"

#include <vector>

namespace qrx {

class Term_;

namespace dpll {

namespace proof {
class TheoryProof;
}

class TheoryInterface {
public:
  // Atoms: a new variable with a term, and its removal.
  virtual void tell_atom(const Term_* atom, int var) = 0;
  virtual void retract_atom(const Term_* atom, int var) = 0;
  // An atom told earlier (a lemma's, whose terms the theories may not have
  // looked at) that an input clause or an assumption now holds.
  virtual void input_atom(const Term_* atom, int var) = 0;
  virtual bool is_theory_var(int var) const = 0;

  // Levels and scopes; cancel_until answers false when equalities found
  // while backtracking were rejected.
  virtual void new_decision_level() = 0;
  virtual bool cancel_until(int level) = 0;
  virtual void push_backtrack_point() = 0;
  virtual void pop_backtrack_point() = 0;

  // Assignments, checks and their conflicts (literals all true).
  virtual void do_assume(Lit lit, bool from_trail) = 0;
  virtual bool check_approx() = 0;
  virtual bool check_complete() = 0;
  virtual bool conflict() const = 0;
  virtual void get_conflict(std::vector<Lit>& out) = 0;

  // The theory sides of a conflict, an implied literal and a lemma: new
  // nodes with one reference for the caller.
  virtual proof::TheoryProof* get_conflict_proof() = 0;
  virtual proof::TheoryProof* get_implied_proof(Lit lit) = 0;
  virtual proof::TheoryProof* get_lemma_proof(unsigned id) = 0;

  // Implied literals (lit_Undef when no more) and their explanations.
  virtual Lit get_next_implied() = 0;
  virtual bool get_explanation(Lit lit, bool needed, std::vector<Lit>& out) = 0;

  // Lemmas, identified by numbers from 1.
  virtual bool has_lemmas() = 0;
  virtual unsigned get_lemma(std::vector<Lit>& out, bool* tell_ghost, bool* permanent) = 0;
  virtual void retract_lemma(unsigned id) = 0;

  // Models: a level >= 0 to backjump to, or negative when the Boolean
  // model stands; then the theories build theirs.
  virtual int boolean_model_found() = 0;
  virtual void build_model() = 0;

protected:
  TheoryInterface() = default;
  TheoryInterface(const TheoryInterface&) = default;
  TheoryInterface& operator=(const TheoryInterface&) = default;
  ~TheoryInterface() = default;
};

} // namespace dpll
} // namespace qrx
