// Incremental zig-zag SBMC of LTL properties with past operators over the
// SMT encoder: one solver context for all bounds k = 0, 1, ...; each bound
// adds its step, loop and k-invariant constraints for good, optionally
// tries the simple-path completeness check, then asks for a counterexample
// of length k with the bound's closing constraints under a backtrack point.
//
//   QrxEnc_ptr enc = qrx_bmc_new_encoder(bdd_enc);
//   Qrx_Sbmc_zigzag_incr(env, enc, prop, 10, true, false);  // status, trace
//   QrxEnc_destroy(enc);
//   Quorix_sbmc_check_zigzag_inc(env, prop, 10, true, true); // own encoder, errors caught
//
// Times: state i of a path lives at time i + 2, time 0 is the state L the
// loop returns to and time 1 the state E after the last one. A property
// that is not Unchecked is left alone. The status becomes True (no simple
// path is left), False (a counterexample "QRX SBMC Counterexample" is
// registered when counter_examples is on) or stays Unchecked at the bound.
// On every way out of a check, an error's included, the layer "LTL
// translation vars", the rewriter and the SBMC records are released; only a
// check that ran to its end copies status and trace back to the property.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/list.h"

// Checks the LTL property with the encoding (its assertions are reset
// first) for the bounds 0 .. k; 0. Errors leave through the error manager.
int Qrx_Sbmc_zigzag_incr(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k,
                         bool do_virtual_unrolling, bool do_completeness_check);
// Refused: "currently not implemented" through the error manager.
int Qrx_Sbmc_zigzag_incr_assume(QrxEnc_ptr enc);
// The check on a new encoding over the environment's BDD encoding, under a
// recovery point: 0, or 1 when an error ended it.
int Quorix_sbmc_check_zigzag_inc(TesselEnv_ptr env, Prop_ptr prop, int k, bool do_virtual_unrolling,
                                 bool do_completeness_check);
// Each property of the list in order; 1 at the first check that failed.
int Quorix_sbmc_check_props_zigzag_inc(TesselEnv_ptr env, lsList props, int k,
                                       bool do_virtual_unrolling, bool do_completeness_check);

// The counterexample of the solver's model for bound k: announced,
// registered and shown; the trace.
Trace_ptr Qrx_Sbmc_Utils_generate_and_print_cntexample(QrxEnc_ptr enc, NodeList_ptr symbols,
                                                       node_ptr l_var, int k,
                                                       const char* description);
// Fills the fresh trace with states 0..k (times 2..k + 2) and marks the
// loopback that the selector l_var chooses; the trace.
Trace_ptr Qrx_Sbmc_Utils_fill_cntexample(QrxEnc_ptr enc, node_ptr l_var, int k, Trace_ptr trace);
