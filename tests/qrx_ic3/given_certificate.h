// An IC3 prover whose liveness answers stand on "true" in place of the
// core's invariant when the test asks (replace): "true" bounds no k-liveness
// counter and no liveness-to-safety product, so a check of the answer must
// refuse it; and the reason of the unknown a proof ends with when it does.
#pragma once

#include "qrx/ic3/prover/Prover.h"

#include <gtest/gtest.h>

#include <string>

namespace qrx_ic3_test {

template <class P> class GivenCertificate : public P {
public:
  using P::P;
  bool klive_certificate(qrx::ic3::Prover::Cubes* out) override {
    if (!replace) return P::klive_certificate(out);
    out->clear();
    return true;
  }
  bool replace = false;
};

// The reason of the unknown (QRX_IC3_NO_ANSWER) the proof of property 0
// ends with; a test failure when it ends otherwise.
inline std::string no_answer_reason(qrx::ic3::Prover& p) {
  try {
    p.prove(0);
  } catch (const qrx::ic3::Prover::error& e) {
    EXPECT_EQ(e.get_code(), QRX_IC3_NO_ANSWER);
    return e.get_message();
  }
  ADD_FAILURE() << "the proof stood on a certificate that fails";
  return "";
}

} // namespace qrx_ic3_test
