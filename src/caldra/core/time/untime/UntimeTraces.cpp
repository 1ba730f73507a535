// Discretisation, infinite-trace building and back-translation of traces.
#include "caldra/core/time/untime/UntimeTraces.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/models/QrxModels.h"
#include "caldra/core/quorix/quorix.h"
#include "caldra/core/time/walker/BaseNodeWalker.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <utility>
#include <vector>

namespace {

// time_to_disc ports a value of this sort whole instead of looking at its two sides.
bool is_leaf(node_ptr n) {
  return n == Nil || BaseNodeWalker_children_code_of_type(node_get_type(n)) == 0;
}

// A timing value of the timed model as a value of the untimed one: the
// builtin `time` becomes the variable `time`.
node_ptr time_to_disc(TranslateUntime_ptr t, node_ptr v) {
  TesselEnv_ptr env = t->environment;
  if (v == Nil) return Nil;
  if (node_get_type(v) == TIME) return t->time_var;
  if (is_leaf(v)) return E2E_port_node(env, t->disc_env, v);
  auto operand = [&](node_ptr x) {
    if (x != Nil && node_get_type(x) == TIME) return t->time_var;
    return E2E_port_node(env, t->disc_env, x);
  };
  return NodeMgr_find_node(TesselEnv_nodes(t->disc_env), node_get_type(v), operand(car(v)),
                           operand(cdr(v)));
}

// The value of `time` in the untimed model as a timing value of the timed
// one (the builtin `time` for the variable, operands of a sum swapped).
node_ptr time_to_main(TranslateUntime_ptr t, node_ptr v) {
  TesselEnv_ptr env = t->environment;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  if (v == Nil) return Nil;
  const int k = node_get_type(v);
  if (k != PLUS && k != MINUS) return E2E_port_node(t->disc_env, env, v);
  auto operand = [&](node_ptr x) {
    if (x == t->time_var) return NodeMgr_find_node(nm, TIME, Nil, Nil);
    return E2E_port_node(t->disc_env, env, x);
  };
  return NodeMgr_find_node(nm, k, operand(cdr(v)), operand(car(v)));
}

void copy_rigid_functions(Trace_ptr from, Trace_ptr to, TesselEnv_ptr src, TesselEnv_ptr dst) {
  NodeList_ptr values = Trace_rigidfunctions_get_values(from);
  for (ListIter_ptr it = NodeList_get_first_iter(values); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    // Each element is an equation, with the function on the left and its value on the right.
    node_ptr eq = NodeList_get_elem_at(values, it);
    Trace_rigidfunctions_put_value(to, E2E_port_node(src, dst, car(eq)),
                                   E2E_port_node(src, dst, cdr(eq)));
  }
  NodeList_destroy(values);
}

// Copies one step's assignments of the kinds selected by `mask`, porting both symbol and value.
// `skip` is compared before porting, so it must hold nodes of the source environment. Source and
// target may be the same environment, as when an infinite trace is built.
void copy_values(Trace_ptr from, TraceIter fstep, Trace_ptr to, TraceIter tstep, int mask,
                 TesselEnv_ptr src, TesselEnv_ptr dst, const std::vector<node_ptr>& skip = {}) {
  TraceStepIter it;
  node_ptr symbol, value;
  TRACE_STEP_FOREACH(from, fstep, static_cast<TraceIteratorType>(mask), it, symbol, value) {
    bool skipped = false;
    for (node_ptr s : skip)
      skipped = skipped || s == symbol;
    if (!skipped)
      Trace_step_put_value(to, tstep, E2E_port_node(src, dst, symbol),
                           E2E_port_node(src, dst, value));
  }
}

// Default values of the untimed model's own inputs, for timed steps.
std::vector<std::pair<node_ptr, node_ptr>> default_inputs(TranslateUntime_ptr t,
                                                          InfiniteTrace_ptr result) {
  std::vector<std::pair<node_ptr, node_ptr>> defaults;
  NodeList_ptr inputs = Trace_get_i_vars(TRACE(result));
  if (NodeList_get_length(inputs) == 0) return defaults;
  TesselEnv_ptr denv = t->disc_env;
  QrxEnc_ptr enc = Qrx_get_qrx_encoding(denv);
  // Earlier assertions are dropped so that they cannot narrow the assignment picked here. The
  // reset is repeated once the model has been read.
  QrxEnc_reset_assertions(enc);
  if (QrxEnc_solve(enc) != 1) {
    StreamMgr_print_output(TesselEnv_streams(t->environment), "Unable to pick an assignment");
    ErrorMgr_internal_error(TesselEnv_errors(t->environment), "%s:%d:%s: reached invalid code\n",
                            "time/untime/TranslateUntime", __LINE__,
                            "caldra_translate_untime_create_var_assignment");
  }
  Trace_ptr scratch = Trace_create(TesselEnv_symb_table(denv), "Random assignment",
                                   TRACE_TYPE_EXECUTION, inputs, true);
  // Filled with length 1, the scratch trace has a first step and one successor. Inputs are read
  // from the successor, because a trace keeps them on the step they lead into.
  Qrx_fill_trace_from_qrx_model(enc, 1, scratch);
  QrxEnc_reset_assertions(enc);
  TraceIter second = TraceIter_get_next(Trace_first_iter(scratch));
  for (ListIter_ptr it = NodeList_get_first_iter(inputs); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(inputs, it);
    // Reserved inputs are left out, since the translation gives them values of its own: `__delta`,
    // for instance, is written from the delays of the timed trace. Inputs without a value in the
    // scratch trace get no default.
    if (translate_untime_is_reserved(t, v) || second == nullptr ||
        !Trace_symbol_is_assigned(scratch, second, v))
      continue;
    defaults.emplace_back(v, Trace_step_get_value(scratch, second, v));
  }
  Trace_destroy(scratch);
  return defaults;
}

} // namespace

