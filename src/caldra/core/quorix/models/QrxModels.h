// Solver models in the framework's terms: the value of a variable at a time
// as a constant of its type, whole traces filled from a model (with the
// rigid functions of the model, and optionally each read value excluded in
// the solver), the important atoms of variables over times, and all models
// of the asserted formulas over such atoms as an expression, a BDD or a
// sequence of callbacks.
//
//   if (QrxEnc_solve(enc) == 1) {
//     Trace_ptr t = Qrx_create_trace_from_qrx_model(enc, vars, TRACE_TYPE_COUNTEREXAMPLE,
//                                                   "cex", k);
//     ...
//   }
//
// Traces follow the framework's convention: step i (from 0) holds the state
// and frozen values of time i, and the input values of time i - 1.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/set/Set.h"
#include "tessel/core/trace/Trace.h"

struct DdNode;
typedef DdNode* bdd_ptr;

// A constant of var's type for a model value (null: the type's default).
node_ptr qrx_model_extract_var_assign(QrxEnc_ptr enc, node_ptr var, qrx_term value);
// The value of a variable, or of NEXT(variable) one step later, at a time.
node_ptr Qrx_get_timed_var_value(QrxEnc_ptr enc, node_ptr var, int time);
// The conjunction of var = value (time 0, or time 1 for NEXT entries).
node_ptr _Qrx_get_assign(QrxEnc_ptr enc, NodeList_ptr vars);

// A new trace of steps 0..k over the language, or null when the solver has
// no model or cannot give a value of it (it calls its model invalid); the
// fill functions then destroy the trace they were given.
Trace_ptr Qrx_create_trace_from_qrx_model(QrxEnc_ptr enc, NodeList_ptr language, TraceType type,
                                          const char* desc, int k);
Trace_ptr Qrx_fill_trace_from_qrx_model(QrxEnc_ptr enc, int k, Trace_ptr trace);
// With exclusion, each value read is also excluded in the solver at the
// time it was read.
Trace_ptr Qrx_fill_trace_from_qrx_model_extended(QrxEnc_ptr enc, int k, Trace_ptr trace,
                                                 bool exclude);
// The same with step i read at time first + i (an input's value read at
// time first + i goes to step i + 1, dropped past step k).
Trace_ptr Qrx_fill_trace_from_qrx_model_at(QrxEnc_ptr enc, int first, int k, Trace_ptr trace,
                                           bool exclude);
// The same with step i read at time first + stride * i, an input's value at
// that time plus input_shift.
Trace_ptr Qrx_fill_trace_from_qrx_model_strided(QrxEnc_ptr enc, int first, int stride,
                                                int input_shift, int k, Trace_ptr trace,
                                                bool exclude);
// The counterexample over the committed layers, registered and shown.
Trace_ptr Qrx_models_create_and_print_trace(QrxEnc_ptr enc, int k);

// The terms of the non-word encodable variables of vars at times 0..k (a
// new[] array, delete[] it), or null and 0.
void Qrx_get_important_vars(QrxEnc_ptr enc, NodeList_ptr vars, int k, qrx_term** out, int* count);
// The same for a list of v (time 0), ATTIME(v, t) and NEXT(v) (time 1).
void Qrx_get_important_vars_timed_list(QrxEnc_ptr enc, NodeList_ptr timed, qrx_term** out,
                                       int* count);

// All models of the assertions over the variables up to a time (-1: the
// largest encoded time), as a disjunction of timed cubes.
node_ptr Qrx_get_all_models_as_expr(QrxEnc_ptr enc, NodeList_ptr vars, int last_time);
// The same as a BDD over current (time other than 1) and next (time 1)
// variables, printed on the output stream; the caller frees it.
bdd_ptr Qrx_get_all_models_as_bdd(QrxEnc_ptr enc, NodeList_ptr vars, int k);
bdd_ptr Qrx_get_all_models_as_bdd_timed_var_list(QrxEnc_ptr enc, NodeList_ptr timed);

// Calls back once per model over the expressions' terms with the model's
// literals as expressions (a list valid during the call); a callback
// answering 0 stops the enumeration. The result is the solver's.
typedef int (*Qrx_all_sat_callback)(NodeList_ptr literals, void* user_data);
int Qrx_timed_all_sat(QrxEnc_ptr enc, Set_t exprs, Qrx_all_sat_callback cb, void* user_data);
int Qrx_untimed_all_sat(QrxEnc_ptr enc, Set_t exprs, Qrx_all_sat_callback cb, void* user_data);
