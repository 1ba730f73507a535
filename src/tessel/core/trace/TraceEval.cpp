// Define values on trace steps and the initial formulas of a trace.
#include "tessel/core/trace/TraceEval.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/Trace_private.h"
#include "tessel/core/trace/exec/BaseEvaluator.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The null test must come first, as the node type is read from the node itself. A FAILURE node is
// what an evaluation may leave instead of a value.
bool usable(node_ptr v) {
  return v != Nil && node_get_type(v) != FAILURE;
}

// A leaf counts as a constant unless it is a failure; an ATOM counts only if the symbol table
// lists it as a constant, so an atom naming a variable is refused.
bool is_constant(SymbTable_ptr st, node_ptr v) {
  return v != Nil && ((node_is_leaf(v) && !node_is_failure(v)) ||
                      (node_get_type(v) == ATOM && SymbTable_is_symbol_constant(st, v)));
}

// The computed value of a define as a trace keeps it, so that it reads back:
// a constant, or for a define of a set type a set of two or more distinct
// constants; null for anything else.
node_ptr kept_value(Trace_ptr trace, node_ptr sym, node_ptr v) {
  // A failed evaluation leaves the define unassigned: no FAILURE node is ever stored in the trace
  // as a value.
  if (!usable(v)) return Nil;
  SymbTable_ptr st = Trace_get_symb_table(trace);
  const std::vector<node_ptr> elements = trace_set_elements(v);
  // One element that is not constant rejects the whole value; nothing is kept in part.
  for (node_ptr e : elements)
    if (!is_constant(st, e)) return Nil;
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), sym, Nil);
  const bool set_type = type != nullptr && SymbType_is_set(type);
  // The element count must fit the declared type. A set define computed as {a, b} passes (true
  // against true), but one that comes out with the single element a is dropped, as are two
  // elements for a define that is no set. A missing type counts as no set.
  if (set_type != (elements.size() > 1)) return Nil;
  // trace_step_check_defines compares this result with the stored value by pointer, so filling and
  // checking must both get their values through this function.
  return trace_set_as_chain(trace->environment, v);
}

bool wanted(NodeList_ptr defines, node_ptr sym) {
  return defines == nullptr || NodeList_belongs_to(defines, sym);
}

// Runs f(symbol, value computed, step holding the value) over the defines of
// the step (state defines) and of its successor (the transitional ones).
template <typename F>
void for_each_define(Trace_ptr trace, TraceIter step, NodeList_ptr defines, F f) {
  // The evaluator belongs to the trace manager and is shared, so its context is set for this step
  // and taken away again at the end.
  BaseEvaluator_ptr ev = TraceMgr_get_evaluator(TesselEnv_traces(trace->environment));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  hash_ptr values = trace_step_context(trace, step);
  BaseEvaluator_set_context(ev, st, values);
  auto visit = [&](TraceIteratorType mask, TraceIter where) {
    TraceSymbolsIter it;
    node_ptr sym;
    TRACE_SYMBOLS_FOREACH(trace, mask, it, sym) {
      if (!wanted(defines, sym)) continue;
      // The value is passed as a callable, not computed here, so a caller that returns early for a
      // symbol pays for no evaluation.
      f(sym, where,
        [&] { return BaseEvaluator_evaluate(ev, SymbTable_get_define_flatten_body(st, sym)); });
    }
  };
  visit(TRACE_ITER_S_DEFINES, step);
  // Transitional defines are evaluated in this step's context but belong to the step after. Over a
  // trace of three steps, step 1 serves its own state defines and the transitional ones of step 2,
  // while step 3 serves its state defines alone.
  TraceIter next = TraceIter_get_next(step);
  if (!TraceIter_is_end(next)) visit(TRACE_ITER_TRANSITIONAL, next);
  // The context is cleared before the table is freed, or the shared evaluator would be left
  // pointing at released memory.
  BaseEvaluator_set_context(ev, st, nullptr);
  free_assoc(values);
}

} // namespace