// Makes one untimed step per timed step. A timed trace keeps a delay on the step it leaves, the
// untimed one on the step it leads into, so delays move one step forward: a delay of 2 on the
// first step becomes `__delta` = 2 on the second. The caller's `symbols` list is only read.
InfiniteTrace_ptr TranslateUntime_discretize_trace(TranslateUntime_ptr t, TimedTrace_ptr timed,
                                                   NodeList_ptr symbols) {
  TesselEnv_ptr env = t->environment;
  TesselEnv_ptr denv = t->disc_env;
  Trace_ptr src = TRACE(timed);
  if (symbols == nullptr) symbols = Trace_get_symbols(src);
  NodeList_ptr diverging = NodeList_create();
  NodeList_append(diverging, t->time_var);
  NodeList_ptr own = InfiniteTrace_get_diverging_symbs(timed);
  for (ListIter_ptr it = NodeList_get_first_iter(own); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr d = E2E_port_node(env, denv, NodeList_get_elem_at(own, it));
    // `time` is already in the list, and the test keeps any symbol from being listed twice.
    if (!NodeList_belongs_to(diverging, d)) NodeList_append(diverging, d);
  }
  NodeList_ptr language = NodeList_create();
  for (node_ptr s : {t->time_var, t->iota_var, t->delta_var})
    NodeList_append(language, s);
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    NodeList_append(language, E2E_port_node(env, denv, NodeList_get_elem_at(symbols, it)));
  InfiniteTrace_ptr result =
      InfiniteTrace_create(TesselEnv_symb_table(denv), Trace_get_desc(src), Trace_get_type(src),
                           language, diverging, true, false);
  NodeList_destroy(language);
  NodeList_destroy(diverging);
  Trace_ptr dst = TRACE(result);
  const auto defaults = default_inputs(t, result);
  Trace_freeze(dst);
  copy_rigid_functions(src, dst, env, denv);
  Trace_Eval_evaluate_defines(src);
  const int domain = timed_trace_time_domain(env);
  // Every loopback is remembered during the copy and marked once the last step has been appended.
  // In the opposite direction, caldra_translate_untime_trace keeps only the first one.
  std::vector<TraceIter> loopbacks;
  node_ptr previous_delta = Nil;
  TraceIter to = Trace_first_iter(dst);
  bool first = true;
  TRACE_FOREACH(src, from) {
    if (!first) to = Trace_append_step(dst);
    if (Trace_step_is_loopback(src, from)) loopbacks.push_back(to);
    Trace_step_put_value(dst, to, t->iota_var,
                         E2E_port_node(env, denv, TimedTrace_get_iota(timed, from)));
    Trace_step_put_value(dst, to, t->time_var, time_to_disc(t, TimedTrace_get_time(timed, from)));
    if (!first && previous_delta != Nil) {
      // A non-zero delay means that a timed step leads here, and the untimed model's inputs take
      // their defaults for it. They are put before copy_values runs, so a value copied from the
      // source for the same symbol is put last.
      if (!timed_trace_util_is_zero(env, domain, previous_delta))
        for (const auto& [v, value] : defaults)
          Trace_step_put_value(dst, to, v, value);
      Trace_step_put_value(dst, to, t->delta_var, E2E_port_node(env, denv, previous_delta));
    }
    copy_values(src, from, dst, to, 14, env, denv);
    copy_values(src, from, dst, to, 2032, env, denv);
    previous_delta = TimedTrace_get_delta(timed, from);
    first = false;
  }
  for (TraceIter l : loopbacks)
    Trace_step_force_loopback(dst, l);
  Trace_Eval_evaluate_defines(dst);
  return result;
}

