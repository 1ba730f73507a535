// Conversions between the model's Boolean expressions and the circuits of a
// Boolean-expression encoder, and from SAT models back to assignments:
// properties, fairness constraints and traces are expressions, bounded model
// checking works on circuits.
//
//   be_ptr p = Bmc_Conv_Bexp2Be(enc, bexpr);        // untimed, memoised
//   node_ptr e = Bmc_Conv_Be2Bexp(enc, p);          // with X for times
//   node_ptr frozen;
//   array_t *states, *inputs;                        // k + 1 lists each
//   Bmc_Conv_get_BeModel2SymbModel(enc, be_model, k, true, &frozen, &states, &inputs);
//
// Expressions become circuits with `Bmc_Conv_Bexp2Be` and
// `Bmc_Conv_BexpList2BeList` of enc/be/BeConv.h (the BE machine, below this
// package, needs them too). Walks over circuits keep their own stacks.
#pragma once

#include "tessel/core/enc/be/BeConv.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/array.h"

// The expression of a circuit: variables by name under as many next-time
// operators as their time, conjunctions and equivalences.
node_ptr Bmc_Conv_Be2Bexp(BeEnc_ptr be_enc, be_ptr be);
// Splits a model (an Slist of circuit literals, times 0..k) into the frozen
// assignments and, per time, the state and the input assignments: lists of
// AND cells (element on the left), each element a variable or its negation,
// or with convert_to_scalars the EQUAL of a variable and its value (scalar
// variables rebuilt from their bits). The caller frees the cells and the
// two arrays.
void Bmc_Conv_get_BeModel2SymbModel(BeEnc_ptr be_enc, Slist_ptr be_model, int k,
                                    bool convert_to_scalars, node_ptr* frozen_assignments,
                                    array_t** states, array_t** inputs);
