// Cardinality constraints over parameters for the layered region search:
// Batcher's odd-even merge sorting network built from Boolean comparators
// (x | y, x & y), whose i-th output (from 1) holds exactly when at least i
// inputs are true, and the machines that keep at most or at least n
// parameters true (or false, for negative monotonicity).
//
//   Olist_ptr net = sorting_network(env, params);          // caller destroys
//   SexpFsm_ptr m = param_cardinality_fsm(env, 2, true, 1, params, net);
//   SexpFsm_apply_synchronous_product(model, m);           // at most 2 true
//   SexpFsm_destroy(m);
//   Olist_destroy(net);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/Olist.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

// The outputs for the formulas, weakest first; the input is not changed.
// An empty list gives an empty network.
Olist_ptr sorting_network(TesselEnv_ptr env, Olist_ptr formulas);
// The constraint "at most n" (at_most) or "at least n" (otherwise) true
// parameters for monotonicity 1, false parameters for monotonicity 2; Nil
// (no constraint) for monotonicity 0.
node_ptr param_cardinality_constraint(TesselEnv_ptr env, int n, bool at_most, int monotonicity,
                                      Olist_ptr params, Olist_ptr network);
// A machine with the constraint as INVAR and TRUE as INIT and TRANS, over
// no variables; the caller destroys it.
SexpFsm_ptr param_cardinality_fsm(TesselEnv_ptr env, int n, bool at_most, int monotonicity,
                                  Olist_ptr params, Olist_ptr network);
