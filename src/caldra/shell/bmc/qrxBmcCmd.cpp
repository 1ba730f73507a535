// The commands of SMT bounded model checking.
#include "caldra/shell/bmc/qrxBmcCmd.h"

#include "caldra/shell/bmc/qrxSbmcCmd.h"

void qrx_bmc_init_cmd(TesselEnv_ptr env) {
  // The SMT BMC checks register their commands here, then the SBMC ones.
  qrx_sbmc_init_cmd(env);
}
