/*
 * Gives the interpolation engines their solvers, their check of the initial states and their
 * counterexample steps. An engine calls setup_init_trans before initial_violation, since that
 * check converts the init_ and bad_ formulas stored there. A bad initial state leaves a one-step
 * trace_, which get_counterexample_trace copies out; an empty trace_ means that there is no
 * counterexample.
 */
#include "tenic3/itp/ItpEngine.h"

#include <algorithm>

#include "tenic3/aig/AigManager.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/model/Model.h"
#include "tenic3/utils/Utils.h"

namespace tenic3 {

SatSolverFactory* solver_factory(const Options& options) {
  SatSolverFactory* factory = options.sat_factory();
  if (!factory) throw Prover::error("unknown solver `" + options.sat_solver + "'");
  return factory;
}

SatSolver* new_proof_solver(SatSolverFactory* factory, const std::string& name) {
  SatSolver* solver = factory->new_satsolver(true);
  // A null from the requested factory is not yet an error, so the engine may run on another back
  // end than the one the options name.
  if (!solver && SatSolverFactory::proof_fallback())
    solver = SatSolverFactory::proof_fallback()->new_satsolver(true);
  if (!solver) throw Prover::error("no proof generation available for solver " + name);
  return solver;
}

std::vector<unsigned long> read_itp_step(const Model& model, SatSolver& solver,
                                         const std::function<SatLit(unsigned long)>& lit_of) {
  std::vector<unsigned long> step;
  for (const std::vector<unsigned long>* vars : {&model.statevars(), &model.inputs()})
    for (unsigned long v : *vars) {
      // A variable with no literal, or with a value neither true nor false, is left out, so a step
      // can be partial: v true, w false and x unset give v and the negation of w.
      const SatLit l = lit_of(v);
      if (l == 0) continue;
      const SatValue value = solver.get_model_value(l);
      if (value == SAT_TRUE) step.push_back(v);
      if (value == SAT_FALSE) step.push_back(AigManager::aig_not(v));
    }
  std::sort(step.begin(), step.end(), aig_lt);
  return step;
}

ItpProver::ItpProver(const Options& options, Model* model, std::uint64_t prop_index)
    : options_(options), model_(model), prop_index_(prop_index), factory_(solver_factory(options)),
      plain_(factory_->new_satsolver(false)),
      plain_conv_(
          std::make_unique<CnfConv>(model->aig_mgr, plain_.get(), options.cnf_algo, false, false)),
      verbosity_(options.verbosity) {}

// The converter was built on a raw pointer to the plain solver, so it goes first.
ItpProver::~ItpProver() {
  plain_conv_.reset();
  plain_.reset();
}

unsigned long ItpProver::setup_init_trans() {
  if (!init_) {
    init_ = model_->init_relation();
    trans_ = model_->trans_relation();
  }
  bad_ = AigManager::aig_not(model_->prop_formula(static_cast<int>(prop_index_)));
  return bad_;
}

bool ItpProver::initial_violation(double* clausify_time, double* solve_time) {
  SatLit i, b;
  {
    ScopedTimer timer(clausify_time);
    i = plain_conv_->clausify(init_);
    b = plain_conv_->clausify(bad_);
  }
  {
    ScopedTimer timer(solve_time);
    // Both formulas are only assumed, not asserted as clauses, so later queries on this solver are
    // not confined to bad initial states.
    if (!plain_->solve({i, b})) return false;
  }
  trace_.assign(
      1, read_itp_step(*model_, *plain_, [&](unsigned long v) { return plain_conv_->lookup(v); }));
  return true;
}

bool ItpProver::set_search_bound_callback(const SearchBoundCallback* callback) {
  bound_callback_ = callback;
  return true;
}

int ItpProver::get_counterexample_trace(Trace* out) {
  if (trace_.empty()) return -2;
  if (out != &trace_) *out = trace_;
  return -1;
}

bool ItpProver::get_final_invariant(Clauses*) {
  return false;
}

} // namespace tenic3
