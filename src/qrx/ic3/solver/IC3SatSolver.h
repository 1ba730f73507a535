// The incremental solver every IC3-based prover of the engine talks to: it
// asserts formulas and clauses, solves under assumption literals, and gives
// models, unsat cores and the removal of collected frame clauses.
//
//   qrx::ic3::IC3SatSolver* s = factory->new_satsolver(&model, &options, true, false);
//   qrx::TheoryLit l = s->new_var();           // a label ".!1"
//   s->add_formula(frame, l);                  // asserted as (not l) or frame
//   if (s->solve({l, cube_lit})) s->get_model_value(cube_lit);
//   else s->get_unsat_core(core);              // holds (not a) for each failed a
//
// Labels. A formula added under a label l is in force exactly in the queries
// that assume l; a query assuming (not l) switches it off, and the unit
// clause (not l) retires it for good. Clauses given to add_clause are
// asserted as they are: a caller that wants a guarded clause puts the
// negated label into it.
//
// Sections. Between begin_temp_clauses and end_temp_clauses every assertion
// is removed again by the end; temporary sections nest. Between
// begin_perm_clauses and end_perm_clauses assertions stay even inside a
// temporary section, whose earlier contents the caller must not rely on any
// more. Permanent sections come in pairs and do not nest.
//
// Truth values are qrx::lbool: 0 true, 1 false, any value with bit 1 set
// undefined. Exceptions of the solver underneath (a termination test that
// fired, memory) pass through every operation.
#pragma once

#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <vector>

namespace qrx::ic3 {

namespace polarity {

// How a term is used in the formulas of a prover: a hint that solvers may
// ignore.
enum Polarity { NONE = 0, NEGATIVE = 1, POSITIVE = 2, BOTH = 3 };

} // namespace polarity

// Whether a truth value is undefined (bit 1 set: l_Undef, and what a
// value with l_Undef in it becomes by negation).
inline bool undefined(lbool v) {
  return (v & l_Undef) != 0;
}

class IC3SatSolver {
public:
  IC3SatSolver() = default;
  virtual ~IC3SatSolver() = default;
  IC3SatSolver(const IC3SatSolver&) = delete;
  IC3SatSolver& operator=(const IC3SatSolver&) = delete;

  // A fresh Boolean variable of the solver, as a positive literal.
  virtual TheoryLit new_var() = 0;
  // Asserts f; with a non-null label, (not label) or f instead.
  virtual void add_formula(const Term_* f, TheoryLit label) = 0;
  // Asserts the disjunction of the literals; answers the clause's handle
  // inside the solver, which may be null.
  virtual const void* add_clause(const std::vector<TheoryLit>& lits) = 0;
  // The same with one, two or three literals, in the order given.
  virtual const void* add_clause(TheoryLit a) { return add_clause(std::vector<TheoryLit>{a}); }
  virtual const void* add_clause(TheoryLit a, TheoryLit b) {
    return add_clause(std::vector<TheoryLit>{a, b});
  }
  virtual const void* add_clause(TheoryLit a, TheoryLit b, TheoryLit c) {
    return add_clause(std::vector<TheoryLit>{a, b, c});
  }
  // True when the assertions and the assumptions are satisfiable together;
  // the model and the unsat core refer to the last call.
  virtual bool solve(const std::vector<TheoryLit>& assumptions) = 0;
  // The literal's value in the model of the last satisfiable solve;
  // undefined for an atom the solver does not know.
  virtual lbool get_model_value(TheoryLit l) = 0;
  // After an unsatisfiable solve: out holds the negations of the
  // assumptions that take part in the final conflict (and nothing else).
  virtual void get_unsat_core(hsh::HashSet<TheoryLit>& out) = 0;
  // Whether a model will be read after the next query; a hint.
  virtual void enable_model(bool on) = 0;
  // Forgets learnt clauses and restarts the search heuristics.
  virtual void reset_heuristics() = 0;
  virtual void begin_temp_clauses() = 0;
  virtual void end_temp_clauses() = 0;
  virtual void begin_perm_clauses() = 0;
  virtual void end_perm_clauses() = 0;
  // Collection of the clauses of one frame: begin with the frame's label,
  // mark each clause of the frame (lits given when the handle is null; the
  // answer is the handle to keep from now on), end: the clauses marked to go
  // are removed, and the answer is a new label for the frame or the null
  // literal to keep the old one.
  virtual void begin_gc_clauses(TheoryLit label) = 0;
  virtual const void* gc_mark_clause(const void* handle, const std::vector<TheoryLit>* lits,
                                     bool keep) = 0;
  virtual TheoryLit end_gc_clauses() = 0;
  // Asks the search to decide the literal's atom early, in its phase; true
  // when accepted.
  virtual bool add_preferred_for_branching(TheoryLit l) = 0;
  // solve with an effort limit: 0 satisfiable, 1 unsatisfiable, 2 gave up.
  virtual lbool solve_approx(const std::vector<TheoryLit>& assumptions, std::uint64_t limit) = 0;
  // Prepares theory-level values after a satisfiable solve; true when
  // get_smt_model_value can be used.
  virtual bool build_smt_model() = 0;
  // The term's value (a constant term) in the last model, or null when
  // theory-level values are not available.
  virtual const Term_* get_smt_model_value(const Term_* t) = 0;
  virtual void set_polarity_info(const Term_* t, polarity::Polarity p) = 0;
  // Whether the atom has a variable in the search already.
  virtual bool has_var(const Term_* t) = 0;
  // Gives the atom a variable in the search, so that models show its value.
  virtual void ensure_var(const Term_* t) = 0;
  // A hint for a label of new_var that occurs only negated in the solver's
  // clauses and is assumed in every query that wants its clauses: the
  // search need never decide it (an unassumed label is as good as false).
  virtual void set_assumption_label(TheoryLit label) { (void)label; }
};

} // namespace qrx::ic3
