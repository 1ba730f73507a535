// The assignments of one trace step, in the sections of a mask, as a BDD, a
// circuit or an expression: how checkers, simulation and executors feed a
// step back into the engines.
//
//   bdd_ptr s = TraceUtils_fetch_as_bdd(t, step, TRACE_ITER_SF_VARS, enc);
//   bdd_free(BddEnc_get_dd_manager(enc), s);
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/trace/Trace.h"

// TRUE for an empty mask or step; the caller frees the result.
bdd_ptr TraceUtils_fetch_as_bdd(Trace_ptr trace, TraceIter step, TraceIteratorType mask,
                                BddEnc_ptr bdd_enc);
// Untimed, over the variables of the BE encoding.
be_ptr TraceUtils_fetch_as_be(Trace_ptr trace, TraceIter step, TraceIteratorType mask,
                              BeEnc_ptr be_enc, BddEnc_ptr bdd_enc);
// Simplified; TRUE for an empty mask or step. Later equalities are outermost.
node_ptr TraceUtils_fetch_as_sexp(Trace_ptr trace, TraceIter step, TraceIteratorType mask);
// Unsimplified; null when the step has no assignment in the mask.
node_ptr TraceUtils_fetch_as_big_and(Trace_ptr trace, TraceIter step, TraceIteratorType mask);
