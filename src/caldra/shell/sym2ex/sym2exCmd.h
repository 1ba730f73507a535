// The commands of the Sym2ex package: write_xmi_model and
// _sym2ex_test_crosscheck.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Sym2ex_init_cmd(TesselEnv_ptr env);
void Sym2ex_quit_cmd(TesselEnv_ptr env);

int CommandWriteXmiModel(TesselEnv_ptr env, int argc, char** argv);
int CommandSym2exTestCrosscheck(TesselEnv_ptr env, int argc, char** argv);