hash_ptr trace_step_context(Trace_ptr trace, TraceIter step) {
  NodeMgr_ptr nodes = TesselEnv_nodes(trace->environment);
  hash_ptr values = new_assoc();
  TraceIter next = TraceIter_get_next(step);
  TraceStepIter it;
  node_ptr sym;
  node_ptr val;
  TRACE_STEP_FOREACH(trace, step, TRACE_ITER_F_VARS, it, sym, val) {
    insert_assoc(values, sym, val);
    // A frozen variable has the same value in every step, so its NEXT form can be given here, even
    // at the last step, where no other NEXT value exists.
    insert_assoc(values, NodeMgr_find_node(nodes, NEXT, sym, Nil), val);
  }
  TRACE_STEP_FOREACH(trace, step, TRACE_ITER_S_VARS, it, sym, val) {
    insert_assoc(values, sym, val);
  }
  if (!TraceIter_is_end(next)) {
    TRACE_STEP_FOREACH(trace, next, TRACE_ITER_S_VARS, it, sym, val) {
      insert_assoc(values, NodeMgr_find_node(nodes, NEXT, sym, Nil), val);
    }
    TRACE_STEP_FOREACH(trace, next, TRACE_ITER_I_VARS, it, sym, val) {
      // Inputs are taken from the next step, since a step holds the inputs of the transition into
      // it. At the last step the table therefore has no inputs at all.
      insert_assoc(values, sym, val);
    }
  }
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(trace);
  for (ListIter_ptr i = NodeList_get_first_iter(rigid); !ListIter_is_end(i);
       i = ListIter_get_next(i)) {
    node_ptr eq = NodeList_get_elem_at(rigid, i);
    // Each list element is an equality node: its left side becomes the key and its right side the
    // value.
    insert_assoc(values, car(eq), cdr(eq));
  }
  NodeList_destroy(rigid);
  return values;
}

void trace_step_evaluate_defines(Trace_ptr trace, TraceIter step) {
  trace_step_evaluate_define_list(trace, step, nullptr);
}

void trace_step_evaluate_define_list(Trace_ptr trace, TraceIter step, NodeList_ptr defines) {
  for_each_define(trace, step, defines, [&](node_ptr sym, TraceIter where, auto compute) {
    // The test looks at the step holding the value, which for a transitional define is the
    // successor and not the step passed in.
    if (Trace_symbol_is_assigned(trace, where, sym)) return;
    node_ptr v = kept_value(trace, sym, compute());
    if (v != Nil) Trace_step_put_value(trace, where, sym, v);
  });
}

void Trace_Eval_evaluate_defines(Trace_ptr trace) {
  TRACE_FOREACH(trace, step) trace_step_evaluate_defines(trace, step);
}

void* Trace_Eval_evaluate_define_list(Trace_ptr trace, NodeList_ptr defines) {
  TRACE_FOREACH(trace, step) trace_step_evaluate_define_list(trace, step, defines);
  return nullptr;
}

bool trace_step_check_defines(Trace_ptr trace, TraceIter step, NodeList_ptr failures) {
  TesselEnv_ptr env = trace->environment;
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  bool ok = true;
  for_each_define(trace, step, nullptr, [&](node_ptr sym, TraceIter where, auto compute) {
    // Only stored values are checked. A define without one is no mismatch, and neither is one
    // whose value cannot be computed or kept, which the null test below lets pass.
    if (!Trace_symbol_is_assigned(trace, where, sym)) return;
    node_ptr computed = kept_value(trace, sym, compute());
    node_ptr stored = Trace_step_get_value(trace, where, sym);
    if (computed == Nil || computed == stored) return;
    char* s = sprint_node(wff, sym);
    char* c = sprint_node(wff, computed);
    char* e = sprint_node(wff, stored);
    std::string msg = std::string("Value mismatch for symbol ") + s + " (" +
                      trace_symb_category_to_string(trace_symbol_get_category(trace, sym)) +
                      ") calculated: " + c + ", expected: " + e;
    // The printed strings are heap copies owned here; the message has already copied their text.
    std::free(s);
    std::free(c);
    std::free(e);
    NodeList_append(failures, ErrorMgr_failure_make(TesselEnv_errors(env), msg.c_str(),
                                                    FAILURE_UNSPECIFIED, -1));
    ok = false;
  });
  return ok;
}

node_ptr Trace_get_initial_functions_formula(TesselEnv_ptr env, Trace_ptr trace) {
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  // Starting from true makes the formula of a trace without rigid functions simply true.
  node_ptr f = ExprMgr_true(exprs);
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(trace);
  for (ListIter_ptr i = NodeList_get_first_iter(rigid); !ListIter_is_end(i);
       i = ListIter_get_next(i))
    f = ExprMgr_and(exprs, NodeList_get_elem_at(rigid, i), f);
  NodeList_destroy(rigid);
  return f;
}

node_ptr Trace_get_initial_frozenvars_formula(TesselEnv_ptr env, Trace_ptr trace) {
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  TraceIter first = Trace_first_iter(trace);
  // The trace needs at least one step, because frozen values are read through a step iterator. The
  // first step is enough: the whole trace shares one frozen store.
  if (TraceIter_is_end(first))
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s:%d:%s: invalid iterator.", __FILE__,
                            __LINE__, "Trace_step_iter");
  SymbTable_ptr st = Trace_get_symb_table(trace);
  node_ptr f = ExprMgr_true(exprs);
  TraceStepIter it;
  node_ptr sym;
  node_ptr val;
  TRACE_STEP_FOREACH(trace, first, TRACE_ITER_F_VARS, it, sym, val) {
    f = ExprMgr_and(exprs, f, ExprMgr_equal(exprs, sym, val, st));
  }
  return f;
}
