// Define values on trace steps: computed from the variables of a step (and,
// for defines over inputs or next values, of the step after it) with the
// trace manager's evaluator, filled in where missing or checked where a
// value is already stored. Also the rigid-function and frozen-variable
// formulas of a trace.
//
//   Trace_Eval_evaluate_defines(t);               // every step
//   NodeList_ptr fails = NodeList_create();
//   bool ok = trace_step_check_defines(t, step, fails);
#pragma once

#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/assoc.h"

// The values a step sees, in a new table the caller frees: its frozen
// variables (also under NEXT), its state variables, the next step's state
// values under NEXT and its inputs, and the rigid functions.
hash_ptr trace_step_context(Trace_ptr trace, TraceIter step);

// Fills the missing values of the defines of the list (all when null): state
// defines at the step, the other defines at the next step when there is one.
// Values already present are kept.
void trace_step_evaluate_defines(Trace_ptr trace, TraceIter step);
void trace_step_evaluate_define_list(Trace_ptr trace, TraceIter step, NodeList_ptr defines);
void Trace_Eval_evaluate_defines(Trace_ptr trace);
void* Trace_Eval_evaluate_define_list(Trace_ptr trace, NodeList_ptr defines);

// Compares the stored define values of the step (and of the next step for
// the transitional ones) with the computed ones; appends one FAILURE node
// per mismatch to failures; true when all agree.
bool trace_step_check_defines(Trace_ptr trace, TraceIter step, NodeList_ptr failures);

// The conjunction of the rigid function equalities of the trace.
node_ptr Trace_get_initial_functions_formula(TesselEnv_ptr env, Trace_ptr trace);
// The conjunction of x = value for the frozen variables of the first step.
node_ptr Trace_get_initial_frozenvars_formula(TesselEnv_ptr env, Trace_ptr trace);
