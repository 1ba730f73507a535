// The private solvers of the LA(Z) interpolation of bit-vector conflicts,
// built from the theory manager and the CNF converter the environment
// package owns: an interpolating LA(Z) solver over the encoder's term
// manager, and a bounded bit-vector solver over the main one that checks
// each translated interpolant. Every environment hands them to its lazy
// bit-vector engine.
//
//   lazy_bv.set_lia_solvers(&qrx::bv_lia_solvers());
#pragma once

#include "qrx/bv/lazy/LiaInterpolator.h"

namespace qrx {

// One stateless instance for the process.
bv::lazy::LiaSolverSource& bv_lia_solvers();

} // namespace qrx