// Works within a single environment, so nothing is really ported. The steps before the loop are
// copied as they are; from the loopback step on, diverging symbols get a symbolic value instead of
// a fixed one.
InfiniteTrace_ptr caldra_translate_untime_build_infinite_trace(TranslateUntime_ptr t,
                                                               Trace_ptr trace,
                                                               NodeList_ptr diverging) {
  SymbTable_ptr st = Trace_get_symb_table(trace);
  // The trace has to belong to the discrete environment, because `time` and `__delta` of the
  // translator are looked up in it as they stand.
  TesselEnv_ptr tenv = SymbTable_get_environment(st);
  // The list is copied because the defines of the table are appended to it below, which must not
  // alter the trace's own list.
  NodeList_ptr language = NodeList_copy(Trace_get_symbols(trace));
  SymbTableIter sit;
  for (SymbTable_gen_iter(st, &sit, STT_DEFINE); !SymbTable_iter_is_end(st, &sit);
       SymbTable_iter_next(st, &sit)) {
    node_ptr d = SymbTable_iter_get_symbol(st, &sit);
    if (!NodeList_belongs_to(language, d)) NodeList_append(language, d);
  }
  TraceIter loop = Trace_first_iter(trace);
  // A negative result means that there is no loopback. In that case `diverging` is left as given,
  // the plain copy is used for every step and no loopback is forced at the end.
  const bool lasso = Trace_get_first_loopback_from(trace, &loop) >= 0;
  if (lasso && !NodeList_belongs_to(diverging, t->time_var))
    NodeList_append(diverging, t->time_var);
  InfiniteTrace_ptr result = InfiniteTrace_create(st, Trace_get_desc(trace), Trace_get_type(trace),
                                                  language, diverging, true, false);
  NodeList_destroy(language);
  Trace_ptr dst = TRACE(result);
  copy_rigid_functions(trace, dst, tenv, tenv);
  Trace_Eval_evaluate_defines(trace);
  ExprMgr_ptr em = TesselEnv_exprs(tenv);
  TraceIter to = Trace_first_iter(dst);
  TraceIter loop_target = nullptr;
  bool first = true;
  bool in_loop = false;
  TRACE_FOREACH(trace, from) {
    if (!first) to = Trace_append_step(dst);
    first = false;
    // The loopback step itself already counts as part of the loop.
    if (lasso && from == loop) {
      in_loop = true;
      loop_target = to;
    }
    if (!in_loop) {
      copy_values(trace, from, dst, to, 14, tenv, tenv);
    } else {
      node_ptr d = Trace_step_get_value(trace, from, t->delta_var);
      TraceStepIter it;
      node_ptr symbol, value;
      TRACE_STEP_FOREACH(trace, from, TRACE_ITER_SF_VARS | TRACE_ITER_I_VARS, it, symbol, value) {
        // With `__delta` = 2 on this step, `time` gets the expression `time + 2`, not a number, so
        // it keeps growing on each pass through the loop. A step without a value for `__delta`
        // keeps the plain values.
        if (NodeList_belongs_to(diverging, symbol) && d != Nil)
          Trace_step_put_value(dst, to, symbol, ExprMgr_plus(em, symbol, d));
        else
          Trace_step_put_value(dst, to, symbol, value);
      }
    }
    copy_values(trace, from, dst, to, 2032, tenv, tenv);
  }
  if (loop_target != nullptr) Trace_step_force_loopback(dst, loop_target);
  return result;
}

