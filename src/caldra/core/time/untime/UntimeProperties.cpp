// Untiming of properties, constraints and problems.
#include "caldra/core/time/untime/UntimeProperties.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/core/time/trace/TimedTrace.h"
#include "caldra/core/time/untime/UntimeWalker.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/opt/opt_table.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <utility>
#include <vector>

namespace {

SymbTable_ptr dst_table(TranslateUntime_ptr t) {
  return TesselEnv_symb_table(t->disc_env);
}

// The LTL assumptions of a property: the definitions of the auxiliary
// variables, the alternation of `__iota`, and the stability of the time
// comparisons between discrete steps. Read over points (discrete time),
// `__iota` holds throughout instead: integer time has no state inside a
// delay, so each timed step is one delay and no comparison changes in it;
// where the expression is exact only with a point at every integer moment,
// every delay is one unit (a longer one is the same run as unit delays,
// which the convex invariants allow).
node_ptr ltl_assumptions(TranslateUntime_ptr t, const UntimeWalker& w) {
  ExprMgr_ptr de = TesselEnv_exprs(t->disc_env);
  NodeMgr_ptr dn = TesselEnv_nodes(t->disc_env);
  SymbTable_ptr dst = dst_table(t);
  auto G = [&](node_ptr e) { return NodeMgr_find_node(dn, OP_GLOBAL, e, Nil); };
  auto X = [&](node_ptr e) { return NodeMgr_find_node(dn, OP_NEXT, e, Nil); };
  auto Y = [&](node_ptr e) { return NodeMgr_find_node(dn, OP_PREC, e, Nil); };
  node_ptr iota = t->iota_var;
  node_ptr defs = ExprMgr_true(de);
  // The walk has gathered these in `w.collected`. Each auxiliary variable also becomes reserved,
  // which is what makes caldra_translate_untime_trace drop it when a trace is carried back.
  for (const auto& [var, constraint] : w.collected->definitions) {
    defs = ExprMgr_and(de, defs, constraint);
    translate_untime_add_reserved(t, var);
  }
  node_ptr a = w.collected->definitions.empty() ? ExprMgr_true(de) : G(defs);
  // The points case returns from inside this branch, so the comparisons gathered by the walk add
  // nothing to its assumptions.
  if (w.points) {
    a = ExprMgr_and(de, a, G(iota));
    if (!w.collected->unit_delays) return a;
    node_ptr unit = ExprMgr_equal(de, t->delta_var, ExprMgr_number(de, 1), dst);
    // The implication leaves discrete steps alone: only where the step is timed must the delay
    // equal 1.
    return ExprMgr_and(de, a, G(ExprMgr_implies(de, t->is_timed_var, unit)));
  }
  // A timed step has to flip `__iota`: if it is false before the step it is true after it, and the
  // reverse. Discrete steps are not constrained by this term.
  node_ptr b = G(ExprMgr_implies(de, t->is_timed_var, ExprMgr_xor(de, iota, X(iota))));
  node_ptr terms = ExprMgr_true(de);
  std::vector<std::pair<node_ptr, node_ptr>> seen;
  // Pairs are compared by node identity and in order, so (x, y) met twice yields one term, while
  // (x, y) and (y, x) yield two.
  for (const auto& [x, y] : w.collected->comparisons) {
    bool repeated = false;
    for (const auto& s : seen)
      repeated = repeated || (s.first == x && s.second == y);
    if (repeated) continue;
    seen.emplace_back(x, y);
    node_ptr le = ExprMgr_le(de, x, y, dst);
    node_ptr ge = ExprMgr_ge(de, x, y, dst);
    // Where `__iota` is false, x <= y must persist into the next state and x >= y must already
    // have held in the previous one. With x = y = 3 in such a state both premises hold, so the
    // next state needs x <= y and the previous one x >= y.
    terms = ExprMgr_and(de, terms,
                        G(ExprMgr_implies(de, ExprMgr_not(de, iota),
                                          ExprMgr_and(de, ExprMgr_implies(de, le, X(le)),
                                                      ExprMgr_implies(de, ge, Y(ge))))));
  }
  return ExprMgr_and(de, a, ExprMgr_and(de, b, terms));
}

// A node of the kind over the untimed operands.
node_ptr rebuild(TranslateUntime_ptr t, int kind, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(TesselEnv_nodes(t->disc_env), kind, a, b);
}

// The untimed LTL expression of a problem's specification.
node_ptr untime_spec(TranslateUntime_ptr t, node_ptr spec, SymbLayer_ptr layer) {
  Prop_ptr p = Prop_create_partial(t->environment, spec, Prop_Ltl);
  Prop_ptr d = nullptr;
  // An error raised during the untiming would jump past the release of `p`. It is caught here, `p`
  // is destroyed, and the error is then raised again for the caller.
  const int r =
      ErrorMgr_protect(TesselEnv_errors(t->environment), [&] { d = untime_property(t, p, layer); });
  Prop_destroy(p);
  if (r != 0) ErrorMgr_long_jmp(TesselEnv_errors(t->environment));
  node_ptr e = Prop_get_expr(d);
  Prop_destroy(d);
  return e;
}

} // namespace

