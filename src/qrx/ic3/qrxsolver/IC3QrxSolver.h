// The IC3 solver over one solver environment that shares the model's term
// manager, so that the model's terms, their timed copies and the labels
// live in one term world. Formulas go through the environment's assertion
// pipeline; clauses go straight into the clause database of its CDCL
// engine, which gives each a handle so that frame clauses can be removed one
// by one. Temporary sections are the environment's backtrack points.
// Over a propositional model (Boolean variables, no theory symbol) the
// environment has no theory solvers and its CDCL engine searches alone.
//
//   qrx::ic3::IC3QrxSolver s(&model, &config);
//   qrx::TheoryLit l = s.new_var();                    // ".!1"
//   const void* h = s.add_clause(~l, cube_lit);        // a guarded frame clause
//   s.begin_gc_clauses(l); s.gc_mark_clause(h, nullptr, false); s.end_gc_clauses();
//
// Labels are the Boolean constants ".!1", ".!2", ... of the term manager: a
// second solver over the same model makes the same terms again.
//
// A query the environment leaves undecided (neither satisfiable nor
// unsatisfiable) throws Prover::error with code -4: the proof's answer is
// unknown, never taken as unsatisfiable.
#pragma once

#include "qrx/env/Environment.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/solver/IC3SatSolver.h"
#include "qrx/infrastructure/Configuration.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrx::ic3 {

class IC3QrxSolver : public qrx::ic3::IC3SatSolver {
public:
  // With a termination test (not owned), polled before each query and by
  // the environment's search.
  IC3QrxSolver(ModelManager* model, const Configuration* config,
               const TerminationTest* termination_test = nullptr);
  ~IC3QrxSolver() override;

  using IC3SatSolver::add_clause;

  TheoryLit new_var() override;
  void add_formula(const Term_* f, TheoryLit label) override;
  const void* add_clause(const std::vector<TheoryLit>& lits) override;
  bool solve(const std::vector<TheoryLit>& assumptions) override;
  lbool get_model_value(TheoryLit l) override;
  void get_unsat_core(hsh::HashSet<TheoryLit>& out) override;
  // Off: the next queries build no theory-level model (with model
  // generation on); get_smt_model_value then answers null.
  void enable_model(bool on) override;
  void reset_heuristics() override;
  void begin_temp_clauses() override;
  void end_temp_clauses() override;
  void begin_perm_clauses() override;
  void end_perm_clauses() override;
  void begin_gc_clauses(TheoryLit label) override { (void)label; }
  const void* gc_mark_clause(const void* handle, const std::vector<TheoryLit>* lits,
                             bool keep) override;
  TheoryLit end_gc_clauses() override;
  bool add_preferred_for_branching(TheoryLit l) override;
  lbool solve_approx(const std::vector<TheoryLit>& assumptions, std::uint64_t limit) override;
  bool build_smt_model() override { return config.model_generation && theory_model; }
  const Term_* get_smt_model_value(const Term_* t) override;
  void set_polarity_info(const Term_* t, polarity::Polarity p) override {
    (void)t;
    (void)p;
  }
  bool has_var(const Term_* t) override;
  void ensure_var(const Term_* t) override;
  void set_assumption_label(TheoryLit label) override;

  Environment* get_environment() const { return env; }

private:
  // The solve without the translation of an integer search left undecided.
  bool solve_query(const std::vector<TheoryLit>& assumptions);
  // The atom's search variable, made (with its theory definitions appended
  // to defs) when new.
  int proxy_var(const Term_* a);
  // The literal itself, or for a formula (an atom with a Boolean
  // connective on top) the same literal of a label defined as the formula,
  // made when new.
  TheoryLit as_literal(TheoryLit l);
  // Forgets the labels whose definitions went with the last temporary
  // section.
  void drop_labels();

  ModelManager* model;                      // not owned
  const TerminationTest* termination_test;  // not owned; null: none
  Configuration config;                     // the copy the environment was made from
  Environment* env;                         // owned
  bool in_perm = false;                     // inside a permanent section
  bool model_wanted = true;                 // the hint of enable_model
  bool theory_model = true;                 // the last query built a theory-level model
  bool reopen_temp = false;                 // the permanent section closed a temporary one
  std::uint64_t next_var_id = 1;            // the number of the next new_var
  std::vector<dpll::Lit> clause_buf;        // scratch of add_clause
  hsh::HashSet<const dpll::Clause*> gc_set; // clauses to remove at end_gc_clauses
  std::vector<const Term_*> defs;           // theory definitions of new atoms
  hsh::HashMap<const Term_*, const Term_*> formula_label; // formula to its label
  hsh::HashMap<const Term_*, const Term_*> label_formula; // the reverse
  // The labels in the order made, with the temporary depth they were made at.
  std::vector<std::pair<const Term_*, std::size_t>> label_log;
  std::vector<TheoryLit> assumption_buf; // scratch of solve
  // The labels of set_assumption_label made outside every temporary
  // section (their variables stay): the engine variable of each once a
  // check has converted it, which later checks take as it is; -1 before.
  hsh::HashMap<const Term_*, int> label_vars;
  std::size_t unconverted_labels = 0; // the -1 entries of label_vars
  std::vector<dpll::Lit> known_buf;   // scratch of solve: the engine literals given
};

} // namespace qrx::ic3
