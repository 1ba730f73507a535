// Negation normal form of temporal formulas: every negation is pushed down
// to the atoms, each operator replaced by its dual under a negation.
//
//   node_ptr nnf = Wff2Nnf(env, Wff_make_not(nm, Wff_make_globally(nm, p)));
//   // F(NOT p)
//
// Results are memoised in the environment's handled hash "ewnh" (emptied
// when the formula package quits). An operator with no normal form (CTL,
// bounded operators, bare leaves) is an internal error.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The name of the handled hash of the memo.
#define WFF2NNF_HASH "ewnh"

// The formula in negation normal form; null gives null.
node_ptr Wff2Nnf(TesselEnv_ptr env, node_ptr wff);