// Walks the expression, then wraps the result p by kind: an invariant becomes `__iota` -> p, an
// LTL property becomes (assumptions & F G bounds) -> p, and other kinds stay as walked. The walk
// must come before ltl_assumptions, which reads the definitions and comparisons it collected. The
// source property is only read and stays with the caller.
Prop_ptr untime_property(TranslateUntime_ptr t, Prop_ptr prop, SymbLayer_ptr layer) {
  TesselEnv_ptr env = t->environment;
  ExprMgr_ptr de = TesselEnv_exprs(t->disc_env);
  NodeMgr_ptr dn = TesselEnv_nodes(t->disc_env);
  UntimeWalker w(t, layer);
  // Points apply to LTL alone, so an invariant is guarded by `__iota` even when the time domain is
  // discrete.
  w.points = Prop_get_type(prop) == Prop_Ltl && Caldra_time_domain(env) == TIME_DOMAIN_DISCRETE;
  w.share_operands = Prop_get_type(prop) == Prop_Ltl;
  node_ptr expr = Prop_get_expr(prop);
  if (expr != Nil && node_get_type(expr) == CONTEXT)
    expr = Compile_FlattenSexp(TesselEnv_symb_table(env), cdr(expr), car(expr));
  // This is decided on the flattened source expression, before the walk. ltl_assumptions later
  // turns the flag into a unit delay on timed steps.
  if (w.points && untime_nests_timed_operators(&w, expr)) w.collected->unit_delays = true;
  node_ptr p = untime_walker_walk(&w, expr);
  // Nil is kept when neither the walk nor the translator has a bound, so that no F G term is
  // built. One of the two may be Nil on its own.
  node_ptr bounds = w.time_bound == Nil && t->time_bounds == Nil
                        ? Nil
                        : ExprMgr_and_nil(de, w.time_bound, t->time_bounds);
  node_ptr eventually = Nil;
  if (bounds != Nil)
    eventually =
        NodeMgr_find_node(dn, OP_FUTURE, NodeMgr_find_node(dn, OP_GLOBAL, bounds, Nil), Nil);
  node_ptr result = p;
  switch (Prop_get_type(prop)) {
  case Prop_Invar:
    // States where `__iota` is false satisfy the implication whatever p says, so p is required
    // only where `__iota` holds.
    result = ExprMgr_implies(de, t->iota_var, p);
    break;
  case Prop_Ltl:
    result =
        NodeMgr_find_node(dn, IMPLIES, ExprMgr_and_nil(de, ltl_assumptions(t, w), eventually), p);
    break;
  default:
    break;
  }
  // The new property belongs to the discrete environment, so its name has to be ported there as
  // well.
  Prop_ptr out = Prop_create_partial(t->disc_env, result, Prop_get_type(prop));
  Prop_set_name(out, E2E_port_node(env, t->disc_env, Prop_get_name(prop)));
  return out;
}

