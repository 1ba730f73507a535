// The constraints of the incremental SBMC encoding of an LTL formula with
// past operators, over the state vectors of sbmcTableauInc.h:
// - the base constraints on the loop states L and E, made once per check;
// - the k-invariant constraints of each new time step, valid for every
//   larger bound (the future part and the past part);
// - the k-dependent constraints that close the path at bound k, dropped and
//   made again when k grows.
//
//   lsList base = sbmc_unroll_base(enc, f, info, loop_exists, true);
//   lsList step = sbmc_unroll_invariant(enc, f, prev_k, k, vars, in_loop, info, loop_exists, true);
//   lsList close = sbmc_dependent(enc, f, k, vars, in_loop, loop_exists, info);
//
// Every builder returns a new list of be_ptr that the caller forces into its
// solver and destroys. The state vectors a builder reads must exist: L and E
// before the base, times i and i + 1 before step i, time k + 1 before the
// k-dependent constraints. Without the flag the builders leave out the
// constraints that only strengthen the encoding. Times are model times.
#pragma once

#include "tessel/core/bmc/sbmc/sbmcTableauInc.h"

lsList sbmc_unroll_base(BeEnc_ptr enc, node_ptr formula, hash_ptr info, be_ptr LoopExists,
                        bool flag);

// The steps max(previous_k, -1) + 1 .. new_k, each the future part then the
// past part; empty when there is none.
lsList sbmc_unroll_invariant(BeEnc_ptr enc, node_ptr formula, int previous_k, int new_k,
                             sbmc_state_vars* vars, array_t* InLoop, hash_ptr info,
                             be_ptr LoopExists, bool flag);
lsList sbmc_unroll_invariant_f(BeEnc_ptr enc, node_ptr formula, int i, hash_ptr info,
                               be_ptr InLoop_i, be_ptr l_i, be_ptr LastState_i, be_ptr LoopExists,
                               bool flag);
lsList sbmc_unroll_invariant_p(BeEnc_ptr enc, node_ptr formula, int i, hash_ptr info,
                               be_ptr InLoop_i, be_ptr l_i, bool flag);

// (l_(k+1) <=> FALSE), (s_E = s_k), (LoopExists <=> InLoop_k), then the
// formula's own k-dependent constraints.
lsList sbmc_dependent(BeEnc_ptr enc, node_ptr formula, int k, sbmc_state_vars* vars,
                      array_t* InLoop, be_ptr LoopExists, hash_ptr info);
// State E is state k, state k + 1 continues as L one depth higher, and the
// auxiliary variables at E are those at k.
lsList sbmc_formula_dependent(BeEnc_ptr enc, node_ptr formula, int k, hash_ptr info);
