// The interpolator's view of constraint ids, variable ids, literals, terms
// and linear terms. ItpLinearTermMapper is the interface the linear
// arithmetic interpolator asks; LaItpMapper answers from the solver's
// LinearTermMapper first, then from the solver's interface equalities
// (constraint id to TheoryEq), then from constraints and variables that
// exist only for interpolation ("fake" ones, with ids from -2 downwards).
// The id -1 is never handed out: it is the interpolator's strictness
// variable and its zero constraint.
//
//   qrx::la::LaItpMapper m(&tm, &ltm, interface_eqs);
//   int c = m.new_fake_constraint(lit);        // -2, then -3, ...
//   m.to_lit(c) == lit; m.to_constraint(lit) == -2
//   int v = m.get_fake_variable(floor_term);   // one id per term
//
// Fake ids and their maps only grow, so they stay valid for the mapper's
// lifetime. The linear terms of the solver's constraints are kept by
// literal until the solver's mapper frees variables. Lookups report absence with 0 or a null term
// or literal; only linear_term of a constraint that is neither a linear-arithmetic constraint nor
// an interface equality raises Interpolator::error.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/terms/TheoryLit.h"

namespace qrx {
class Term_;
class TermManager;
class TheoryEq;
} // namespace qrx

namespace qrx::la {

class ItpLinearTermMapper {
public:
  virtual ~ItpLinearTermMapper() = default;
  // The linear term of constraint c.
  virtual LinearTerm linear_term(int c) = 0;
  // The linear term of literal l (its atom, negated when l is negative).
  virtual LinearTerm make_linear(TheoryLit l) = 0;
  // The constraint id of l, 0 when none.
  virtual int to_constraint(TheoryLit l) = 0;
  // The literal of constraint c, null when none.
  virtual TheoryLit to_lit(int c) = 0;
  // The term of variable v, null when none.
  virtual const Term_* to_term(int v) = 0;
  // The variable of t, 0 when none; fake variables only with `fake`.
  virtual int to_variable(const Term_* t, bool fake) = 0;
  // A new fake constraint id standing for l.
  virtual int new_fake_constraint(TheoryLit l) = 0;
  // The fake variable id of t, made on first use.
  virtual int get_fake_variable(const Term_* t) = 0;
  virtual int get_delta_var() = 0;
  virtual int get_zero_constr() = 0;
};

// The solver's interface equalities by constraint id.
using InterfaceEqMap = hsh::HashMap<int, const TheoryEq*>;

class LaItpMapper : public ItpLinearTermMapper {
public:
  LaItpMapper(TermManager* tm, LinearTermMapper* ltm, const InterfaceEqMap& interface_eqs);

  LinearTerm linear_term(int c) override;
  LinearTerm make_linear(TheoryLit l) override;
  int to_constraint(TheoryLit l) override;
  TheoryLit to_lit(int c) override;
  const Term_* to_term(int v) override;
  int to_variable(const Term_* t, bool fake) override;
  int new_fake_constraint(TheoryLit l) override;
  int get_fake_variable(const Term_* t) override;
  int get_delta_var() override { return -1; }
  int get_zero_constr() override { return -1; }

private:
  TermManager* term_manager;                      // not owned
  LinearTermMapper* ltm;                          // the solver's mapper, not owned
  const InterfaceEqMap& interface_eqs;            // the solver's, filled by it
  int next_fake_constr = -2;                      // counts down
  int next_fake_var = -2;                         // counts down
  hsh::HashMap<int, const Term_*> fake_var_terms; // fake variable -> term
  hsh::HashMap<const Term_*, int> fake_vars;      // term -> fake variable
  hsh::HashMap<int, TheoryLit> fake_constr_lits;  // fake constraint -> literal
  hsh::HashMap<TheoryLit, int> fake_constrs;      // literal -> its first fake constraint
  // The linear terms of the solver's constraints by literal, made while the
  // solver's mapper freed variables linear_terms_frees times.
  hsh::HashMap<TheoryLit, LinearTerm> linear_terms;
  std::uint64_t linear_terms_frees = 0;
};

} // namespace qrx::la
