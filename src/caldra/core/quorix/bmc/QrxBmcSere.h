// The statement that a SERE matches the states first .. end - 1 of a path,
// as an expression with explicit times, and the bounded SERE problem of SMT
// bounded model checking: the model's own paths written as a SERE and
// intersected with the property's SERE, matched over [0, k).
//
//   node_ptr m = Qrx_Bmc_Gen_SereSat(env, s, 3, 0, 2);     // s over states 0, 1
//   node_ptr pb = Qrx_Bmc_Gen_SereProblem(enc, fsm, s, ExprMgr_true(em), 3);
//
// The supported forms: braces, [*0], propositional SEREs (next() allowed
// except at the last state of the bound), ';', ':', s[*] without a count,
// '|', '&&' and negation; anything else makes the results null.
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"

// The match lengths of s as TWODOTS(NUMBER min, NUMBER max) (max -1:
// unbounded; min -1: s cannot match), memoised; null, after a message on
// the error stream, for a form it does not know.
node_ptr qrx_bmc_gen_seresat_range_compute(TesselEnv_ptr env, node_ptr s);
// An expression that holds when s matches [first, end) within the bound k,
// or null for a form the encoding does not support.
node_ptr Qrx_Bmc_Gen_SereSat(TesselEnv_ptr env, node_ptr s, int k, int first, int end);
// The SERE problem of bound k: a path of k states from an initial one whose
// last state satisfies `last`, matched by s; false for k = 0; null when s
// cannot be encoded.
node_ptr Qrx_Bmc_Gen_SereProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr s, node_ptr last, int k);
