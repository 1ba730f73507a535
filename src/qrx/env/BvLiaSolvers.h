// The private solvers of the LA(Z) interpolation of bit-vector conflicts,
// built from the theory manager and the CNF converter the environment
// package owns: an interpolating LA(Z) solver over the encoder's term
// manager, and a bounded bit-vector solver over the main one that checks
// each translated interpolant. Every environment keeps one source in its
// services, which the bit-vector solver hands to its lazy engine.
//
//   std::unique_ptr<qrx::bv::lazy::LiaSolverSource> lia = qrx::make_bv_lia_solvers();
//   lazy_bv.set_lia_solvers(lia.get());
#pragma once

#include "qrx/bv/lazy/LiaInterpolator.h"

#include <memory>

namespace qrx {

// A new source; it builds its solvers afresh for every question.
std::unique_ptr<bv::lazy::LiaSolverSource> make_bv_lia_solvers();

} // namespace qrx
