// Counterexample traces from the IC3 engines' witnesses: one trace step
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

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/trace/Trace.h"

class ExprMgr;
typedef ExprMgr* ExprMgr_ptr;
class BoolEnc;
typedef BoolEnc* BoolEnc_ptr;
struct BeFsm;
typedef BeFsm* BeFsm_ptr;
class TraceMgr;
typedef TraceMgr* TraceMgr_ptr;
class Smv2Aig;
typedef Smv2Aig* Smv2Aig_ptr;

// witness: steps of literals over the timed variables of enc, each ended by
// null, the last followed by a second null. loopback: the witness step the
// lasso loops back to, or -1. Returns a new unregistered counterexample
// trace "IC3 smt counterexample" over the variables the witness names and
// every DEFINE.
Trace_ptr ic3_smt_create_trace(qrx_term* witness, QrxEnc_ptr enc, int loopback, ExprMgr_ptr em);

// witness: the AIG library's literal array (a loop index first when
// opts->ltl is set); reencoded: the AIGER record's numbering. Returns a new
// unregistered counterexample trace "IC3 counterexample" over the model
// variables the witness names and every DEFINE: the converter's
// initialisation step (a model of the model language) gives no step,
// inputs go into the step they lead to, and a lasso ends with a copy of
// its loop's first state, the trace frozen with that loop-back. The
// environment, machine and trace manager are not used.
Trace_ptr ic3_aiger_create_trace(TesselEnv_ptr env, const int* witness, const Ic3Tenic3Opts* opts,
                                 bool reencoded, BoolEnc_ptr bool_enc, Smv2Aig_ptr conv,
                                 BeFsm_ptr fsm, ExprMgr_ptr em, TraceMgr_ptr traces);
