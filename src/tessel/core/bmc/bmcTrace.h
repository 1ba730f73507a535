// Traces from SAT models: a model of an unrolled problem (an Slist of signed
// CNF literals) becomes a `Trace` over the model's variables. Literals are
// mapped to timed variables of the BE encoder, scalar values are rebuilt
// from their bits, values the model leaves open get defaults, and a true
// loop label marks the step the path loops back to.
//
//   Trace_ptr t = Bmc_Utils_generate_and_print_cntexample(be_enc, traces, solver,
//                                                          prob, k, "BMC Counterexample",
//                                                          symbols);
//
// Step placement: a state or frozen variable at time t is on step t, an
// input variable at time t on step t + 1 (inputs are shown on the step they
// lead into), an untimed variable on the first step; steps run 0..k.
#pragma once

#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/sat/SatSolver.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/Slist.h"

// A new trace over the encoder's symbol table and the given language,
// filled from the model for steps 0..k with completion and loop detection.
Trace_ptr Bmc_create_trace_from_cnf_model(BeEnc_ptr be_enc, NodeList_ptr symbols, const char* desc,
                                          TraceType type, Slist_ptr model, int k);
// Fills a fresh (one-step) trace for steps 0..k with completion.
Trace_ptr Bmc_fill_trace_from_cnf_model(BeEnc_ptr be_enc, Slist_ptr model, int k, Trace_ptr trace);
// The same; `complete` switches both the completion of missing values and
// the loop detection.
Trace_ptr Bmc_fill_trace_from_partial_cnf_model(BeEnc_ptr be_enc, Slist_ptr model, int k,
                                                Trace_ptr trace, bool complete);
// Fills a fresh (one-step) trace for steps 0..k from a model of an SBMC
// unrolling, whose time t is the encoder's time t + 2 (frozen variables
// untimed), with completion. loop_start receives the last step at which
// l_var is true (-1: none); l_var itself is not put in the trace.
Trace_ptr Bmc_fill_trace_from_state_index_model(BeEnc_ptr be_enc, Slist_ptr model, int k,
                                                Trace_ptr trace, node_ptr l_var, int* loop_start);
// Gives every unassigned state, frozen and input variable a default value
// (false, or a scalar rebuilt from unassigned bits), except the inputs of
// the first step.
void bmc_trace_utils_complete_trace(Trace_ptr trace, const BoolEnc_ptr bool_enc);
// Appends one step holding the inputs at time 0 and the state at time 1 of
// a one-transition model.
void bmc_trace_utils_append_input_state(Trace_ptr trace, BeEnc_ptr be_enc, Slist_ptr model);

// The counterexample of the solver's model for bound k: a counterexample
// trace, announced, registered and printed with the default plugin.
Trace_ptr Bmc_Utils_generate_and_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr tm,
                                                  SatSolver_ptr solver, be_ptr be_prob, int k,
                                                  const char* trace_name, NodeList_ptr symbols);
// Announces a counterexample, registers it and prints it with the default
// plugin.
void Bmc_Utils_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr tm, Trace_ptr trace);
// The same trace, neither printed nor registered.
Trace_ptr Bmc_Utils_generate_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, be_ptr be_prob,
                                        int k, const char* trace_name, NodeList_ptr symbols);
// Fills an existing fresh trace from the solver's model.
Trace_ptr Bmc_Utils_fill_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, int k, Trace_ptr trace);