// Carries the steps back one by one in a first pass, then sets the delays in a second, since each
// of them is found on a later source step. The timed trace is new and belongs to the caller; the
// given one has its defines evaluated on the way.
TimedTrace_ptr caldra_translate_untime_trace(TranslateUntime_ptr t, Trace_ptr trace) {
  TesselEnv_ptr env = t->environment;
  TesselEnv_ptr denv = t->disc_env;
  SymbTable_ptr main_st = TesselEnv_symb_table(env);
  // Gives the symbol in the main environment, or Nil when it belongs to the translation or is not
  // declared in the main table. The language, the diverging symbols and the state values all pass
  // through this filter.
  auto keep = [&](node_ptr s) -> node_ptr {
    if (translate_untime_is_reserved(t, s)) return Nil;
    node_ptr m = E2E_port_node(denv, env, s);
    return SymbTable_is_symbol_declared(main_st, m) ? m : Nil;
  };
  NodeList_ptr language = NodeList_create();
  NodeList_ptr symbols = Trace_get_symbols(trace);
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr m = keep(NodeList_get_elem_at(symbols, it));
    if (m != Nil) NodeList_append(language, m);
  }
  NodeList_ptr diverging = NodeList_create();
  // The cast below is valid only after this test. For another kind of trace the diverging list
  // stays empty.
  if (infinite_trace_is_infinite(trace)) {
    NodeList_ptr own = InfiniteTrace_get_diverging_symbs(static_cast<InfiniteTrace_ptr>(trace));
    for (ListIter_ptr it = NodeList_get_first_iter(own); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr m = keep(NodeList_get_elem_at(own, it));
      if (m != Nil) NodeList_append(diverging, m);
    }
  }
  TimedTrace_ptr result = TimedTrace_create(main_st, Trace_get_desc(trace), Trace_get_type(trace),
                                            language, diverging, true, false);
  NodeList_destroy(language);
  NodeList_destroy(diverging);
  Trace_ptr dst = TRACE(result);
  Trace_freeze(dst);
  copy_rigid_functions(trace, dst, denv, env);
  Trace_Eval_evaluate_defines(trace);
  const int domain = timed_trace_time_domain(env);
  // Tells whether the step was reached by a delay. The first step has no predecessor, so it counts
  // as discrete, as does a step without a value for `__delta`.
  auto is_timed_step = [&](TraceIter s) {
    if (s == Trace_first_iter(trace)) return false;
    node_ptr d = Trace_step_get_value(trace, s, t->delta_var);
    return d != Nil && !timed_trace_util_is_zero(env, domain, E2E_port_node(denv, env, d));
  };
  std::vector<std::pair<TraceIter, TraceIter>> steps; // (source, new)
  TraceIter loop_target = nullptr;
  TraceIter new_loop_target = nullptr;
  TraceIter to = Trace_first_iter(dst);
  bool first = true;
  TRACE_FOREACH(trace, from) {
    if (!first) to = Trace_append_step(dst);
    // Only the first loopback is kept, as a pair: the source step for reading the delay of the
    // last step, the new one for marking the loop.
    if (Trace_step_is_loopback(trace, from) && loop_target == nullptr) {
      loop_target = from;
      new_loop_target = to;
    }
    TraceStepIter it;
    node_ptr symbol, value;
    TRACE_STEP_FOREACH(trace, from, TRACE_ITER_SF_VARS, it, symbol, value) {
      // `time` and `__iota` are tested before `keep`, which drops reserved symbols. They go to the
      // timed trace's own time and iota, not to its language.
      if (symbol == t->time_var)
        TimedTrace_set_time(result, to, time_to_main(t, value));
      else if (symbol == t->iota_var)
        TimedTrace_set_iota(result, to, E2E_port_node(denv, env, value));
      else if (node_ptr m = keep(symbol); m != Nil)
        Trace_step_put_value(dst, to, m, E2E_port_node(denv, env, value));
    }
    // Masks 400 and 1632 have no bit in common and add up to the 2032 used in the other direction.
    // The first part is copied for every step, the second only where the step was not reached by a
    // delay.
    copy_values(trace, from, dst, to, 400, denv, env, {t->is_timed_var});
    if (first || !is_timed_step(from)) {
      // Inputs of a timed step are dropped, since they stand for no transition of the timed model;
      // TranslateUntime_discretize_trace fills such steps with defaults. `__delta` is skipped here
      // because the second pass stores it as the delay of the step before.
      copy_values(trace, from, dst, to, TRACE_ITER_I_VARS, denv, env, {t->delta_var});
      copy_values(trace, from, dst, to, 1632, denv, env);
    }
    steps.emplace_back(from, to);
    first = false;
  }
  // The delay of each step is the one of the step after it (the loop
  // target's after the last).
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Take steps s1, s2, s3 looping back to s2, with `__delta` 2 on s2 and 1 on s3. The delays
    // become 2 for s1, 1 for s2, and 2 again for s3, read from the loop target. Without a loop,
    // the last step gets no delay.
    TraceIter next = i + 1 < steps.size() ? steps[i + 1].first : loop_target;
    if (next == nullptr) continue;
    node_ptr d = Trace_step_get_value(trace, next, t->delta_var);
    if (d != Nil) TimedTrace_set_delta(result, steps[i].second, E2E_port_node(denv, env, d));
  }
  if (new_loop_target != nullptr) Trace_step_force_loopback(dst, new_loop_target);
  return result;
}
