// The SMT-based incremental ZigZag check of LTL properties: refused until
// it is built, so that no caller takes an unchecked property for a verdict.
#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

int Qrx_Sbmc_zigzag_incr(TesselEnv_ptr env, QrxEnc_ptr, Prop_ptr, int, bool, bool) {
  StreamMgr_print_error(TesselEnv_streams(env),
                        "SMT-based bounded model checking of LTL properties is not available: "
                        "with the SMT engine, incremental COI checks invariants only\n");
  return 1;
}
