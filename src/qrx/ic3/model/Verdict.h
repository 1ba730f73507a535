// The verdict of a proof, one type from the provers through the model's
// properties to the facade: the property holds, it is violated, or the
// search stopped without an answer. Only the C interface turns it into a
// number (QRX_IC3_HOLDS, QRX_IC3_VIOLATED; no answer is QRX_IC3_NO_ANSWER).
//
//   switch (prover.prove(0)) {
//   case qrx::ic3::Verdict::HOLDS: ... the invariant; break;
//   case qrx::ic3::Verdict::VIOLATED: ... the counterexample; break;
//   case qrx::ic3::Verdict::UNKNOWN: ... why the search stopped; break;
//   }
#pragma once

namespace qrx::ic3 {

enum class Verdict { HOLDS, VIOLATED, UNKNOWN };

} // namespace qrx::ic3
