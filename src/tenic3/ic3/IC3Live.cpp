// Liveness by k-liveness: the property checked is "the signal fails at most
// k times"; when that fails, a companion BMC looks for a real lasso before
// k grows by one counter latch.
#include "tenic3/ic3/IC3.h"

#include <cstdlib>
#include <ostream>

namespace tenic3 {

bool IC3::is_liveness_cex() {
  if (!options.ic3_klive_bmc || !klive_bmc) return false;
  const int bound = unroll_depth() + depth;
  while (klive_bmc->bound() < bound) {
    if (klive_bmc->prove_step() != Verdict::VIOLATED) continue;
    trace.clear();
    trace_loop = klive_bmc->get_counterexample_trace(&trace, &klive_counter.latches);
    trace_final = true;
    return true;
  }
  return false;
}

int IC3::extend_k_liveness() {
  if (is_liveness_cex()) {
    if (verbosity >= 2)
      options.logger().out() << "found lasso-shape cex for liveness property " << prop << std::endl;
    return 0;
  }
  // What the failed check recorded is no counterexample of the property.
  trace.clear();
  trace_final = false;
  trace_loop = -2;
  const int max = options.ic3_klive_max;
  if (max > 0 && klive_counter.k >= static_cast<unsigned>(max)) {
    if (verbosity >= 2)
      options.logger().out() << "reached bound on k counter for liveness property " << prop << ": "
                             << max << std::endl;
    return -1;
  }
  if (verbosity >= 3)
    options.logger().out() << "extending k counter for liveness property " << prop << " to "
                           << (klive_counter.k + 1) << std::endl;
  const unsigned long v = klive_counter.increment(model);
  const unsigned long init = model->init_formula(v);
  const unsigned long next = model->next_value(v);
  auto freeze = [](IC3Solver& ctx, unsigned long lit) {
    ctx.solver->set_frozen(std::abs(ctx.conv->clausify(lit)), true);
  };
  // The property context is rebuilt below.
  for (std::size_t i = 0; i + 1 < contexts.size(); ++i) {
    IC3Solver& ctx = contexts[i];
    freeze(ctx, v);
    if (i > 0) freeze(ctx, next);
    if (ctx.first_frame != 0) continue;
    std::vector<SatLit> clause = {ctx.conv->clausify(init)};
    if (i > 0 && !ctx.labels.empty() && ctx.labels[0] != 0) clause.push_back(-ctx.labels[0]);
    ctx.solver->add_clause(clause);
  }
  freeze(lift_context, v);
  freeze(lift_context, next);
  reset_prop_solver();
  // The rebuilt property context gets the top frame's lemmas back.
  IC3Solver& top = contexts.back();
  send_frame(top, frames[depth], top.labels[0]);
  return 1;
}

} // namespace tenic3
