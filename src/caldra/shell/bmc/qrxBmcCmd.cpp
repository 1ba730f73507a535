// The commands of SMT bounded model checking.
#include "caldra/shell/bmc/qrxBmcCmd.h"

void qrx_bmc_init_cmd(TesselEnv_ptr env) {
  // The SMT BMC checks register their commands here.
  (void)env;
}
