// The commands of SMT bounded model checking, registered by the SMT
// package's command group.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void qrx_bmc_init_cmd(TesselEnv_ptr env);
