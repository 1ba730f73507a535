// The compositional-checking commands: _crmc_check_proof_graph,
// _crmc_print_problems and check_ltlspec_compositional.
#pragma once

// Declares the entry points of the proof-graph commands and the pair that registers and removes
// them; forward-declaring the environment avoids an include.
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

int CommandCrmcCheckProofGraph(TesselEnv_ptr env, int argc, char** argv);
int CommandCrmcPrintProblems(TesselEnv_ptr env, int argc, char** argv);
int CommandCheckLtlspecCompositional(TesselEnv_ptr env, int argc, char** argv);
void Crmc_Cmd_init(TesselEnv_ptr env);
bool Crmc_Cmd_quit(TesselEnv_ptr env);
