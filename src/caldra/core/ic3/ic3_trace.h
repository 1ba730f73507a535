// Counterexample traces from the SMT IC3 engine's witnesses: one trace step
// per witness step, state and frozen values in their step, input values in
// the step they lead to, bit-blasted scalar variables reassembled from their
// bits, uninterpreted functions as rigid functions, and a loop-back step for
// lassos.
//
//   qrx_term* w = qrx_ic3_witness(h);
//   Trace_ptr t = ic3_smt_create_trace(w, enc, qrx_ic3_witness_loopback(h), em);
//   qrx_free(w);
//   Prop_set_trace(prop, TraceMgr_register_trace(tm, t) + 1);
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/trace/Trace.h"

class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;

// witness: steps of literals over the timed variables of enc, each ended by
// null, the last followed by a second null. loopback: the witness step the
// lasso loops back to, or -1. Returns a new unregistered counterexample
// trace "IC3 smt counterexample" over the variables the witness names and
// every DEFINE.
Trace_ptr ic3_smt_create_trace(qrx_term* witness, QrxEnc_ptr enc, int loopback, ExprMgr_ptr em);
