// AG-only properties: a conjunction of propositional parts with at most one
// AG, decided by the reachable states alone; a failing AG gets a shortest
// counterexample from the reachable layers.
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/mc/mcEval.h"
#include "tessel/core/mc/mcPath.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <utility>
#include <vector>

namespace {

// Whether the formula has no temporal operator but AG, and at most one AG
// in all (one below another counts twice).
bool is_ag_only(node_ptr formula) {
  // The count runs over the whole formula, not over one branch: p AND AG q leaves it at 1 and
  // passes, while AG p AND AG q takes it to 2 and is refused.
  int ags = 0;
  std::vector<node_ptr> todo{formula};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    switch (node_get_type(n)) {
    case CONTEXT:
      todo.push_back(cdr(n));
      break;
    case AND:
    case OR:
    case XOR:
    case XNOR:
    case IMPLIES:
    case IFF:
      todo.push_back(cdr(n));
      todo.push_back(car(n));
      break;
    case NOT:
      todo.push_back(car(n));
      break;
    case AG:
      if (++ags > 1) return false;
      todo.push_back(car(n));
      break;
    default:
      // Any other node is judged by its own type alone: a temporal one refuses the formula, a
      // non-temporal one is accepted without a look at its operands.
      if (NodeType_is_temporal(node_get_type(n))) return false;
      break;
    }
  }
  return true;
}

} // namespace

// The path is built from its end: a state of the set in the nearest layer that meets it, then one
// predecessor per layer back to distance 0. Consing at the front leaves the list oldest first with
// d + 1 states and d inputs, so d = 2 gives state, input, state, input, state.
node_ptr make_AG_counterexample(BddFsm_ptr fsm, bdd_ptr states) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nodes = TesselEnv_nodes(EnvObject_get_environment(ENV_OBJECT(enc)));
  int d = BddFsm_get_minimum_distance_of_states(fsm, states);
  if (d == -1) return Nil;
  BddHeld layer(dd, BddFsm_get_reachable_states_at_distance(fsm, d));
  layer.reset(bdd_and(dd, layer, states));
  // The picked state is not put in a BddHeld because its reference passes to the list, as do those
  // of p and i below; freeing one here would leave the caller's path dangling.
  bdd_ptr s = BddEnc_pick_one_state(enc, layer);
  node_ptr path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(s), Nil);
  for (; d > 0; --d) {
    BddHeld pre(dd, BddFsm_get_backward_image(fsm, s));
    BddHeld before(dd, BddFsm_get_reachable_states_at_distance(fsm, d - 1));
    // A state at distance d has a predecessor at distance d - 1, so the intersection is not empty.
    // Without it the pick could fall on a state as far away or farther, and d steps would not end
    // in an initial state.
    pre.reset(bdd_and(dd, pre, before));
    bdd_ptr p = BddEnc_pick_one_state(enc, pre);
    BddHeld inputs(dd, BddFsm_states_to_states_get_inputs(fsm, p, s));
    bdd_ptr i = BddEnc_pick_one_input(enc, inputs);
    path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(i), path);
    path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(p), path);
    s = p;
  }
  return path;
}

void Mc_CheckAGOnlySpec(TesselEnv_ptr env, Prop_ptr prop) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  const PropPrintMethod method = mc_log_evaluating(env, prop);
  Logger_ptr log = TesselEnv_logger(env);
  BddFsm_ptr fsm = Prop_compute_ground_bdd_fsm(env, prop);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  node_ptr formula = Prop_get_expr_core(prop);
  // The shape is tested before anything goes to the output stream, so a refused formula gets the
  // warning only and keeps its status.
  if (!is_ag_only(formula)) {
    ErrorMgr_warning_non_ag_only_spec(TesselEnv_errors(env), prop);
    return;
  }
  OStream_ptr out = StreamMgr_get_output_ostream(TesselEnv_streams(env));
  OStream_printf(out, "-- ");
  print_spec(out, prop, method);

  // The conjuncts left to right, each only while the ones before hold.
  McPath path(enc);
  bool have_trace = false;
  bool holds = true;
  std::vector<std::pair<node_ptr, node_ptr>> todo{{formula, Nil}};
  while (holds && !todo.empty()) {
    auto [n, context] = todo.back();
    todo.pop_back();
    if (n == Nil) {
      holds = false;
      continue;
    }
    switch (node_get_type(n)) {
    case CONTEXT:
      todo.push_back({cdr(n), car(n)});
      break;
    case AND:
      // The right conjunct is pushed first so that the left one is popped first. Both inherit the
      // context of the conjunction.
      todo.push_back({cdr(n), context});
      todo.push_back({car(n), context});
      break;
    case AG: {
      BddHeld s(dd, eval_ctl_spec(fsm, enc, car(n), context));
      BddHeld bad(dd, BddFsm_get_reachable_states(fsm));
      BddHeld invar(dd, BddFsm_get_state_constraints(fsm));
      // The violations are the reachable states that meet the state constraints and fail the body.
      // With a, b and c reachable, a and b within the constraints and the body true in a alone,
      // bad is b. An empty set lets the next conjunct be tried.
      BddHeld fails(dd, bdd_not(dd, s));
      invar.reset(bdd_and(dd, invar, fails));
      bad.reset(bdd_and(dd, bad, invar));
      if (bdd_is_false(dd, bad)) break;
      holds = false;
      if (opt_counter_examples(opts)) {
        path.set_oldest_first(make_AG_counterexample(fsm, bad));
        have_trace = path.cells() != Nil;
      }
      break;
    }
    default:
      if (opt_verbose_level_gt(opts, 0)) {
        Logger_log(log, "*** WARNING - ");
        print_spec(Logger_get_ostream(log), prop, method);
        Logger_log(log, "skipped: it is not an AG-only formula\n");
      }
      holds = false;
      break;
    }
  }
  if (holds) {
    OStream_printf(out, "is true\n");
    Prop_set_status(prop, Prop_True);
    return;
  }
  OStream_printf(out, "is false\n");
  Prop_set_status(prop, Prop_False);
  if (have_trace) Mc_print_counterexample(env, prop, enc, path, "AG Only counterexample");
}
