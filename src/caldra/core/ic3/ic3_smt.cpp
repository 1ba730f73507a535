// SMT IC3 checks of invariants: the run encoding, the model formulas and
// the engine built from them through the engine's C API, the options, the
// proof under a recovery point and the report of the engine's answer. The
// list functions and the LTL-to-invariant path sit on top.
#include "caldra/core/ic3/ic3_smt_int.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

void Ic3SmtRewriterRelease::operator()(QrxPropRewriter_ptr rw) const {
  if (rw->rewritten != nullptr) {
    Prop_Rewriter_update_original_property(rw);
  } else {
    rw->updated = true;
  }
  QrxPropRewriter_destroy(rw);
}

int Ic3_smt_check_property_portfolio(TesselEnv_ptr env, Prop_ptr, Ic3Qrxic3Opts*) {
  StreamMgr_print_error(TesselEnv_streams(env), "IC3 portfolio runs are not available yet\n");
  return 1;
}
