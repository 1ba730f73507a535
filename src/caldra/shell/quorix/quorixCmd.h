// The commands of the SMT package: building the SMT model (go_qrx,
// qrx_encode_variables), the replacements of the framework's go and go_bmc
// that also fill the extended problem databases, two debugging commands
// (_write_quorix_model, _normalize_expr) and the SMT simulation
// (qrx_pick_state, qrx_simulate, qrx_simulate_check_feasible_constraints,
// qrx_generate_traces), which all refuse to run before go_qrx.
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void Quorix_init_cmd(TesselEnv_ptr env);
// Removes the simulation commands; the others stay until registered again.
void Quorix_quit_cmd(TesselEnv_ptr env);

int CommandQrxEncodeVariables(TesselEnv_ptr env, int argc, char** argv);
int CommandGoQrx(TesselEnv_ptr env, int argc, char** argv);
int CommandWriteModelFlatQuorix(TesselEnv_ptr env, int argc, char** argv);
int CommandNormalizeExpression(TesselEnv_ptr env, int argc, char** argv);
int CommandGoExtended(TesselEnv_ptr env, int argc, char** argv);
int CommandGoBmcExtended(TesselEnv_ptr env, int argc, char** argv);
int CommandQrxPickState(TesselEnv_ptr env, int argc, char** argv);
int CommandQrxSimulate(TesselEnv_ptr env, int argc, char** argv);
int CommandQrxSimulateCheckFeasibleConstraints(TesselEnv_ptr env, int argc, char** argv);
int CommandQrxGenerateTraces(TesselEnv_ptr env, int argc, char** argv);

class SymbTable;
typedef SymbTable* SymbTable_ptr;
// Compiles the text as a next expression over the symbol table and prints
// it normalised by a private SMT encoder on the error stream; 0, or 1 when
// it does not compile, is of a type the encoder cannot normalise, or the
// normalisation fails.
int Quorix_normalize_expression(TesselEnv_ptr env, SymbTable_ptr st, const char* text);
