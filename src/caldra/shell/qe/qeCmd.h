// The commands of quantifier elimination: `qe_go` solves the problem of an
// abstraction-problem file with the engine of `qe.engine` (-s prints the
// result), `_qe_qrx_benchmark` reports the all-SMT cube timer.
#pragma once

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Qe_init_cmd(TesselEnv_ptr env);
void Qe_quit_cmd(TesselEnv_ptr env);
int Qe_cmd_go(TesselEnv_ptr env, int argc, char** argv);
int Qe_Qrx_cmd_benchmark(TesselEnv_ptr env, int argc, char** argv);
