// The AIG engines' verdict in the numbers of the peer's pdr
// (bench_support::abc_pdr, ../pdr_peer.h): kept apart from the peer, which
// the SMT IC3 engine's benchmarks share, so that no file sees the classes of
// both IC3 engines.
//
//   int r = bench_support::pdr_number(prover->prove());   // 1, 0 or 2
#pragma once

#include "tenic3/prover/Prover.h"

namespace bench_support {

// 1 proved, 0 asserted, 2 neither.
inline int pdr_number(tenic3::Verdict v) {
  return v == tenic3::Verdict::HOLDS ? 1 : v == tenic3::Verdict::VIOLATED ? 0 : 2;
}

} // namespace bench_support
