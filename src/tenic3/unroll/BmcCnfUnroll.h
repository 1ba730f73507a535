// A model unrolled step by step into the clauses of a SAT solver, for
// bounded model checking and the engines built on it.
//
//   tenic3::BmcCnfUnroll u(&model, solver, true, false);
//   solver->add_clause({u.get_init()});               // step 0 is initial
//   for (int k = 0; ; ++k) {
//     SatLit bad = u.get_target(bad_state);            // at step k
//     if (solver->solve({bad})) ...                    // read u.lit(v, i, false)
//     u.get_trans();
//     u.next();                                        // now at step k + 1
//   }
//
// Two modes. Incremental: the transition relation is converted once into a
// clause template over template variables, and every step adds a renamed
// copy of it, linking the latches of the next step to the next-state
// variables of this one. Functional: formulas are unrolled over time with a
// ModelUnroll (latches expressed through the previous step) and converted
// directly. get_init is the first call on an unroller.
#pragma once

#include <memory>
#include <vector>

#include "tenic3/sat/SatSolver.h"

namespace tenic3 {

class CnfConv;
class Model;
class ModelUnroll;

// A clause receiver that records clauses for later copying with a renaming:
// new_var returns 0, 1, 2, ... (template variables), add_clause keeps a copy,
// set_frozen does nothing.
class BmcCnfSink : public CnfSink {
public:
  SatLit new_var() override;
  void add_clause(const std::vector<SatLit>& clause) override { clauses.push_back(clause); }
  void set_frozen(SatLit, bool) override {}

  // The template variable of model variable v, made (and given to the
  // converter as v's label) on first use.
  SatLit bind(unsigned long v, CnfConv& conv);
  // The solver literal of a template literal under `mapping`; an unmapped
  // template variable first gets a fresh solver variable.
  SatLit translate(SatLit x, SatSolver& solver);
  // Adds a renamed copy of every recorded clause to the solver.
  void copy_clauses(SatSolver& solver);

  // AIG variable index -> template variable (0: none).
  std::vector<SatLit> var_of_index;
  // Template variable -> solver literal (0: not mapped yet).
  std::vector<SatLit> mapping;
  // The recorded clauses over template variables.
  std::vector<std::vector<SatLit>> clauses;
};

class BmcCnfUnroll {
public:
  // The solver receives the clauses and is not owned. simple_cnf is handed
  // to every converter (-cnf-algo).
  BmcCnfUnroll(Model* model, SatSolver* solver, bool incremental, bool simple_cnf);
  ~BmcCnfUnroll();
  BmcCnfUnroll(const BmcCnfUnroll&) = delete;
  BmcCnfUnroll& operator=(const BmcCnfUnroll&) = delete;

  // A fresh variable that, when true, puts step 0 in an initial state that
  // satisfies the constraint.
  SatLit get_init();
  // Incremental mode: adds the transition clauses of the current step.
  // Always returns 0.
  SatLit get_trans();
  // Moves to the next step.
  void next();
  // The literal of prop_formula(i), or of any formula over current-state
  // variables, at the current step.
  SatLit get_prop(int i);
  SatLit get_target(unsigned long f);
  // The literal of model variable v at step k (not beyond the current step).
  // Functional mode converts it when create is true and otherwise only looks
  // it up (0 when it was never converted).
  SatLit lit(unsigned long v, int k, bool create);

  int step() const { return step_; }
  // The model's latches when the unroller was made: the ones it unrolls.
  // Latches added to the model later (observers such as the counters of
  // k-liveness) are left out.
  const std::vector<unsigned long>& latches() const { return latches_; }

private:
  Model* model_;
  SatSolver* solver_;
  bool incremental_;
  bool simple_cnf_;
  std::vector<unsigned long> latches_;
  std::unique_ptr<CnfConv> conv_;
  std::unique_ptr<ModelUnroll> model_unroll_;
  std::unique_ptr<BmcCnfSink> trans_sink_;
  std::vector<std::vector<SatLit>> step_vars_; // by AIG variable index, step 0 first
  int step_;

  SatLit fresh_frozen();
  void add_step_var(unsigned long v, SatLit s, CnfConv& conv);
  SatLit template_var(unsigned long v, CnfConv& local);
  void make_template();
};

// The trace step i of the solver's last model: each of the latches and then
// the inputs whose literal at step i exists and has a value (negated:
// false), sorted by aig_lt.
std::vector<unsigned long> read_trace_step(BmcCnfUnroll& unroll, SatSolver& solver,
                                           const std::vector<unsigned long>& latches,
                                           const std::vector<unsigned long>& inputs, int i);

} // namespace tenic3
