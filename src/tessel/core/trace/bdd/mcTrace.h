// Traces from BDD paths of states and inputs: the counterexamples and
// witnesses of the BDD checkers, the runs of the BDD simulator and the
// executions of the BDD trace executors are found as a CONS list of BDDs
// (s_0, i_1, s_1, ..., i_k, s_k), oldest first, and become traces here.
// From each BDD one assignment is picked; each variable of the trace's
// language gets the scalar constant (or word constant) it has there.
//
//   Trace_ptr t = Mc_create_trace_from_bdd_state_input_list(enc, symbols, "witness",
//                                                           TRACE_TYPE_COUNTEREXAMPLE, path);
//
// The list is read only: the caller keeps and frees its BDDs. The trace is
// not registered.
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/trace/Trace.h"

class BddEnc;
typedef BddEnc* BddEnc_ptr;

// A new trace over the encoder's symbol table filled from the path; Nil for
// a Nil path.
Trace_ptr Mc_create_trace_from_bdd_state_input_list(BddEnc_ptr enc, NodeList_ptr symbols,
                                                    const char* desc, TraceType type,
                                                    node_ptr path);
// Fills an empty trace: the first state into its first step, then a step
// per (input, state) pair. Returns the trace.
Trace_ptr Mc_fill_trace_from_bdd_state_input_list(BddEnc_ptr enc, Trace_ptr trace, node_ptr path);
// The values of the trace's state and frozen variables in the state BDD.
void Mc_trace_step_put_state_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr enc,
                                      bdd_ptr state);
// The values of the trace's input variables in the input BDD.
void Mc_trace_step_put_input_from_bdd(Trace_ptr trace, TraceIter step, BddEnc_ptr enc,
                                      bdd_ptr input);
