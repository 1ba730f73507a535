// The Boolean transition systems of the IC3 tests with z3 checks of the
// invariants and traces a prover gives.
//
//   check_invariant(sys, clauses, z3);    // Init -> I, I & T -> I', I -> P
//   check_trace(sys, trace, z3);          // a run from Init into a bad state
#pragma once

#include "qrx_ic3/ic3_witness_z3.h"
#include "qrx_ic3/sat/bool_system.h"

namespace qrx_ic3_test {

using qrx::TheoryLit;
using Cubes = std::vector<std::vector<TheoryLit>>;

// z3 and the witness checker confirm that the clauses are an inductive
// invariant that implies property 0.
inline void check_invariant(BoolSystem& s, const Cubes& clauses, Z3Session& z3) {
  check_invariant(s.model, clauses, z3);
}

// z3 and the witness checker replay the trace as a run from an initial
// state that ends in a bad state.
inline void check_trace(BoolSystem& s, const Cubes& trace, Z3Session& z3) {
  check_trace(s.model, trace, z3);
}

} // namespace qrx_ic3_test
