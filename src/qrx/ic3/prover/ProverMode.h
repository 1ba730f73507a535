// The prover modes of the SMT IC3 engine: which kind of prover the engine
// makes for a prove call (new_ic3_prover chooses the class from the mode and
// the theories of the model). The numbers are those of the C interface.
#pragma once

#include "qrx/ic3/model/qrxic3_codes.h"

namespace qrx::ic3 {

struct ProverMode {
  enum Mode {
    CONCRETE_IC3 = QRX_IC3_MODE_IC3,
    IMPLICIT_ABSTRACTION = QRX_IC3_MODE_IC3_IA,
    PARAM_SYNTHESIS = QRX_IC3_MODE_PARAM,
    PARAM_SYNTHESIS_IA = QRX_IC3_MODE_PARAM_IA,
    BMC = QRX_IC3_MODE_BMC,
    CTIGAR = QRX_IC3_MODE_CTIGAR,
    KINDUCTION = QRX_IC3_MODE_KIND,
  };
  // The largest mode number.
  static constexpr int LAST = QRX_IC3_MODE_KIND;
};

} // namespace qrx::ic3
