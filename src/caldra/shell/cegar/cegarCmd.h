// `check_invar_cegar_predabs`: an invariant checked by CEGAR over the
// predicate abstraction (property by number, name or formula; a loop limit).
#pragma once

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Cegar_init_cmd(TesselEnv_ptr env);
void Cegar_quit_cmd(TesselEnv_ptr env);
int Cegar_cmd_check_invar(TesselEnv_ptr env, int argc, char** argv);
