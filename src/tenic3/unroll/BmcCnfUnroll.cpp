/*
 * Turns a model into solver clauses one time step at a time. Incrementally, the transition
 * relation is clausified once into clauses recorded over template variables; get_trans replays
 * them under a renaming to the current step's literals, and next then takes the next-state
 * literals as the latches of the following step. Functionally, a ModelUnroll rewrites formulas
 * over time and one converter, kept for all steps, clausifies them. Within a step get_trans has to
 * come before next, because next looks up the literals that get_trans made.
 */
#include "tenic3/unroll/BmcCnfUnroll.h"

#include <algorithm>

#include <cstdlib>

#include "tenic3/aig/AigManager.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/model/Model.h"
#include "tenic3/unroll/ModelUnroll.h"

namespace tenic3 {

// The size of `mapping` doubles as the variable counter, so a renaming is reset by zeroing its
// entries, never by clearing the vector.
SatLit BmcCnfSink::new_var() {
  mapping.push_back(0);
  return static_cast<SatLit>(mapping.size() - 1);
}

BmcCnfUnroll::BmcCnfUnroll(Model* model, SatSolver* solver, bool incremental, bool simple_cnf)
    : model_(model), solver_(solver), incremental_(incremental), simple_cnf_(simple_cnf),
      latches_(model->statevars()), step_(0) {
  // Only functional mode gets its converter here, over the unroller's target manager. In
  // incremental mode conv_ stays null until get_init.
  if (!incremental_) {
    model_unroll_ = std::make_unique<ModelUnroll>(model_, true);
    conv_ = std::make_unique<CnfConv>(model_unroll_->target(), solver_, simple_cnf_, true, false);
  }
}

BmcCnfUnroll::~BmcCnfUnroll() = default;

SatLit BmcCnfUnroll::fresh_frozen() {
  SatLit s = solver_->new_var();
  solver_->set_frozen(s, true);
  return s;
}

// The position in step_vars_[idx] is the step number, so each variable must be added exactly once
// per step. The literal is frozen because clauses added later may still mention it.
void BmcCnfUnroll::add_step_var(unsigned long v, SatLit s, CnfConv& conv) {
  size_t idx = static_cast<size_t>(AigManager::aig_var_index(v));
  if (idx >= step_vars_.size()) step_vars_.resize(idx + 1);
  step_vars_[idx].push_back(s);
  conv.set_label(v, s);
  solver_->set_frozen(s, true);
}

// Each requirement carries -a, so it binds only while a is assumed or asserted; with a false, step
// 0 is unrestricted.
SatLit BmcCnfUnroll::get_init() {
  SatLit a = solver_->new_var();
  if (!incremental_) {
    for (unsigned long l : latches_)
      solver_->add_clause({-a, conv_->clausify(model_unroll_->unroll(model_->init_formula(l), 0))});
    solver_->add_clause({-a, conv_->clausify(model_unroll_->unroll(model_->constraint(), 0))});
    return a;
  }
  conv_ = std::make_unique<CnfConv>(model_->aig_mgr, solver_, simple_cnf_, false, false);
  step_vars_.assign(static_cast<size_t>(model_->next_var_index), {});
  // The variables must be labelled before the formulas below are clausified, so that those
  // formulas refer to the literals recorded for step 0.
  for (unsigned long l : latches_)
    add_step_var(l, solver_->new_var(), *conv_);
  for (unsigned long i : model_->inputs())
    add_step_var(i, solver_->new_var(), *conv_);
  for (unsigned long l : latches_)
    solver_->add_clause({-a, conv_->clausify(model_->init_formula(l))});
  solver_->add_clause({-a, conv_->clausify(model_->constraint())});
  return a;
}

SatLit BmcCnfSink::bind(unsigned long v, CnfConv& conv) {
  size_t idx = static_cast<size_t>(AigManager::aig_var_index(v));
  if (idx >= var_of_index.size()) var_of_index.resize(idx + 1, 0);
  // 0 can mean "none" because make_template uses up template variable 0 beforehand.
  if (var_of_index[idx] == 0) {
    var_of_index[idx] = new_var();
    conv.set_label(v, var_of_index[idx]);
  }
  return var_of_index[idx];
}

SatLit BmcCnfSink::translate(SatLit x, SatSolver& solver) {
  SatLit& m = mapping[static_cast<size_t>(std::abs(x))];
  if (m == 0) m = solver.new_var();
  // The sign is applied on top of the mapped literal: with 5 mapped to -12, the template literal
  // -5 becomes 12.
  return x < 0 ? -m : m;
}

void BmcCnfSink::copy_clauses(SatSolver& solver) {
  std::vector<SatLit>& c = solver.clause;
  for (const std::vector<SatLit>& tc : clauses) {
    c.clear();
    for (SatLit x : tc)
      c.push_back(translate(x, solver));
    solver.add_clause(c);
  }
}

SatLit BmcCnfUnroll::template_var(unsigned long v, CnfConv& local) {
  return trans_sink_->bind(v, local);
}

void BmcCnfUnroll::make_template() {
  trans_sink_ = std::make_unique<BmcCnfSink>();
  trans_sink_->new_var(); // template variable 0 is no literal
  CnfConv local(model_->aig_mgr, trans_sink_.get(), simple_cnf_, false, false);
  for (unsigned long l : latches_) {
    template_var(l, local);
    template_var(model_->next(l), local);
  }
  for (unsigned long i : model_->inputs())
    template_var(i, local);
  // Latches, next-state variables and inputs are bound by now, so the relation is expressed over
  // them. Variables made during this conversion are absent from var_of_index and get a new solver
  // variable in every copy.
  SatLit t = local.clausify(model_->trans_relation());
  trans_sink_->add_clause({t});
}

SatLit BmcCnfUnroll::get_trans() {
  if (!incremental_) return 0;
  if (!trans_sink_) make_template();
  BmcCnfSink& sink = *trans_sink_;
  // Forgetting the last renaming gives the inner variables fresh solver variables; keeping it
  // would tie the gates of two steps together.
  std::fill(sink.mapping.begin(), sink.mapping.end(), 0);
  auto index = [](unsigned long v) { return static_cast<size_t>(AigManager::aig_var_index(v)); };
  for (unsigned long l : latches_) {
    sink.mapping[sink.var_of_index[index(l)]] = step_vars_[index(l)].back();
    SatLit n = conv_->clausify(model_->next(l));
    // Frozen because next reuses this variable as the latch of the following step.
    solver_->set_frozen(std::abs(n), true);
    sink.mapping[sink.var_of_index[index(model_->next(l))]] = n;
  }
  for (unsigned long i : model_->inputs())
    sink.mapping[sink.var_of_index[index(i)]] = step_vars_[index(i)].back();
  sink.copy_clauses(*solver_);
  return 0;
}

void BmcCnfUnroll::next() {
  ++step_;
  if (!incremental_) {
    // From step 1 on the constraint is a permanent clause, unlike at step 0, where get_init guards
    // it.
    solver_->add_clause({conv_->clausify(model_unroll_->unroll(model_->constraint(), step_))});
    conv_->gc();
    return;
  }
  // The new converter starts without the old step's labels. The old one is replaced last, since
  // the loop still reads next-state literals from it.
  auto conv = std::make_unique<CnfConv>(model_->aig_mgr, solver_, simple_cnf_, false, false);
  for (unsigned long l : latches_) {
    SatLit s = std::abs(conv_->lookup(model_->next(l)));
    // Without a literal for the next-state variable, the latch gets a new variable that nothing
    // links to the previous step.
    add_step_var(l, s ? s : solver_->new_var(), *conv);
  }
  for (unsigned long i : model_->inputs())
    add_step_var(i, solver_->new_var(), *conv);
  conv_ = std::move(conv);
}

SatLit BmcCnfUnroll::get_target(unsigned long f) {
  if (incremental_) return conv_->clausify(f);
  return conv_->clausify(model_unroll_->unroll(f, step_));
}

SatLit BmcCnfUnroll::get_prop(int i) {
  return get_target(model_->prop_formula(i));
}

SatLit BmcCnfUnroll::lit(unsigned long v, int k, bool create) {
  if (incremental_) {
    size_t idx = static_cast<size_t>(AigManager::aig_var_index(v));
    if (idx >= step_vars_.size() || k < 0 || static_cast<size_t>(k) >= step_vars_[idx].size())
      return 0;
    return step_vars_[idx][k];
  }
  // Even with create false the unrolling may build formula nodes; only the conversion to clauses
  // is left out.
  unsigned long u = model_unroll_->unroll(v, k);
  return create ? conv_->clausify(u) : conv_->lookup(u);
}

std::vector<unsigned long> read_trace_step(BmcCnfUnroll& unroll, SatSolver& solver,
                                           const std::vector<unsigned long>& latches,
                                           const std::vector<unsigned long>& inputs, int i) {
  std::vector<unsigned long> step;
  auto read = [&](unsigned long v) {
    // Looking up without creating keeps the read from adding clauses between the solver's answer
    // and the value queries.
    SatLit e = unroll.lit(v, i, false);
    if (e == 0) return;
    SatValue val = solver.get_model_value(e);
    if (val == SAT_FALSE)
      step.push_back(AigManager::aig_not(v));
    else if (val == SAT_TRUE)
      step.push_back(v);
  };
  for (unsigned long v : latches)
    read(v);
  for (unsigned long v : inputs)
    read(v);
  std::sort(step.begin(), step.end(), aig_lt);
  return step;
}

} // namespace tenic3