Prop_ptr caldra_translate_untime_property(TranslateUntime_ptr t, Prop_ptr prop,
                                          SymbLayer_ptr layer) {
  TesselEnv_ptr env = t->environment;
  if (opt_verbose_level_ge(TesselEnv_options(env), 2))
    Logger_log(TesselEnv_logger(env), "%s: %s\n", "TranslateUntime", "translate properties\n");
  return untime_property(t, prop, layer);
}

node_ptr TranslateUntime_trans_expression(TranslateUntime_ptr t, node_ptr expr, SymbLayer_ptr layer,
                                          StreamMgr_ptr streams) {
  UntimeWalker w(t, layer);
  // The whole expression is walked before anything is refused, because only the collected lists
  // show what it needed. Both tests below run, so one expression can print both messages.
  node_ptr r = untime_walker_walk(&w, expr);
  if (layer == nullptr && !w.collected->definitions.empty()) {
    r = Nil;
    if (streams != nullptr)
      StreamMgr_print_error(streams, "Constraint cannot contain `time at` operators\n");
  }
  // Comparisons are refused even when a layer is given: the stability terms they depend on are
  // added by ltl_assumptions, which a plain constraint does not go through.
  if (!w.collected->comparisons.empty()) {
    r = Nil;
    if (streams != nullptr)
      StreamMgr_print_error(streams, "Constraint cannot contain `time` comparisons\n");
  }
  return r;
}

node_ptr TranslateUntime_trans_prop_pattern(TranslateUntime_ptr t, node_ptr patterns,
                                            SymbLayer_ptr layer, StreamMgr_ptr streams) {
  return TranslateUntime_trans_expression(t, patterns, layer, streams);
}

node_ptr TranslateUntime_trans_kltlproblem(TranslateUntime_ptr t, node_ptr problem,
                                           SymbLayer_ptr layer) {
  if (problem == Nil) return Nil;
  // KLTL_PROB(CONTEXT(context, EQDEF(name, KLTL_PROB_BODY(recall, CONS(agents, spec)))))
  node_ptr ctx = car(problem);
  node_ptr eqdef = cdr(ctx);
  node_ptr body = cdr(eqdef);
  node_ptr list = cdr(body);
  UntimeWalker w(t, layer);
  // The specification is untimed as an LTL property of its own, so the assumptions end up inside
  // it, as the left side of an implication. The other parts are just walked with `w`.
  node_ptr e = untime_spec(t, cdr(list), layer);
  node_ptr context = untime_walker_walk(&w, car(ctx));
  node_ptr name = untime_walker_walk(&w, car(eqdef));
  node_ptr recall = untime_walker_walk(&w, car(body));
  node_ptr agents = untime_walker_walk(&w, car(list));
  return rebuild(t, KLTL_PROB,
                 rebuild(t, CONTEXT, context,
                         rebuild(t, EQDEF, name,
                                 rebuild(t, KLTL_PROB_BODY, recall, rebuild(t, CONS, agents, e)))),
                 Nil);
}

node_ptr TranslateUntime_trans_psynth(TranslateUntime_ptr t, node_ptr problem,
                                      SymbLayer_ptr layer) {
  // PSYNTH_PROB(CONTEXT(context, PSYNTH_PROB_BODY(COLON(K(p, spec), q), name)))
  node_ptr ctx = car(problem);
  node_ptr body = cdr(ctx);
  node_ptr colon = car(body);
  node_ptr k = car(colon);
  node_ptr e = untime_spec(t, cdr(k), layer);
  UntimeWalker w(t, layer);
  node_ptr context = untime_walker_walk(&w, car(ctx));
  node_ptr name = untime_walker_walk(&w, cdr(body));
  node_ptr p = untime_walker_walk(&w, car(k));
  node_ptr q = untime_walker_walk(&w, cdr(colon));
  // The operator around the specification keeps its own kind, taken from `k`, while the fixed
  // levels of the problem are rebuilt with the same shape as in the source.
  return rebuild(t, PSYNTH_PROB,
                 rebuild(t, CONTEXT, context,
                         rebuild(t, PSYNTH_PROB_BODY,
                                 rebuild(t, COLON, rebuild(t, node_get_type(k), p, e), q), name)),
                 Nil);
}
