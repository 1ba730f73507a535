// The BDD model-checking commands (check_ctlspec, check_invar, check_compute, check_pslspec,
// compute): registration and removal.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Mc_Init(TesselEnv_ptr env);
void Mc_End(TesselEnv_ptr env);
