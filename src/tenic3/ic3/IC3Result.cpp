// What a decided run hands out: the counterexample trace and the inductive
// invariant of a proof.
#include "tenic3/ic3/IC3.h"

#include "tenic3/model/TernaryEvaluator.h"

#include <algorithm>
#include <ostream>
#include <typeinfo>
#include <unordered_map>

namespace tenic3 {

int IC3::get_counterexample_trace(Trace* out) {
  if (trace.empty()) return -2;
  if (trace_final) {
    if (out != &trace) *out = trace;
    return trace_loop;
  }
  Trace replayed = replay_trace();
  if (out == &trace)
    *out = std::move(replayed);
  else
    out->insert(out->end(), replayed.begin(), replayed.end());
  trace_loop = -1;
  return -1;
}

Prover::Trace IC3::replay_trace() {
  TernaryEvaluator ev(model);
  const std::vector<unsigned long>& latches = model->statevars();
  const std::vector<unsigned long>& inputs = model->inputs();
  std::unordered_map<unsigned long, xbool::value> known;
  auto fill = [&](const std::vector<unsigned long>& step, bool inputs_only) {
    known.clear();
    for (unsigned long l : step) {
      const unsigned long v = AigManager::aig_positive(l);
      if (inputs_only && !model->is_inputvar(v)) continue;
      known[v] = AigManager::aig_is_negated(l) ? xbool::FALSE : xbool::TRUE;
    }
  };
  auto input_values = [&] {
    std::vector<xbool::value> values;
    for (unsigned long v : inputs) {
      auto it = known.find(v);
      values.push_back(it == known.end() ? xbool::UNKNOWN : it->second);
    }
    return values;
  };
  // The first state: the start cube, else the constant initial values;
  // in RLive extension mode the reached cube, followed by the inputs that
  // lead from it to the first step.
  const bool extension = extension_mode();
  fill(extension ? rlive->reached : trace[0], false);
  const unsigned long t = model->aig_mgr->aig_true();
  std::vector<xbool::value> state;
  for (unsigned long v : latches) {
    auto it = known.find(v);
    const unsigned long init = model->init_value(v);
    state.push_back(it != known.end()                ? it->second
                    : init == t                      ? xbool::TRUE
                    : init == AigManager::aig_not(t) ? xbool::FALSE
                                                     : xbool::UNKNOWN);
  }
  if (extension) {
    IC3Solver& init = contexts[0];
    assumptions.clear();
    for (unsigned long l : trace[0]) {
      const unsigned long v = AigManager::aig_positive(l);
      if (!model->is_statevar(v)) continue;
      const SatLit n = init.conv->clausify(model->next(v));
      assumptions.push_back(AigManager::aig_is_negated(l) ? -n : n);
    }
    solve(init, false, false);
    std::vector<xbool::value> first_inputs;
    for (unsigned long v : inputs) {
      const SatLit l = init.conv->lookup(v);
      first_inputs.push_back(l == 0                                         ? xbool::UNKNOWN
                             : init.solver->get_model_value(l) == SAT_FALSE ? xbool::FALSE
                                                                            : xbool::TRUE);
    }
    ev.eval_default_inputs(state);
    ev.set_inputs(first_inputs);
  } else {
    ev.eval(state, input_values(), true);
  }
  Trace out;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    std::vector<unsigned long> step;
    for (unsigned long v : latches) {
      const xbool::value x = ev.value_of(v);
      if (x == xbool::TRUE) step.push_back(v);
      if (x == xbool::FALSE) step.push_back(AigManager::aig_not(v));
    }
    for (unsigned long l : trace[i])
      if (i > 0 || model->is_inputvar(AigManager::aig_positive(l))) step.push_back(l);
    std::sort(step.begin(), step.end(), cube_lt);
    out.push_back(std::move(step));
    fill(trace[i], true);
    ev.set_inputs(input_values());
  }
  return out;
}

Prover::Clauses IC3::invariant_frame_clauses() const {
  Clauses clauses;
  for (int f = invariant_frame; f <= depth; ++f)
    for (const FrameCube& fc : frames[static_cast<std::size_t>(f)]) {
      if (!fc.active) continue;
      std::vector<unsigned long> clause;
      for (unsigned long l : fc.lits)
        clause.push_back(AigManager::aig_not(l));
      clauses.push_back(clause);
    }
  return clauses;
}

bool IC3::get_final_certificate(Clauses* out, int* steps) {
  *steps = 0;
  // The variants' frames mean something else (an abstraction, a parameter
  // region), and liveness and RLive runs are certified otherwise.
  if (typeid(*this) != typeid(IC3) || rlive || liveness_run) return get_final_invariant(out);
  if (!trace.empty() || invariant_frame < 0) return false;
  // The frames hold the initial states and are closed under the
  // transitions, and the last bad-cube search found no state of the top
  // frame (which holds them) from which the property fails K steps later
  // with the constraint at every step and, under -ic3-relind, the property
  // before; check_init found no failure within K steps of the initial
  // states.
  Clauses clauses = invariant_frame_clauses();
  if (unroll_depth() > 0 && !excludes_property_failure(clauses)) *steps = unroll_depth();
  out->insert(out->end(), clauses.begin(), clauses.end());
  return true;
}

bool IC3::get_final_invariant(Clauses* out) {
  if (!trace.empty() || invariant_frame < 0) return false;
  Clauses clauses = invariant_frame_clauses();
  if (unroll_depth() == 0 || excludes_property_failure(clauses)) {
    out->insert(out->end(), clauses.begin(), clauses.end());
    return true;
  }
  // With a look-ahead the frames need only exclude the states from which
  // the property fails within K steps: a run without look-ahead that starts
  // from them makes them inductive for the property itself (for liveness,
  // the k-liveness property of this run's counter, so that the invariant
  // and the counter certify the proof together).
  if (verbosity != 0)
    options.logger().out() << "completing final invariant with sub-IC3 call..." << std::endl;
  Options sub_options = options;
  sub_options.verbosity = 0;
  sub_options.ic3_unroll = 0;
  IC3 sub(sub_options, model, prop);
  if (liveness_run) sub.adopt_klive_counter(klive_counter);
  sub.set_initial_clauses(clauses);
  sub.prove();
  out->clear();
  return sub.get_final_invariant(out);
}

bool IC3::excludes_property_failure(const Clauses& clauses) {
  IC3Solver check;
  IC3Solver::reset(check, model->aig_mgr, factory, options, false);
  std::vector<SatLit> lits;
  for (const auto& clause : clauses) {
    lits.clear();
    for (unsigned long l : clause)
      lits.push_back(check.conv->clausify(l));
    check.solver->add_clause(lits);
  }
  const unsigned long c = model->constraint();
  if (c != model->aig_mgr->aig_true()) check.solver->add_clause({check.conv->clausify(c)});
  check.solver->add_clause({-check.conv->clausify(prop_aig())});
  return !check.solver->solve({});
}

} // namespace tenic3
