// qrx_check_fair: whether the model has a fair path, decided by FAIR on the
// environment's machine and the global SMT encoding.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

int Qrx_CommandFair(TesselEnv_ptr env, int argc, char** argv);
void qrx_fair_init_cmd(TesselEnv_ptr env);
